// The wizard's first three steps against the modem simulator on a pseudo-terminal: a typed
// device path is tested with the dialogue shown as it happens, then the modem settings and
// the server step write their files; the Add Modem dialog's refusals.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "app/page_catalog_qt.h"
#include "app/setup_wizard_dialog.h"
#include "companion/link_bindings.h"
#include "config/fileops.h"
#include "config/paths.h"
#include "config/profile.h"
#include "modem/discovery.h"
#include "modem/error_codes.h"
#include "modem/sim_pin.h"
#include "pages/add_modem_dialog.h"
#include "pages/modem_page.h"
#include "pages/modem_settings.h"
#include "service/admin.h"
#include "sheet/change_protocol.h"
#include "sim_modem.h"
#include "support/process_data_dir.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"
#include "support/ui_support.h"
#include "waplink_double.h"

namespace vyk::ui {
namespace {

using test::Find;

const std::string kData = VYK_UI_TEST_DATA;

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

class WizardModemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app::ClearFlags();
    config::SetConfigPaths(dir + "SMSGW.INI", dir + "MMSC.INI");
    config::RemoveTree(dir + "VASPOUT");
    test::WriteFile(dir + "SMSGW.INI", "[SMSGW]\r\nDebug=Yes\r\n");
    test::WriteFile(dir + "MMSC.INI", "[MMSC]\r\nDebug=Yes\r\n");
    modem::SetModemDirectory(modems.path());
    companion::SetLinkLibraryDirectoryForTests("");
    companion::ResetLinkBindingsForTests();
  }
  void TearDown() override {
    modem::SetModemDirectory("");
    companion::SetLinkLibraryDirectoryForTests("");
    companion::ResetLinkBindingsForTests();
  }
  // A reference file with the simulator's device in place of @DEVICE@.
  std::string Expected(const char* name, const std::string& device) {
    return Replace(test::ReadFile(kData + name), "@DEVICE@", device);
  }
  const std::string& dir = test::ProcessDataDir();
  test::TempDir modems;             // the by-id directory: no modem listed unless a test links one
  modem::test::FastClock fast{10};  // the test's fixed waits (5 s probes) at a tenth
  test::ScriptedInteraction port;
  ScopedUi scoped{port};
};

