// The Server page: ports read and written against reference files, the enabling of the port
// fields, the state texts, Cancel's question after an edit, the wizard's Next.
#include "pages/server_page.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "app/main_sheet_dialog.h"
#include "app/page_catalog_qt.h"
#include "config/paths.h"
#include "config/profile.h"
#include "pages/server_settings.h"
#include "sheet/change_protocol.h"
#include "sheet/sheet_page.h"
#include "support/process_data_dir.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"
#include "support/ui_support.h"

namespace vyk::ui {
namespace {

using test::Find;

// Joined directly to the reference file names, so it serves as a directory prefix.
const std::string kData = VYK_UI_TEST_DATA;

// Each test points the configuration paths at the process's data directory and clears the
// application flags. Files copies the reference INI files in, and ExpectFiles compares the written
// ones byte for byte with the expected references.
class ServerPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app::ClearFlags();
    config::SetConfigPaths(dir + "SMSGW.INI", dir + "MMSC.INI");
  }
  void Files(const char* smsgw, const char* mmsc) {
    test::WriteFile(dir + "SMSGW.INI", test::ReadFile(kData + smsgw));
    test::WriteFile(dir + "MMSC.INI", test::ReadFile(kData + mmsc));
  }
  void ExpectFiles(const char* smsgw, const char* mmsc) {
    EXPECT_EQ(test::ReadFile(dir + "SMSGW.INI"), test::ReadFile(kData + smsgw));
    EXPECT_EQ(test::ReadFile(dir + "MMSC.INI"), test::ReadFile(kData + mmsc));
  }
  // Initialised with the fixture object itself, so SetUp can use it.
  const std::string& dir = test::ProcessDataDir();
  // Declared before scoped so it is constructed first and destroyed after the UI scope that uses
  // it.
  test::ScriptedInteraction port;
  ScopedUi scoped{port};
};

TEST_F(ServerPageTest, NoKeysThenSmppWithATrailingLetter) {
  Files("server_none_smsgw.ini", "server_none_mmsc.ini");
  ServerPage page;
  page.Initialise();
  EXPECT_EQ(Find<QLineEdit>(&page, "webPortEdit")->text(), "8800");
  QCheckBox* smpp = Find<QCheckBox>(&page, "enableSmppCheck");
  EXPECT_FALSE(smpp->isChecked());
  EXPECT_FALSE(Find<QCheckBox>(&page, "enableMm7Check")->isChecked());
  EXPECT_FALSE(Find<QLineEdit>(&page, "smppPortEdit")->isEnabled());
  EXPECT_FALSE(Find<QLabel>(&page, "smppPortLabel")->isEnabled());
  EXPECT_FALSE(Find<QLineEdit>(&page, "mm7PortEdit")->isEnabled());
  EXPECT_FALSE(Find<QLabel>(&page, "mm7PortLabel")->isEnabled());
  // Also confirms that clicking the check box is not needed to see the fields disabled.
  EXPECT_FALSE(app::Flags().configChanged);  // filling is no edit

  // Checking SMPP enables both its port field and its label.
  smpp->click();
  EXPECT_TRUE(Find<QLineEdit>(&page, "smppPortEdit")->isEnabled());
  EXPECT_TRUE(Find<QLabel>(&page, "smppPortLabel")->isEnabled());
  Find<QLineEdit>(&page, "smppPortEdit")->setText("2775x");
  ASSERT_TRUE(page.Apply());
  ExpectFiles("server_smpp_smsgw.expected.ini", "server_smpp_mmsc.expected.ini");
}

