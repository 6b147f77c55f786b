// The text viewer: message files, SMIL parts and logs open as text in the Console's own
// window, whatever their names end in; read bounded, never through a link, never blocking;
// a file that cannot be shown gives one box that names it and says why.
#include "interaction/text_viewer_dialog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFontInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "config/paths.h"
#include "interaction/interaction_qt.h"
#include "store/list_window_dialog.h"
#include "store/mms_details_dialog.h"
#include "support/process_data_dir.h"
#include "support/temp_dir.h"
#include "support/ui_support.h"

namespace vyk::ui {
namespace {

namespace fs = std::filesystem;
using test::Find;

// Only visible viewers are counted, so one that has been closed but not yet deleted is left out.
// The tests use the count to tell how many viewers opened.
std::vector<TextViewer*> Viewers() {
  std::vector<TextViewer*> out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* v = qobject_cast<TextViewer*>(w); v && v->isVisible()) out.push_back(v);
  return out;
}

// Records the text of every box shown meanwhile and closes it.
class BoxCollector {
 public:
  // The 10 ms timer also fires inside a box's own modal event loop, so it can answer a box shown
  // by a call that has not yet returned.
  BoxCollector() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
          texts.push_back(box->text().toStdString());
          icons.push_back(box->icon());
          box->button(QMessageBox::Ok)->click();
        }
    });
    timer_.start();
  }
  std::vector<std::string> texts;
  std::vector<QMessageBox::Icon> icons;

 private:
  QTimer timer_;
};

class TextViewerTest : public ::testing::Test {
 protected:
  // Viewers left open are closed, and events are processed so the close takes effect before the
  // next test counts viewers.
  void TearDown() override {
    for (TextViewer* v : Viewers()) v->close();
    test::ProcessEvents(10);
  }
  // dir is emptied in SetUp for each test. port is declared before scoped, so it is built before
  // scoped and destroyed after it.
  std::string dir = test::ProcessDataDir() + "viewer/";
  QtInteraction port;
  ScopedUi scoped{port};

  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
};

TEST_F(TextViewerTest, AMessageFileOpensAsTextWithItsNameInTheTitle) {
  // CR LF line ends, a Latin-1 byte that is no UTF-8, a NUL, and a character beyond the BMP.
  const char bytes[] =
      "[SMS-IN]\r\nSender=+15550001\r\nData=Caf\xE9 \xF0\x9F\x98\x80 ok\r\nx\0y\r\n";
  // sizeof bytes - 1 keeps the embedded NUL and drops only the array's terminator; building the
  // string from the pointer alone would stop at the NUL.
  const std::string sms = test::WriteFile(dir + "00001.SMS", std::string(bytes, sizeof bytes - 1));
  ASSERT_TRUE(Ui().OpenInViewer(sms));
  ASSERT_EQ(Viewers().size(), 1u);
  TextViewer* v = Viewers().front();
  EXPECT_EQ(v->windowTitle(), "00001.SMS");
  EXPECT_FALSE(v->isModal());
  auto* text = Find<QPlainTextEdit>(v, "viewerText");
  EXPECT_TRUE(text->isReadOnly());
  EXPECT_TRUE(QFontInfo(text->font()).fixedPitch());
  // CR LF becomes LF, and the non-UTF-8 byte and the NUL each show as U+FFFD. The four-byte
  // character is kept whole.
  EXPECT_EQ(text->toPlainText().toStdString(),
            "[SMS-IN]\nSender=+15550001\nData=Caf\uFFFD \xF0\x9F\x98\x80 ok\nx\uFFFDy\n");
  Find<QPushButton>(v, "closeButton")->click();
  test::ProcessEvents(10);
  EXPECT_TRUE(Viewers().empty());
}

TEST_F(TextViewerTest, ALargeFileShowsItsLastEightMebibytesAndSaysSo) {
  std::string log;
  // Numbers start at 1000000, so every line is "line " plus seven digits plus a newline. With all
  // lines the same length, a cut in the middle of a line would show up as a first line of the
  // wrong size.
  for (int i = 0; log.size() < config::kViewerLimit + (1u << 20); ++i)
    log += "line " + std::to_string(1000000 + i) + "\n";
  const std::string path = test::WriteFile(dir + "SMSDEBUG.LOG", log);
  ASSERT_TRUE(Ui().OpenInViewer(path));
  ASSERT_EQ(Viewers().size(), 1u);
  const QString shown = Find<QPlainTextEdit>(Viewers().front(), "viewerText")->toPlainText();
  const QStringList lines = shown.split('\n');
  EXPECT_EQ(
      lines[0],
      QString("[Only the end of this file is shown: its last 8 MiB of %1 bytes.]").arg(log.size()));
  // The size check of 12 (the line without its newline) proves the shown text starts at a line
  // boundary.
  EXPECT_TRUE(lines[1].startsWith("line ") && lines[1].size() == 12)
      << lines[1].toStdString();  // a whole line
  // rfind begins at size - 2, which skips the final newline, so last is the final line together
  // with its newline.
  const std::string last = log.substr(log.rfind('\n', log.size() - 2) + 1);
  EXPECT_TRUE(shown.endsWith(QString::fromStdString(last)));
  // The extra 100 characters leave room for the notice line above the limit.
  EXPECT_LE(static_cast<std::size_t>(shown.size()), config::kViewerLimit + 100);
}

