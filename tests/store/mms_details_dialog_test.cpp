// The MMS details dialog over header files in the received MMS directory of the test
// program's data directory.
#include "store/mms_details_dialog.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include "config/directories.h"
#include "config/paths.h"
#include "support/process_data_dir.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"
#include "support/ui_support.h"

namespace vyk::ui {
namespace {

namespace fs = std::filesystem;
using test::Find;

// Works in the process data directory because the dialog checks locations against
// config::ReceivedMmsDir; SetUp empties MMS-IN and recreates M1 with two content files each time.
class MmsDetailsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string& dir = test::ProcessDataDir();
    fs::remove_all(dir + "MMS-IN");
    fs::create_directories(dir + "MMS-IN/M1");
    test::WriteFile(dir + "SMSGW.INI", "[SMSGW]\nMMSDir=" + dir + "MMS-IN\n");
    config::SetConfigPaths(dir + "SMSGW.INI", dir + "MMSC.INI");
    mms = config::ReceivedMmsDir();
    // The directory comes back with a trailing slash, which the path joins below rely on.
    ASSERT_EQ(mms, dir + "MMS-IN/");
    test::WriteFile(mms + "M1/image.jpg", "jpeg");
    test::WriteFile(mms + "M1/part1", "text");
  }

  // Each test writes its header as M1.HDR beside the M1 content directory.
  std::string Header(const std::string& text) { return test::WriteFile(mms + "M1.HDR", text); }

  // Selects a row and clicks View, as a user would.
  void SelectAndView(MmsDetailsDialog& d, int row) {
    auto* list = Find<QListWidget>(&d, "contentObjectList");
    list->setCurrentRow(row);
    QTest::mouseClick(Find<QPushButton>(&d, "viewObjectButton"), Qt::LeftButton);
  }

  std::string mms;
  test::ScriptedInteraction port;
  ScopedUi scoped{port};
};

TEST_F(MmsDetailsDialogTest, ShowsTheHeaderAndTheObjectsAndOpensOnlyWhatLiesInside) {
  // Entries: one inside M1, one climbing out with .., one absolute, one whose type carries a
  // parameter, and one whose file is missing.
  std::string header =
      "From: +15550001/TYPE=PLMN\r\n"
      "Subject: Holiday\r\n"
      "X-VykMMS-Content-Location: M1\\image.jpg;image/jpeg\r\n"
      "X-VykMMS-Content-Location: ../../etc/passwd;text/plain\r\n"
      "X-VykMMS-Content-Location: /etc/passwd\r\n"
      "x-vykmms-content-location: M1\\part1;text/plain; charset=utf-8\r\n"
      "X-VykMMS-Content-Location: M1\\gone.gif;image/gif\r\n";
  MmsDetailsDialog d(Header(header));
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  EXPECT_EQ(d.objectName(), "mmsDetailsDialog");
  EXPECT_EQ(d.windowTitle(), "MMS Message Details");
  EXPECT_EQ(test::VisibleText(Find<QLabel>(&d, "headerLabel")), "Message Header:");
  EXPECT_EQ(test::VisibleText(Find<QLabel>(&d, "contentObjectsLabel")), "Content Objects:");
  EXPECT_EQ(test::VisibleText(Find<QPushButton>(&d, "viewObjectButton")), "View");
  EXPECT_EQ(test::VisibleText(Find<QPushButton>(&d, "okButton")), "OK");
  EXPECT_EQ(test::VisibleText(Find<QPushButton>(&d, "cancelButton")), "Cancel");
  auto* text = Find<QPlainTextEdit>(&d, "headerView");
  EXPECT_TRUE(text->isReadOnly());
  EXPECT_FALSE(text->textCursor().hasSelection());
  // The view shows the header with CRLF turned into LF.
  QString shown = QString::fromStdString(header);
  shown.replace("\r\n", "\n");
  EXPECT_EQ(text->toPlainText(), shown);

  auto* list = Find<QListWidget>(&d, "contentObjectList");
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
  // Each entry shows its last path part, with the type up to any further ';' in parentheses.
  EXPECT_EQ(items, (QStringList{"image.jpg (image/jpeg)", "passwd (text/plain)", "passwd",
                                "part1 (text/plain)", "gone.gif (image/gif)"}));
  EXPECT_EQ(list->currentRow(), 0);

  // Views every row: image.jpg is opened, part1 goes to the viewer, both passwd entries are
  // refused, and gone.gif is reported missing.
  for (int row = 0; row < list->count(); ++row) SelectAndView(d, row);
  EXPECT_EQ(port.openedPaths, std::vector<std::string>{mms + "M1/image.jpg"});
  EXPECT_EQ(port.viewerPaths, std::vector<std::string>{mms + "M1/part1"});
  EXPECT_EQ(port.Texts(),
            (std::vector<std::string>{
                "passwd is not opened: its location lies outside the received MMS directory.",
                "passwd is not opened: its location lies outside the received MMS directory.",
                "gone.gif does not exist."}));
  for (const Message& m : port.messages) {
    EXPECT_EQ(m.icon, Icon::Error);
    EXPECT_EQ(m.title, kProductTitle);
    // Each error box is owned and carries the error icon and the product title.
    EXPECT_TRUE(m.owned);
  }

  // A double-click on an entry views it as well.
  // (The first click of the two, then the double-click event.)
  QPoint first = list->visualItemRect(list->item(0)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first);
  EXPECT_EQ(port.openedPaths,
            (std::vector<std::string>{mms + "M1/image.jpg", mms + "M1/image.jpg"}));
}