// Each port field takes only what keeps it a port from 1 to 65535: keys that would leave
// that range are not taken.
TEST_F(ServerPageTest, PortFieldsTakeOnlyPortsAsTheyAreTyped) {
  // Both protocols are switched on so their port fields accept typing.
  Files("server_none_smsgw.ini", "server_none_mmsc.ini");
  ServerPage page;
  page.Initialise();
  Find<QCheckBox>(&page, "enableSmppCheck")->click();
  Find<QCheckBox>(&page, "enableMm7Check")->click();
  const struct {
    const char* typed;
    const char* kept;
  } cases[] = {
      {"65535", "65535"}, {"65536", "6553"}, {"70000", "7000"}, {"123456", "12345"},
      {"0", ""},          {"080", "80"},     {"-1", "1"},       {"+8", "8"},
      {"2775x", "2775"},  {" 1 0", "10"},    {"1,000", "1000"},
  };
  // The same table must hold for all three port fields.
  for (const char* name : {"webPortEdit", "smppPortEdit", "mm7PortEdit"}) {
    auto* edit = Find<QLineEdit>(&page, name);
    for (const auto& c : cases) {
      edit->clear();
      QTest::keyClicks(edit, QString::fromUtf8(c.typed));
      EXPECT_EQ(edit->text(), QString::fromUtf8(c.kept)) << name << ": " << c.typed;
    }
  }
  Find<QLineEdit>(&page, "webPortEdit")->setText("9000");
  Find<QLineEdit>(&page, "smppPortEdit")->clear();
  QTest::keyClicks(Find<QLineEdit>(&page, "smppPortEdit"), "27750");
  ASSERT_TRUE(page.Apply());
  // Typed keys that are all accepted end up in SMSGW.INI unchanged.
  EXPECT_EQ(config::ReadProfileString(dir + "SMSGW.INI", "SMSGW", "SMPPPort"), "27750");
}

TEST_F(ServerPageTest, EmptiedWebPortAndMm7SwitchedOff) {
  Files("server_mm7_smsgw.ini", "server_mm7_mmsc.ini");
  ServerPage page;
  page.Initialise();
  EXPECT_EQ(Find<QLineEdit>(&page, "webPortEdit")->text(), "9000");
  // The SMPP port field stays empty rather than showing 0.
  EXPECT_FALSE(Find<QCheckBox>(&page, "enableSmppCheck")->isChecked());  // SMPPPort=0 is off
  EXPECT_EQ(Find<QLineEdit>(&page, "smppPortEdit")->text(), "");
  QCheckBox* mm7 = Find<QCheckBox>(&page, "enableMm7Check");
  EXPECT_TRUE(mm7->isChecked());
  EXPECT_EQ(Find<QLineEdit>(&page, "mm7PortEdit")->text(), "8080");
  EXPECT_TRUE(Find<QLineEdit>(&page, "mm7PortEdit")->isEnabled());

  // An empty web port and MM7 switched off must produce the expected files.
  Find<QLineEdit>(&page, "webPortEdit")->clear();
  mm7->click();
  EXPECT_FALSE(Find<QLineEdit>(&page, "mm7PortEdit")->isEnabled());
  ASSERT_TRUE(page.Apply());
  ExpectFiles("server_mm7_smsgw.expected.ini", "server_mm7_mmsc.expected.ini");
}

TEST_F(ServerPageTest, StateTextsWithoutServices) {
  Files("server_none_smsgw.ini", "server_none_mmsc.ini");
  ServerPage page;
  page.Initialise();
  // No service units exist here: nothing is active or installed.
  EXPECT_EQ(Find<QLabel>(&page, "serverStatusText")->text(), "Not Active");
  EXPECT_EQ(test::VisibleText(Find<QPushButton>(&page, "serviceButton")), "Install Service");
}

TEST_F(ServerPageTest, TickHandlesAnApplyOnlyWithoutNewEdits) {
  Files("server_none_smsgw.ini", "server_none_mmsc.ini");
  ServerPage page;
  page.Initialise();
  // Simulates an apply that has not been handled yet.
  app::Flags().configApplied = true;
  app::Flags().configChanged = true;  // edited again since: not yet
  // While configChanged is set, Tick must leave configApplied alone.
  page.Tick();
  EXPECT_TRUE(app::Flags().configApplied);
  app::Flags().configChanged = false;
  app::Flags().restartPending = true;
  page.Tick();
  // Handled once; no service runs here, so nothing is asked and the restart stays pending.
  EXPECT_FALSE(app::Flags().configApplied);
  EXPECT_TRUE(app::Flags().restartPending);
  EXPECT_TRUE(port.messages.empty());
}