TEST_F(WizardModemTest, FirstThreeStepsWithATypedPseudoTerminal) {
  modem::test::SimModem sim;
  SetupWizard wizard(WizardPages(), QString());
  wizard.show();
  test::ProcessEvents();
  ASSERT_EQ(wizard.currentPage()->objectName(), "selectModemStep");
  EXPECT_EQ(wizard.currentPage()->title(), "VykSMS Lite Setup Wizard:  Select Modem");
  auto* select = static_cast<AddModemWizardPage*>(wizard.currentPage());
  // The wizard's Next and Cancel stand for the dialog's "Test and Add Modem" and "Cancel".
  EXPECT_EQ(select->findChild<QPushButton*>("testModemButton"), nullptr);
  EXPECT_EQ(select->findChild<QPushButton*>("cancelAddModemButton"), nullptr);
  QComboBox* list = Find<QComboBox>(select, "modemCombo");
  EXPECT_EQ(list->count(), 0);
  // With nothing listed the step says why Next stays, and where to turn.
  QLabel* noModem = Find<QLabel>(select, "noModemNoteLabel");
  EXPECT_TRUE(noModem->isVisible());
  EXPECT_TRUE(noModem->text().contains("\"My Modem is Not Listed\""))
      << noModem->text().toStdString();
  list->setEditText(QString::fromStdString(sim.device()));
  EXPECT_FALSE(noModem->isVisible());  // a typed device path is something to test

  wizard.next();  // runs the modem test
  ASSERT_EQ(wizard.currentPage()->objectName(), "modemSettingsStep");
  ASSERT_FALSE(port.Texts().empty());
  EXPECT_EQ(port.Texts().back(), "Modem successfully tested!");
  QString transcript = select->LastTranscript();
  EXPECT_TRUE(transcript.contains("> ATE0V1")) << transcript.toStdString();
  EXPECT_TRUE(transcript.contains("> AT+CMGS=86")) << transcript.toStdString();
  EXPECT_TRUE(transcript.contains("< OK")) << transcript.toStdString();
  EXPECT_EQ(config::ReadProfileString(dir + "SMSGW.INI", "SMSGW", "Modem1"), sim.device());
  EXPECT_TRUE(port.waitDialogs.empty());  // the test's own dialog, not the connection test's

  // Modem Settings: the tested modem is shown; without MMS, Next applies and goes on.
  auto* modemPage = wizard.currentPage()->findChild<ModemPage*>();
  ASSERT_NE(modemPage, nullptr);
  EXPECT_EQ(Find<QLineEdit>(modemPage, "modemEdit")->text(), QString::fromStdString(sim.device()));
  Find<QLineEdit>(modemPage, "pinEdit")->setText("4321");
  QLabel* mmsNote = Find<QLabel>(modemPage, "wizardMmsNoteLabel");
  EXPECT_TRUE(mmsNote->isVisible());
  EXPECT_TRUE(mmsNote->text().contains("Next first runs the connection test"))
      << mmsNote->text().toStdString();
  std::size_t before = port.messages.size();
  wizard.next();
  ASSERT_EQ(wizard.currentPage()->objectName(), "serverSettingsStep");
  EXPECT_EQ(port.messages.size(), before);

  // Server Settings: Next saves the ports and installs the services, whatever the result, as
  // the step says (and that the system asks for the password, unless no rights are needed).
  QLabel* serverNote = Find<QLabel>(wizard.currentPage(), "wizardServerNoteLabel");
  EXPECT_TRUE(serverNote->isVisible());
  EXPECT_TRUE(serverNote->text().startsWith(
      "Next saves these settings, then installs and starts the gateway services"));
  EXPECT_EQ(serverNote->text().contains("administrator's password"), !service::IsAdministrator());
  Find<QCheckBox>(wizard.currentPage(), "enableSmppCheck")->click();
  Find<QLineEdit>(wizard.currentPage(), "smppPortEdit")->setText("2775");
  port.Script({Answer::No});  // no service manager here: the elevation offer is declined
  before = port.messages.size();
  wizard.next();
  EXPECT_EQ(wizard.currentPage()->objectName(), "configurationCompleteStep");
  std::vector<std::string> texts = port.Texts();
  ASSERT_EQ(texts.size(), before + 2);  // the install was tried: the offer, then the refusal
  EXPECT_EQ(texts[before].rfind("Administrator rights are required", 0), 0u);
  EXPECT_EQ(texts[before + 1], "Administrator rights are required for service installation.");

  EXPECT_EQ(test::ReadFile(dir + "SMSGW.INI"), Expected("wizard_smsgw.expected.ini", sim.device()));
  EXPECT_EQ(test::ReadFile(dir + "MMSC.INI"), Expected("wizard_mmsc.expected.ini", sim.device()));
  // MMS is off: the route file is there with no [VASP] section.
  EXPECT_EQ(test::ReadFile(dir + "VASPOUT/vuzovadova/VASP.INI"), "");
}

TEST_F(WizardModemTest, BackToAnotherModemShowsItOnTheSettingsStep) {
  modem::test::SimModem first;
  modem::test::SimModem second;
  SetupWizard wizard(WizardPages(), QString());
  wizard.show();
  test::ProcessEvents();
  QComboBox* list = Find<QComboBox>(wizard.currentPage(), "modemCombo");
  list->setEditText(QString::fromStdString(first.device()));
  wizard.next();
  ASSERT_EQ(wizard.currentPage()->objectName(), "modemSettingsStep");
  wizard.back();
  ASSERT_EQ(wizard.currentPage()->objectName(), "selectModemStep");
  EXPECT_EQ(list->currentText(), QString::fromStdString(first.device()));  // the configured one
  list->setEditText(QString::fromStdString(second.device()));
  wizard.next();
  ASSERT_EQ(wizard.currentPage()->objectName(), "modemSettingsStep");
  auto* modemPage = wizard.currentPage()->findChild<ModemPage*>();
  ASSERT_NE(modemPage, nullptr);
  EXPECT_EQ(Find<QLineEdit>(modemPage, "modemEdit")->text(),
            QString::fromStdString(second.device()));
  EXPECT_EQ(pages::CurrentModemName(), second.device());
}