TEST_F(TextViewerTest, AFileThatCannotBeShownGivesOneBoxNamingItAndWhy) {
  const std::string target = test::WriteFile(dir + "secret.txt", "not for the viewer");
  fs::create_symlink(target, dir + "LINK.SMS");
  fs::create_hard_link(target, dir + "HARD.SMS");
  ASSERT_EQ(::mkfifo((dir + "PIPE.SMS").c_str(), 0600), 0);
  fs::create_directories(dir + "DIR.SMS");
  const struct {
    std::string name;
    std::string why;
  } cases[] = {
      {"LINK.SMS", " is a symbolic link; it is not followed"},
      {"HARD.SMS", " has 2 links; a file with more than one link is not used"},
      {"PIPE.SMS", " is a FIFO, not a regular file; it is not used"},
      {"DIR.SMS", " is a directory, not a regular file; it is not used"},
      {"GONE.SMS", ": No such file or directory"},
  };
  for (const auto& c : cases) {
    // A new collector for each case, so texts holds only the boxes that case caused.
    BoxCollector boxes;
    // Opening a FIFO for reading with no writer can block. The 2 s bound checks that the call
    // returns anyway.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Ui().OpenInViewer(dir + c.name)) << c.name;
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 2000)
        << c.name << ": not blocked";
    // Exactly one box, with the full path. The missing file gives the system's error text after a
    // colon; the others give the reason directly after the path.
    EXPECT_EQ(boxes.texts,
              std::vector<std::string>{"The file cannot be shown: " + dir + c.name + c.why + "."});
    EXPECT_EQ(boxes.icons, std::vector<QMessageBox::Icon>{QMessageBox::Critical}) << c.name;
    EXPECT_TRUE(Viewers().empty()) << c.name;
  }
}

// Through the windows: a received SMS from its list, a SMIL part from the MMS details.
TEST_F(TextViewerTest, AReceivedSmsAndASmilPartOpenAsText) {
  // The data directory is shared by the process. Both inboxes are emptied so the list shows only
  // the file written below.
  const std::string& data = test::ProcessDataDir();
  for (const char* d : {"SMS-IN", "MMS-IN"}) {
    fs::remove_all(data + d);
    fs::create_directories(data + d);
  }
  // The INI names the two inbox directories, and SetConfigPaths is given its path before any
  // window is opened.
  test::WriteFile(data + "SMSGW.INI",
                  "[SMSGW]\r\nSmsInDir=" + data + "SMS-IN\r\nMMSDir=" + data + "MMS-IN\r\n");
  config::SetConfigPaths(data + "SMSGW.INI", data + "MMSC.INI");
  test::WriteFile(data + "SMS-IN/00007.SMS", "[SMS-IN]\r\nSender=+15550001\r\nData=Hello\r\n");
  {
    ListWindowDialog list(store::ListKind::ReceivedSms);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // Return on the only row opens that message in a viewer.
    list.View()->selectRow(0);
    QTest::keyClick(list.View(), Qt::Key_Return);
    ASSERT_EQ(Viewers().size(), 1u);
    EXPECT_EQ(Viewers().front()->windowTitle(), "00007.SMS");
    EXPECT_EQ(Find<QPlainTextEdit>(Viewers().front(), "viewerText")->toPlainText(),
              "[SMS-IN]\nSender=+15550001\nData=Hello\n");
    Viewers().front()->close();
  }
  fs::create_directories(data + "MMS-IN/M1");
  const std::string smil = "<smil><body><par><text src=\"text.txt\"/></par></body></smil>\r\n";
  test::WriteFile(data + "MMS-IN/M1/pres.smil", smil);
  // The content location names the part relative to the message folder, with a backslash, followed
  // by its type after a semicolon. The viewer's title pres.smil shows that it resolves to
  // M1/pres.smil.
  MmsDetailsDialog details(
      test::WriteFile(data + "MMS-IN/M1.HDR",
                      "From: +15550001/TYPE=PLMN\r\nX-VykMMS-Content-Location: "
                      "M1\\pres.smil;application/smil\r\n"));
  details.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&details));
  QTest::mouseClick(Find<QPushButton>(&details, "viewObjectButton"), Qt::LeftButton);
  ASSERT_EQ(Viewers().size(), 1u);
  EXPECT_EQ(Viewers().front()->windowTitle(), "pres.smil");
  // As with the SMS, the CR LF ending is shown as LF.
  EXPECT_EQ(Find<QPlainTextEdit>(Viewers().front(), "viewerText")->toPlainText(),
            "<smil><body><par><text src=\"text.txt\"/></par></body></smil>\n");
}

}  // namespace
}  // namespace vyk::ui