TEST_F(ServerPageTest, EditingTheWebPortEnablesApplyAndCancelAsks) {
  Files("server_none_smsgw.ini", "server_none_mmsc.ini");
  MainSheet sheet(MainSheetPages(), QString());
  sheet.show();
  QPushButton* apply = Find<QPushButton>(&sheet, "applyButton");
  for (int i = 0; i < sheet.Tabs()->count(); ++i)
    if (sheet.Tabs()->tabText(i) == "Server") sheet.Tabs()->setCurrentIndex(i);
  QLineEdit* web = Find<QLineEdit>(&sheet, "webPortEdit");
  ASSERT_NE(web, nullptr);
  // Apply starts disabled, and only the edit enables it.
  EXPECT_FALSE(apply->isEnabled());
  web->setText("8801");
  EXPECT_TRUE(apply->isEnabled());
  EXPECT_TRUE(app::Flags().configChanged);

  // Answering No to the exit question keeps the sheet open, and Cancel does the same.
  port.Script({Answer::No});
  Find<QPushButton>(&sheet, "cancelButton")->click();
  ASSERT_EQ(port.Texts(), std::vector<std::string>{"Exit without saving configuration changes?"});
  EXPECT_EQ(port.messages[0].buttons, Buttons::YesNoCancel);
  EXPECT_EQ(port.messages[0].icon, Icon::Question);
  EXPECT_TRUE(sheet.isVisible());

  port.Script({Answer::Cancel});
  Find<QPushButton>(&sheet, "cancelButton")->click();
  EXPECT_TRUE(sheet.isVisible());

  // OK applies: the new port is written and a restart becomes pending.
  Find<QPushButton>(&sheet, "okButton")->click();
  // OK closes the sheet as accepted after applying.
  EXPECT_EQ(sheet.result(), QDialog::Accepted);
  EXPECT_EQ(config::ReadProfileString(dir + "SMSGW.INI", "SMSGW", "WebPort"), "8801");
  EXPECT_TRUE(app::Flags().restartPending);
  EXPECT_FALSE(app::Flags().configChanged);
}

TEST_F(ServerPageTest, ServiceButtonAsksToSaveFirst) {
  Files("server_none_smsgw.ini", "server_none_mmsc.ini");
  MainSheet sheet(MainSheetPages(), QString());
  for (int i = 0; i < sheet.Tabs()->count(); ++i)
    if (sheet.Tabs()->tabText(i) == "Server") sheet.Tabs()->setCurrentIndex(i);
  SheetPage* page = sheet.Page("serverPage");
  ASSERT_NE(page, nullptr);
  QPushButton* button = Find<QPushButton>(page, "serviceButton");
  // An unsaved edit makes the service button ask before it installs.
  Find<QLineEdit>(page, "webPortEdit")->setText("9100");

  // No: the services are installed without saving (declined elevation here).
  port.Script({Answer::No, Answer::No});
  button->click();
  std::vector<std::string> texts = port.Texts();
  // Three messages appear: the save question, the offer of elevation answered No, and the closing
  // notice.
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "Save configuration changes?");
  EXPECT_EQ(port.messages[0].buttons, Buttons::YesNoCancel);
  EXPECT_EQ(texts[1].rfind("Administrator rights are required", 0), 0u);  // the elevation offer
  EXPECT_EQ(texts[2], "Administrator rights are required for service installation.");
  // Declining to save leaves the key absent and the edit still pending.
  EXPECT_EQ(config::ReadProfileString(dir + "SMSGW.INI", "SMSGW", "WebPort"), "");
  EXPECT_TRUE(app::Flags().configChanged);

  // Yes: saved first, and the flags cleared for the services about to start.
  port.Script({Answer::Yes, Answer::No});
  button->click();
  // The Yes path adds the same three messages, for six in all.
  EXPECT_EQ(port.messages.size(), 6u);
  EXPECT_EQ(config::ReadProfileString(dir + "SMSGW.INI", "SMSGW", "WebPort"), "9100");
  EXPECT_FALSE(app::Flags().configChanged);
  EXPECT_FALSE(app::Flags().restartPending);
  EXPECT_FALSE(app::Flags().configApplied);
  // Installation was declined again, so the state does not change.
  EXPECT_EQ(Find<QLabel>(page, "serverStatusText")->text(), "Not Active");
}

}  // namespace
}  // namespace vyk::ui