TEST_F(WizardModemTest, AFailedTestStaysAndShowsTheErrorMeaning) {
  modem::test::SimModem sim({"--pin", "1234"});
  SetupWizard wizard(WizardPages(), QString());
  wizard.show();
  test::ProcessEvents();
  auto* select = static_cast<AddModemWizardPage*>(wizard.currentPage());
  Find<QComboBox>(select, "modemCombo")->setEditText(QString::fromStdString(sim.device()));
  Find<QLineEdit>(select, "modemPinEdit")->setText("9999");
  wizard.next();
  EXPECT_EQ(wizard.currentPage(), select);
  EXPECT_EQ(config::ReadProfileString(dir + "SMSGW.INI", "SMSGW", "Modem1"), "");
  QString transcript = select->LastTranscript();
  std::string meaning = modem::DescribeModemError("+CME ERROR: 16");
  ASSERT_FALSE(meaning.empty());
  EXPECT_TRUE(transcript.contains("< +CME ERROR: 16\n    " + QString::fromStdString(meaning)))
      << transcript.toStdString();
}

// A PIN that is no PIN (a quote and a semicolon start a command of their own) is refused
// before the modem is opened: the modem hears nothing and nothing is saved.
TEST_F(WizardModemTest, APinThatIsNoPinIsRefusedBeforeTheModemHearsIt) {
  modem::test::SimModem sim({"--pin", "1234"});
  SetupWizard wizard(WizardPages(), QString());
  wizard.show();
  test::ProcessEvents();
  auto* select = static_cast<AddModemWizardPage*>(wizard.currentPage());
  Find<QComboBox>(select, "modemCombo")->setEditText(QString::fromStdString(sim.device()));
  Find<QLineEdit>(select, "modemPinEdit")->setText("1234\";+CPWD=\"SC\",\"1234\",\"0000\"");
  wizard.next();
  EXPECT_EQ(wizard.currentPage(), select);
  EXPECT_EQ(port.Texts(), std::vector<std::string>{modem::kPinRefused});
  EXPECT_EQ(port.messages[0].icon, Icon::Error);
  EXPECT_TRUE(sim.Commands().empty()) << ::testing::PrintToString(sim.Record());
  EXPECT_EQ(config::ReadProfileString(dir + "SMSGW.INI", "SMSGW", "Modem1"), "");

  // The right PIN then goes through, and only the transcript's stars show it.
  Find<QLineEdit>(select, "modemPinEdit")->setText("1234");
  wizard.next();
  ASSERT_EQ(wizard.currentPage()->objectName(), "modemSettingsStep");
  EXPECT_TRUE(select->LastTranscript().contains("> AT+CPIN=\"****\""))
      << select->LastTranscript().toStdString();
  EXPECT_FALSE(select->LastTranscript().contains("\"1234\""))
      << select->LastTranscript().toStdString();
}

TEST_F(WizardModemTest, CancelAbandonsTheTestWithoutAMessage) {
  modem::test::SimModem sim({"--silent"});
  SetupWizard wizard(WizardPages(), QString());
  wizard.show();
  test::ProcessEvents();
  QWizardPage* select = wizard.currentPage();
  Find<QComboBox>(select, "modemCombo")->setEditText(QString::fromStdString(sim.device()));
  bool clicked = false;
  bool active = false;
  bool focused = false;
  QTimer::singleShot(300, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "modemTestDialog" && w->isVisible())
        if (auto* cancel = w->findChild<QPushButton*>("cancelButton")) {
          // The dialog is the active window with Cancel focused: Space cancels.
          active = QApplication::activeWindow() == w;
          focused = QApplication::focusWidget() == cancel;
          if (focused) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
            QApplication::sendEvent(cancel, &press);
            QApplication::sendEvent(cancel, &release);
          } else {
            cancel->click();
          }
          clicked = true;
        }
  });
  QElapsedTimer timer;
  timer.start();
  wizard.next();
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(active);
  EXPECT_TRUE(focused);
  EXPECT_LT(timer.elapsed(), 2500);
  EXPECT_EQ(wizard.currentPage(), select);
  EXPECT_TRUE(port.messages.empty());
  EXPECT_EQ(config::ReadProfileString(dir + "SMSGW.INI", "SMSGW", "Modem1"), "");
}