TEST_F(MmsDetailsDialogTest, HeaderTextIsShownAsUtf8OrElseAsLatin1) {
  struct Case {
    const char* bytes;
    const char16_t* shown;
  };
  // Valid UTF-8 is decoded as such; any invalid byte, a cut sequence included, makes the text show
  // as Latin-1.
  for (Case c : {Case{"Subject: Caf\xC3\xA9 \xE2\x82\xAC\n", u"Subject: Caf\u00E9 \u20AC\n"},
                 Case{"Subject: Caf\xE9 \xA4\n", u"Subject: Caf\u00E9 \u00A4\n"},
                 Case{"Subject: half \xC3\n", u"Subject: half \u00C3\n"}}) {
    MmsDetailsDialog d(Header(c.bytes));
    EXPECT_EQ(Find<QPlainTextEdit>(&d, "headerView")->toPlainText(), QString::fromUtf16(c.shown))
        << c.bytes;
  }
}

TEST_F(MmsDetailsDialogTest, MissingHeaderGivesAnEmptyDialogAndViewDoesNothing) {
  // A header that does not exist leaves both views empty.
  MmsDetailsDialog d(mms + "missing.HDR");
  EXPECT_EQ(Find<QPlainTextEdit>(&d, "headerView")->toPlainText(), "");
  EXPECT_EQ(Find<QListWidget>(&d, "contentObjectList")->count(), 0);
  // With no entries, View shows no message and opens nothing.
  d.ViewSelected();
  EXPECT_TRUE(port.messages.empty());
  EXPECT_TRUE(port.openedPaths.empty());
  EXPECT_TRUE(port.viewerPaths.empty());
}

TEST_F(MmsDetailsDialogTest, OkGivesOneAndCancelZero) {
  std::string path = Header("X-VykMMS-Content-Location: M1\\image.jpg\n");
  for (const char* button : {"okButton", "cancelButton"}) {
    // Fires once the modal loop is running and clicks the named button on the active modal dialog.
    QTimer::singleShot(50, [button] {
      QWidget* modal = QApplication::activeModalWidget();
      ASSERT_NE(modal, nullptr);
      modal->findChild<QPushButton*>(button)->click();
    });
    // ShowMmsDetailsDialog returns 1 for OK and 0 for Cancel.
    EXPECT_EQ(ShowMmsDetailsDialog(path, nullptr), std::string(button) == "okButton" ? 1 : 0);
  }
}

}  // namespace
}  // namespace vyk::ui
