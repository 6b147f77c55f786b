// The main sheet and the setup wizard: Help, tab order, the Configuration Complete buttons,
// Apply enabled by an edit, Cancel's question, apply reaching only the pages created.
#include "app/main_sheet_dialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "app/page_catalog_qt.h"
#include "app/setup_wizard_dialog.h"
#include "config/fileops.h"
#include "config/paths.h"
#include "config/profile.h"
#include "sheet/change_protocol.h"
#include "support/process_data_dir.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"
#include "support/ui_support.h"

namespace vyk::ui {
namespace {

using test::Find;

class SheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Removing the MMS WAP file lets the Apply test tell whether the unshown Debug Logs page wrote
    // it.
    app::ClearFlags();
    ::unlink(config::MmsWapIniPath().c_str());
  }
  test::ScriptedInteraction port;
  ScopedUi scoped{port};
};

TEST_F(SheetTest, HelpButtonOnlyWithTheManual) {
  MainSheet without(MainSheetPages(), QString());
  EXPECT_EQ(without.findChild<QPushButton*>("helpButton"), nullptr);
  // The path has a space in it; it must reach openedPaths unchanged.
  MainSheet with(MainSheetPages(), "/opt/vyk/VykSMS Lite.pdf");
  QPushButton* help = Find<QPushButton>(&with, "helpButton");
  ASSERT_NE(help, nullptr);
  help->click();
  // ScriptedInteraction records the path it was asked to open rather than opening it, so exactly
  // one entry means one click opened one file.
  ASSERT_EQ(port.openedPaths.size(), 1u);
  EXPECT_EQ(port.openedPaths[0], "/opt/vyk/VykSMS Lite.pdf");
}

TEST_F(SheetTest, WizardAlwaysShowsHelpUsableOnlyWithTheManual) {
  for (bool manual : {false, true}) {
    // An empty string means no manual: Help stays visible but disabled.
    SetupWizard wizard(WizardPages(), manual ? "/opt/vyk/VykSMS Lite.pdf" : "");
    wizard.show();
    test::ProcessEvents();
    QAbstractButton* help = wizard.button(QWizard::HelpButton);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->isEnabled(), manual);
    EXPECT_EQ(wizard.windowTitle(), kProductTitle);
  }
}

TEST_F(SheetTest, TabsFollowTheSheetOrderAndTheStatusPageComesFirst) {
  const QStringList order = {"Status", "Modem",        "Server",    "Users",
                             "2-Way",  "Test Message", "Debug Logs"};
  MainSheet sheet(MainSheetPages(), QString());
  QTabWidget* tabs = sheet.Tabs();
  // Only the relative order is checked: tabs may be absent, but each must be in the list and come
  // after the one before it; -1 lets the first tab be at any position.
  int last = -1;
  for (int i = 0; i < tabs->count(); ++i) {
    int at = order.indexOf(tabs->tabText(i));
    ASSERT_GE(at, 0) << tabs->tabText(i).toStdString();
    EXPECT_GT(at, last);
    last = at;
  }
  EXPECT_EQ(tabs->tabText(0), "Status");
  EXPECT_NE(sheet.Page("statusPage"), nullptr);     // created at once
  // Debug Logs is the last tab and is never shown here, so no page exists for it yet.
  EXPECT_EQ(sheet.Page("debugLogsPage"), nullptr);  // created when first shown
  EXPECT_TRUE(sheet.windowFlags() & Qt::WindowMinimizeButtonHint);
}