TEST_F(WizardModemTest, AListedNameIsTestedThroughItsLinkAndStoredAsListed) {
  const std::string name = "usb-Sim_GSM_Modem_0001-if00-port0";
  modem::test::SimModem sim({"--link", modems.path() + name});
  SetupWizard wizard(WizardPages(), QString());
  wizard.show();
  test::ProcessEvents();
  QComboBox* list = Find<QComboBox>(wizard.currentPage(), "modemCombo");
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->currentText(), QString::fromStdString(name));  // the first entry
  wizard.next();
  ASSERT_EQ(wizard.currentPage()->objectName(), "modemSettingsStep");
  EXPECT_EQ(port.Texts().back(), "Modem successfully tested!");
  EXPECT_EQ(config::ReadProfileString(dir + "SMSGW.INI", "SMSGW", "Modem1"), name);
}

TEST_F(WizardModemTest, ListedNamesAndTheNotListedText) {
  ASSERT_EQ(::symlink("/dev/null", (modems.path() + "usb-Vendor_GSM_Modem-if00").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/null", (modems.path() + "usb-Another_Modem-if00").c_str()), 0);
  test::WriteFile(dir + "SMSGW.INI", "[SMSGW]\r\nModem1=usb-Vendor_GSM_Modem-if00\r\n");
  AddModemDialog dialog;
  QComboBox* list = Find<QComboBox>(&dialog, "modemCombo");
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->currentText(), "usb-Vendor_GSM_Modem-if00");  // the configured one
  EXPECT_EQ(test::VisibleText(Find<QPushButton>(&dialog, "testModemButton")),
            "Test and Select Modem");
  EXPECT_EQ(Find<QLineEdit>(&dialog, "modemPinEdit")->maxLength(), 19);

  Find<QPushButton>(&dialog, "notListedButton")->click();
  ASSERT_EQ(port.messages.size(), 1u);
  EXPECT_EQ(port.messages[0].icon, Icon::None);
  EXPECT_NE(port.messages[0].text.find("/dev/serial/by-id/"), std::string::npos);
  EXPECT_NE(port.messages[0].text.find("return to the VykSMS Setup"), std::string::npos);

  // A modem plugged in meanwhile appears when the list is rebuilt; the choice stays.
  ASSERT_EQ(::symlink("/dev/null", (modems.path() + "usb-Third-if00").c_str()), 0);
  dialog.Picker()->Refresh();
  EXPECT_EQ(list->count(), 3);
  EXPECT_EQ(list->currentText(), "usb-Vendor_GSM_Modem-if00");
}

TEST_F(WizardModemTest, ModemInUseByTheServiceIsNotTested) {
  companion::SetLinkLibraryDirectoryForTests(VYK_WAPLINK_DOUBLE_FULL_DIR);
  companion::ResetLinkBindingsForTests();
  WapLinkDouble_Reset();
  WapLinkDouble_SetAllocateResult(0);
  modem::test::SimModem sim;
  AddModemDialog dialog;
  Find<QComboBox>(&dialog, "modemCombo")->setEditText(QString::fromStdString(sim.device()));
  Find<QPushButton>(&dialog, "testModemButton")->click();
  ASSERT_EQ(port.Texts(),
            std::vector<std::string>{
                "Modem is in use by the VykSMS service.\r\n\r\nPlease try again later."});
  EXPECT_EQ(port.messages[0].icon, Icon::Error);
  EXPECT_TRUE(dialog.Selection().empty());
  EXPECT_EQ(sim.Answers(), 0);  // the modem was never spoken to

  // Given up by the service: tested, released, and handed back with its PIN.
  WapLinkDouble_SetAllocateResult(7);
  Find<QLineEdit>(&dialog, "modemPinEdit")->setText("0000");
  Find<QPushButton>(&dialog, "testModemButton")->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.Selection(), sim.device() + "\tPIN=0000");
  EXPECT_EQ(WapLinkDouble_Calls("ModemRelease"), 1);
}

}  // namespace
}  // namespace vyk::ui