TEST_F(SheetTest, ConfigurationCompleteOffersOnlyBackUntilAChoice) {
  SetupWizard wizard(WizardPages(), QString());
  int complete = wizard.PageId("configurationCompleteStep");
  ASSERT_GE(complete, 0);
  // The wizard opens straight on Configuration Complete, skipping the modem and server steps.
  wizard.setStartId(complete);
  wizard.show();
  test::ProcessEvents();
  QWizardPage* page = wizard.currentPage();
  ASSERT_EQ(page->objectName(), "configurationCompleteStep");
  EXPECT_EQ(page->title(), "VykSMS Lite Setup Wizard:  Configuration Complete");
  // A button counts only when it is both visible and enabled, since a hidden button may still
  // report itself enabled.
  auto enabled = [&](QWizard::WizardButton b) {
    return wizard.button(b)->isVisible() && wizard.button(b)->isEnabled();
  };
  EXPECT_FALSE(enabled(QWizard::NextButton));
  EXPECT_FALSE(enabled(QWizard::FinishButton));

  Find<QRadioButton>(page, "noRadio")->click();  // No: Finish
  test::ProcessEvents();
  EXPECT_TRUE(enabled(QWizard::FinishButton));
  EXPECT_FALSE(enabled(QWizard::NextButton));

  Find<QRadioButton>(page, "yesRadio")->click();  // Yes: on to the test message
  test::ProcessEvents();
  // The test message step may be left out of WizardPages; then Yes has no next page and Next must
  // stay off.
  bool testPage = wizard.PageId("testMessageStep") >= 0;
  EXPECT_EQ(enabled(QWizard::NextButton), testPage);
  if (testPage) {
    EXPECT_FALSE(enabled(QWizard::FinishButton));
  }
}

TEST_F(SheetTest, AnEditEnablesApplyAndCancelAsksBeforeLeaving) {
  MainSheet sheet(MainSheetPages(), QString());
  sheet.show();
  QPushButton* apply = Find<QPushButton>(&sheet, "applyButton");
  EXPECT_FALSE(apply->isEnabled());
  // Cancel without changes closes without a question.
  sheet.Tabs()->setCurrentIndex(sheet.Tabs()->count() - 1);
  QCheckBox* gatewayDebug = Find<QCheckBox>(&sheet, "gatewayDebugCheck");
  gatewayDebug->click();
  EXPECT_TRUE(apply->isEnabled());
  EXPECT_TRUE(app::Flags().configChanged);

  // No to the exit question keeps the sheet open with its changes.
  port.Script({Answer::No});
  Find<QPushButton>(&sheet, "cancelButton")->click();
  ASSERT_EQ(port.Texts(), std::vector<std::string>{"Exit without saving configuration changes?"});
  EXPECT_EQ(port.messages[0].buttons, Buttons::YesNoCancel);
  EXPECT_EQ(port.messages[0].icon, Icon::Question);
  EXPECT_TRUE(sheet.isVisible());

  port.Script({Answer::Yes});
  // Yes to the same question, asked again by the close, closes the sheet as rejected; the count of
  // two shows that close asked it.
  sheet.close();  // the title bar's close acts as Cancel
  EXPECT_EQ(port.messages.size(), 2u);
  EXPECT_FALSE(sheet.isVisible());
  EXPECT_EQ(sheet.result(), QDialog::Rejected);
}

TEST_F(SheetTest, ApplyReachesOnlyCreatedPagesAndDisablesApplyAgain) {
  MainSheet sheet(MainSheetPages(), QString());
  sheet.show();
  // The Debug Logs page was never shown: applying writes none of its files.
  ASSERT_TRUE(sheet.ApplyNow());
  EXPECT_FALSE(config::FileExists(config::MmsWapIniPath()));
  EXPECT_TRUE(app::Flags().configApplied);  // the Status page applied

  sheet.Tabs()->setCurrentIndex(sheet.Tabs()->count() - 1);
  // This click creates a change on the Debug Logs page, now created, so OK applies it and writes
  // the MMS WAP file.
  Find<QCheckBox>(&sheet, "mmsWapDebugCheck")->click();
  Find<QPushButton>(&sheet, "okButton")->click();
  EXPECT_EQ(sheet.result(), QDialog::Accepted);
  EXPECT_EQ(config::ReadProfileString(config::MmsWapIniPath(), "MMSWAP", "Debug"), "Yes");
  EXPECT_TRUE(app::Flags().restartPending);  // applied with a change while services may run
}

}  // namespace
}  // namespace vyk::ui
