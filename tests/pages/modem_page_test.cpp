// The Modem page against reference files: a full apply with MMS, MMS switched off, a
// non-modem Modem1, the enabling rules, the connection list of the dialler.
#include "pages/modem_page.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "app/main_sheet_dialog.h"
#include "app/page_catalog_qt.h"
#include "companion/link_bindings.h"
#include "companion/vykaccounts.h"
#include "companion/vykmediaacct.h"
#include "config/fileops.h"
#include "config/paths.h"
#include "config/profile.h"
#include "interaction/secret_field_widget.h"
#include "modem/error_codes.h"
#include "modem/gprs_test.h"
#include "modem/sim_pin.h"
#include "pages/add_modem_dialog.h"
#include "pages/modem_actions.h"
#include "pages/modem_settings.h"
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

// The Modem page as the main sheet creates it (the sheet is its host).
ModemPage& OpenModemPage(MainSheet& sheet) {
  for (int i = 0; i < sheet.Tabs()->count(); ++i)
    if (sheet.Tabs()->tabText(i) == "Modem") sheet.Tabs()->setCurrentIndex(i);
  auto* page = qobject_cast<ModemPage*>(sheet.Page("modemPage"));
  if (!page) throw std::runtime_error("no Modem page");
  return *page;
}

class ModemPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app::ClearFlags();
    config::SetConfigPaths(dir + "SMSGW.INI", dir + "MMSC.INI");
    config::RemoveTree(dir + "VASPOUT");
    companion::SetLinkLibraryDirectoryForTests("");
    companion::ResetLinkBindingsForTests();
  }
  void TearDown() override {
    companion::SetLinkLibraryDirectoryForTests("");
    companion::ResetLinkBindingsForTests();
  }
  void Files(const char* smsgw, const char* mmsc) {
    test::WriteFile(dir + "SMSGW.INI", test::ReadFile(kData + smsgw));
    test::WriteFile(dir + "MMSC.INI", test::ReadFile(kData + mmsc));
  }
  std::string Route() const { return dir + "VASPOUT/vuzovadova/VASP.INI"; }
  const std::string& dir = test::ProcessDataDir();
  test::ScriptedInteraction port;
  ScopedUi scoped{port};
};

TEST_F(ModemPageTest, FullApplyWithMmsAndBracketsInTheName) {
  Files("modem_full_smsgw.ini", "modem_full_mmsc.ini");
  MainSheet sheet(MainSheetPages(), QString());
  ModemPage& page = OpenModemPage(sheet);
  EXPECT_EQ(Find<QLineEdit>(&page, "modemEdit")->text(), "Huawei [USB] E173");
  EXPECT_EQ(pages::CurrentModemName(), "Huawei [USB] E173");
  EXPECT_EQ(Find<QLineEdit>(&page, "pinEdit")->text(), "1234");
  EXPECT_EQ(Find<QComboBox>(&page, "storageCombo")->currentText(), "SIM Card");
  EXPECT_TRUE(Find<QRadioButton>(&page, "gprsAccessRadio")->isChecked());  // GPRS
  EXPECT_TRUE(Find<QCheckBox>(&page, "receiveSmsCheck")->isChecked());  // ReceiveSMS absent = Yes
  EXPECT_TRUE(Find<QCheckBox>(&page, "sendMmsCheck")->isChecked());  // an MMS server URL is stored
  EXPECT_FALSE(Find<QCheckBox>(&page, "receiveMmsCheck")->isChecked());
  EXPECT_EQ(Find<QLineEdit>(&page, "mmsServerUrlEdit")->text(), "http://mms.example/");
  EXPECT_FALSE(app::Flags().configChanged);
  EXPECT_FALSE(page.MmsUntested());
  // Without the dialler library there is nothing to choose from.
  EXPECT_FALSE(Find<QComboBox>(&page, "connectionCombo")->isEnabled());
  // What the wizard's Next does is said in the wizard only.
  EXPECT_TRUE(Find<QLabel>(&page, "wizardMmsNoteLabel")->isHidden());

  Find<QLineEdit>(&page, "apnEdit")->setText("mms.example");
  EXPECT_TRUE(page.MmsUntested());
  Find<QCheckBox>(&page, "receiveMmsCheck")->click();
  port.Script({Answer::No});  // not tested: save anyway
  ASSERT_TRUE(page.Apply());
  EXPECT_EQ(port.Texts(), std::vector<std::string>{
                              "MMS configuration settings have not been tested.\r\n\r\nDo you wish "
                              "to test these settings before saving configuration changes?"});
  EXPECT_EQ(port.messages[0].buttons, Buttons::YesNoCancel);
  EXPECT_FALSE(page.MmsUntested());
  EXPECT_EQ(test::ReadFile(dir + "SMSGW.INI"),
            test::ReadFile(kData + "modem_full_smsgw.expected.ini"));
  EXPECT_EQ(test::ReadFile(dir + "MMSC.INI"),
            test::ReadFile(kData + "modem_full_mmsc.expected.ini"));
  EXPECT_EQ(test::ReadFile(Route()), test::ReadFile(kData + "modem_full_vasp.expected.ini"));
  MmscAccountRecord route{};
  EXPECT_NE(VASPOutFindUserRecord("vuzovadova", &route), 0);
  EXPECT_TRUE(app::Flags().configApplied);
  EXPECT_TRUE(app::Flags().restartPending);

  // Applying again asks nothing more: the settings count as tested.
  ASSERT_TRUE(page.Apply());
  EXPECT_EQ(port.messages.size(), 1u);
}

// A PIN that is no PIN, typed or read from a SMSGW.INI that any member of the group may
// have written, is refused on Apply (and on leaving the page) with the focus on it; nothing is
// written until it is one.
TEST_F(ModemPageTest, APinThatIsNoPinIsNeverSaved) {
  Files("modem_full_smsgw.ini", "modem_full_mmsc.ini");
  std::string planted = test::ReadFile(dir + "SMSGW.INI");
  planted.replace(planted.find("PIN=1234"), 8, "PIN=1234\";+CPWD=\"SC\",\"1234\",\"0000\"");
  test::WriteFile(dir + "SMSGW.INI", planted);
  MainSheet sheet(MainSheetPages(), QString());
  ModemPage& page = OpenModemPage(sheet);
  QLineEdit* pin = Find<QLineEdit>(&page, "pinEdit");
  EXPECT_EQ(pin->text().toStdString(), "1234\";+CPWD=\"SC\",\"1234\",\"0000\"");
  // As read from the file, then as typed.
  for (const char* typed : {"", "12;4"}) {
    if (*typed) pin->setText(typed);
    port.messages.clear();
    EXPECT_FALSE(page.Apply()) << typed;
    EXPECT_FALSE(page.CanLeave()) << typed;
    EXPECT_EQ(port.Texts(), (std::vector<std::string>{modem::kPinRefused, modem::kPinRefused}))
        << typed;
    EXPECT_TRUE(port.messages[0].owned);
    EXPECT_EQ(port.messages[0].icon, Icon::Error);
    EXPECT_EQ(test::ReadFile(dir + "SMSGW.INI"), planted) << typed;
  }
  // The core refuses to write one too.
  pages::ModemSettings s = pages::ReadModemSettings();
  EXPECT_FALSE(pages::WriteModemSettings(s));
  EXPECT_FALSE(pages::WriteSelectedModem(s.modem, "12;4"));
  EXPECT_EQ(test::ReadFile(dir + "SMSGW.INI"), planted);

  pin->setText("5678");
  port.messages.clear();
  port.Script({Answer::No});  // the MMS settings: not tested, save anyway
  EXPECT_TRUE(page.Apply());
  EXPECT_EQ(
      config::ReadProfileString(dir + "SMSGW.INI", "Modem - Huawei \\x5BUSB\\x5D E173", "PIN"),
      "5678");
}

TEST_F(ModemPageTest, CancelOnTheUntestedQuestionSavesNothing) {
  Files("modem_full_smsgw.ini", "modem_full_mmsc.ini");
  MainSheet sheet(MainSheetPages(), QString());
  ModemPage& page = OpenModemPage(sheet);
  Find<QLineEdit>(&page, "wapGatewayEdit")->setText("10.0.0.2");
  port.Script({Answer::Cancel});
  EXPECT_FALSE(page.Apply());
  EXPECT_EQ(test::ReadFile(dir + "SMSGW.INI"), test::ReadFile(kData + "modem_full_smsgw.ini"));
  EXPECT_FALSE(config::FileExists(Route()));
  EXPECT_TRUE(app::Flags().configChanged);
  EXPECT_FALSE(app::Flags().configApplied);
}

TEST_F(ModemPageTest, MmsOffRemovesTheRouteSectionButKeepsTheModemKeys) {
  Files("modem_full_smsgw.expected.ini", "modem_full_mmsc.expected.ini");
  ASSERT_TRUE(config::CreateSharedDirectory(dir + "VASPOUT"));
  ASSERT_TRUE(config::CreateSharedDirectory(dir + "VASPOUT/vuzovadova"));
  test::WriteFile(Route(), test::ReadFile(kData + "modem_full_vasp.expected.ini"));
  MainSheet sheet(MainSheetPages(), QString());
  ModemPage& page = OpenModemPage(sheet);
  EXPECT_TRUE(Find<QCheckBox>(&page, "receiveMmsCheck")->isChecked());
  QCheckBox* send = Find<QCheckBox>(&page, "sendMmsCheck");
  send->click();
  EXPECT_FALSE(send->isChecked());
  for (const char* name :
       {"lookupOperatorButton", "apnLabel", "apnEdit", "apnLoginEdit", "apnPasswordEdit",
        "wapGatewayEdit", "mmsServerUrlEdit", "testConnectionButton"})
    EXPECT_FALSE(Find<QWidget>(&page, name)->isEnabled()) << name;
  EXPECT_FALSE(Find<QCheckBox>(&page, "receiveMmsCheck")->isEnabled());
  ASSERT_TRUE(page.Apply());
  EXPECT_TRUE(port.messages.empty());  // no MMS, no question
  EXPECT_EQ(test::ReadFile(dir + "SMSGW.INI"),
            test::ReadFile(kData + "modem_mmsoff_smsgw.expected.ini"));
  EXPECT_EQ(test::ReadFile(Route()), test::ReadFile(kData + "modem_mmsoff_vasp.expected.ini"));
}

TEST_F(ModemPageTest, NonModemConnectionReadsAsNoModemAndWritesNothing) {
  Files("modem_smpp_smsgw.ini", "modem_full_mmsc.ini");
  MainSheet sheet(MainSheetPages(), QString());
  ModemPage& page = OpenModemPage(sheet);
  EXPECT_EQ(Find<QLineEdit>(&page, "modemEdit")->text(), "");
  EXPECT_EQ(Find<QLineEdit>(&page, "pinEdit")->text(), "");  // the SMPP section is not read
  ASSERT_TRUE(page.Apply());
  EXPECT_EQ(test::ReadFile(dir + "SMSGW.INI"), test::ReadFile(kData + "modem_smpp_smsgw.ini"));
  EXPECT_EQ(test::ReadFile(dir + "MMSC.INI"), test::ReadFile(kData + "modem_full_mmsc.ini"));
  EXPECT_FALSE(config::FileExists(Route()));

  // Leaving the page without a modem: the error, then the Add Modem dialog (closed here).
  QTimer::singleShot(50, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      EXPECT_EQ(modal->objectName(), "addModemDialog");
      modal->close();
    }
  });
  EXPECT_FALSE(page.CanLeave());
  ASSERT_EQ(port.Texts(), std::vector<std::string>{"Please select a modem"});
  EXPECT_EQ(port.messages[0].icon, Icon::Error);
}

TEST_F(ModemPageTest, ReceiveMmsNeedsReceiveSmsAndSendMms) {
  Files("modem_full_smsgw.expected.ini", "modem_full_mmsc.expected.ini");
  MainSheet sheet(MainSheetPages(), QString());
  ModemPage& page = OpenModemPage(sheet);
  QCheckBox* receiveSms = Find<QCheckBox>(&page, "receiveSmsCheck");
  QCheckBox* receiveMms = Find<QCheckBox>(&page, "receiveMmsCheck");
  EXPECT_TRUE(receiveMms->isEnabled());
  receiveSms->click();  // off
  EXPECT_FALSE(receiveMms->isEnabled());
  EXPECT_FALSE(receiveMms->isChecked());
  EXPECT_FALSE(Find<QComboBox>(&page, "storageCombo")->isEnabled());
  EXPECT_FALSE(Find<QLabel>(&page, "storageLabel")->isEnabled());
  receiveSms->click();  // on again
  EXPECT_TRUE(receiveMms->isEnabled());
  EXPECT_TRUE(Find<QComboBox>(&page, "storageCombo")->isEnabled());
  EXPECT_TRUE(app::Flags().configChanged);
}

TEST_F(ModemPageTest, NetworkConnectionsOfTheDialler) {
  companion::SetLinkLibraryDirectoryForTests(VYK_WAPLINK_DOUBLE_FULL_DIR);
  companion::ResetLinkBindingsForTests();
  WapLinkDouble_Reset();
  WapLinkDouble_AddConnection("Work VPN");
  WapLinkDouble_AddConnection("Modem: Huawei [USB] E173");
  WapLinkDouble_AddConnection("Modem: Other");
  Files("modem_connection_smsgw.ini", "modem_full_mmsc.ini");
  MainSheet sheet(MainSheetPages(), QString());
  ModemPage& page = OpenModemPage(sheet);
  QCheckBox* nonStandard = Find<QCheckBox>(&page, "nonStandardConnectionCheck");
  QComboBox* list = Find<QComboBox>(&page, "connectionCombo");
  ASSERT_EQ(list->count(), 3);
  // The stored non-standard connection is chosen again.
  EXPECT_TRUE(nonStandard->isChecked());
  EXPECT_TRUE(list->isEnabled());
  EXPECT_EQ(list->currentText(), "Modem: Other");

  // Switched off and on again: the modem's own entry is chosen, which is the standard one.
  nonStandard->click();
  EXPECT_FALSE(list->isEnabled());
  nonStandard->click();
  EXPECT_EQ(list->currentText(), "Modem: Huawei [USB] E173");
  ASSERT_TRUE(page.Apply());
  const std::string section = "Modem - Huawei \\x5BUSB\\x5D E173";
  EXPECT_EQ(config::ReadProfileString(dir + "SMSGW.INI", section, "UseModem"), "Huawei [USB] E173");
  EXPECT_EQ(config::ReadProfileString(dir + "SMSGW.INI", section, "DialUpProfile"),
            "Modem: Huawei [USB] E173");

  // Another connection that is no modem entry: DialUpProfile names it, UseModem goes.
  list->setCurrentIndex(0);
  ASSERT_TRUE(page.Apply());
  EXPECT_EQ(config::ReadProfileString(dir + "SMSGW.INI", section, "UseModem", "(none)"), "(none)");
  EXPECT_EQ(config::ReadProfileString(dir + "SMSGW.INI", section, "DialUpProfile"), "Work VPN");
  EXPECT_EQ(config::ReadProfileString(Route(), "VASP", "DialUpProfile"), "Work VPN");
  EXPECT_EQ(config::ReadProfileString(Route(), "VASP", "UseModem", "(none)"), "(none)");
}

TEST_F(ModemPageTest, TestConnectionChecksItsFieldsFirst) {
  Files("modem_full_smsgw.ini", "modem_full_mmsc.ini");
  MainSheet sheet(MainSheetPages(), QString());
  ModemPage& page = OpenModemPage(sheet);
  Find<QLineEdit>(&page, "mmsServerUrlEdit")->clear();
  Find<QPushButton>(&page, "testConnectionButton")->click();
  EXPECT_EQ(port.Texts(), std::vector<std::string>{"MMS Server URL is Required!"});

  // The wizard's Next with MMS on goes on only after a successful test.
  Find<QLineEdit>(&page, "mmsServerUrlEdit")->setText("http://mms.example/");
  Find<QLineEdit>(&page, "wapGatewayEdit")->clear();
  EXPECT_FALSE(page.WizardNext());
  EXPECT_EQ(port.Texts().back(), "WAP Gateway Address is Required!");
  EXPECT_TRUE(page.MmsUntested());
  EXPECT_EQ(test::ReadFile(dir + "SMSGW.INI"), test::ReadFile(kData + "modem_full_smsgw.ini"));
}

TEST_F(ModemPageTest, TestConnectionRunsTheSecondInstance) {
  // The Console itself as the test instance; without the dialler library it can only answer
  // "Internal Error", which the page offers to retry.
  modem::SetGprsTestExecutableForTests(modem::test::BinDirectory() + "/vyksms-console");
  Files("modem_full_smsgw.ini", "modem_full_mmsc.ini");
  MainSheet sheet(MainSheetPages(), QString());
  ModemPage& page = OpenModemPage(sheet);
  Find<QLineEdit>(&page, "apnEdit")->setText("mms.example");
  ASSERT_TRUE(page.MmsUntested());
  port.Script({Answer::Cancel});
  Find<QPushButton>(&page, "testConnectionButton")->click();
  modem::SetGprsTestExecutableForTests("");
  ASSERT_EQ(port.Texts(), std::vector<std::string>{"Internal Error"});
  EXPECT_EQ(port.messages[0].buttons, Buttons::RetryCancel);
  EXPECT_EQ(port.messages[0].icon, Icon::Error);
  EXPECT_EQ(port.waitDialogs,
            std::vector<std::string>{
                "Test in Progress|Connection test in progress.\r\n\r\nPlease be patient..."});
  EXPECT_TRUE(page.MmsUntested());
  EXPECT_FALSE(config::FileExists(config::ModemTestIniPath()));
}

// The connection test inside the apply: an APN edited, its test failed when the page was
// left, then Apply from the Status tab asks again and runs the (slow) test after the Status
// page has applied. Its tick waits for the test; otherwise it would take the applied flags
// before the Modem page has written its settings and set them for the restart question.
TEST_F(ModemPageTest, ApplyWithASlowConnectionTestKeepsTheFlagsForTheWrittenSettings) {
  // The second instance's stand-in: fails at once the first time, then takes two and a half
  // ticks and reports success.
  const std::string script = dir + "slow-instance.sh";
  ::unlink((dir + "instance-runs").c_str());
  test::WriteFile(
      script,
      "#!/bin/sh\nd=\"$VYKSMS_DATA_DIR\"\necho run >> \"$d/instance-runs\"\n"
      "if [ \"$(wc -l < \"$d/instance-runs\")\" -eq 1 ]; then\n"
      "  printf 'Result=Unable to connect to WAP Gateway\\n' >> \"$d/MODEMTEST.INI\"; exit 0\nfi\n"
      "sleep 2.5\nprintf 'Result=Connection Test OK!\\n' >> \"$d/MODEMTEST.INI\"\n");
  ::chmod(script.c_str(), 0755);
  modem::SetGprsTestExecutableForTests(script);
  modem::SetGprsAdministratorTestForTests([] { return true; });
  Files("modem_full_smsgw.ini", "modem_full_mmsc.ini");
  MainSheet sheet(MainSheetPages(), QString());
  sheet.show();
  ModemPage& page = OpenModemPage(sheet);
  ASSERT_NE(sheet.Page("statusPage"), nullptr);
  Find<QLineEdit>(&page, "apnEdit")->setText("mms.new.example");
  port.Script({Answer::Yes, Answer::Cancel});  // leaving: test it, and give up on the failure
  sheet.Tabs()->setCurrentIndex(0);
  ASSERT_EQ(sheet.Tabs()->currentIndex(), 0);
  ASSERT_TRUE(page.MmsUntested());
  port.Script({Answer::Yes});  // Apply: test before saving
  const bool applied = sheet.ApplyNow();
  modem::SetGprsTestExecutableForTests("");
  modem::SetGprsAdministratorTestForTests(nullptr);
  ASSERT_TRUE(applied);
  ASSERT_EQ(port.Texts().size(), 4u);
  EXPECT_EQ(port.Texts()[1], "Unable to connect to WAP Gateway");
  EXPECT_EQ(port.Texts()[3], "Connection Test OK!");
  EXPECT_EQ(
      config::ReadProfileString(dir + "SMSGW.INI", "Modem - Huawei \\x5BUSB\\x5D E173", "APN"),
      "mms.new.example");
  // As the Modem page left them after writing: for the next tick's restart question.
  EXPECT_TRUE(app::Flags().configApplied);
  EXPECT_TRUE(app::Flags().restartPending);
  EXPECT_FALSE(app::Flags().configChanged);
}

// "Test Connection" can be cancelled from its wait dialog: the test ends without a word, the
// settings stay untested and no hand-off file is left.
TEST_F(ModemPageTest, TestConnectionCanBeCancelled) {
  const std::string script = dir + "never-answering-instance.sh";
  test::WriteFile(script, "#!/bin/sh\nexec sleep 30\n");
  ::chmod(script.c_str(), 0755);
  modem::SetGprsTestExecutableForTests(script);
  modem::SetGprsAdministratorTestForTests([] { return true; });
  Files("modem_full_smsgw.ini", "modem_full_mmsc.ini");
  MainSheet sheet(MainSheetPages(), QString());
  ModemPage& page = OpenModemPage(sheet);
  Find<QLineEdit>(&page, "apnEdit")->setText("mms.example");
  bool pressed = false;
  std::thread user([&] {
    for (int i = 0; i < 150 && !pressed; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      pressed = port.PressWaitDialogCancel();
    }
  });
  const bool passed = page.TestConnection();
  user.join();
  modem::SetGprsTestExecutableForTests("");
  modem::SetGprsAdministratorTestForTests(nullptr);
  EXPECT_TRUE(pressed);
  EXPECT_FALSE(passed);
  EXPECT_TRUE(port.messages.empty());
  EXPECT_EQ(port.waitDialogsOpen, 0);
  EXPECT_TRUE(page.MmsUntested());
  EXPECT_FALSE(config::FileExists(config::ModemTestIniPath()));
}

TEST_F(ModemPageTest, OperatorSettingsReplaceOnlyWhatDiffers) {
  Files("modem_full_smsgw.ini", "modem_full_mmsc.ini");
  MainSheet sheet(MainSheetPages(), QString());
  ModemPage& page = OpenModemPage(sheet);
  // Only the server URL differs (the APN only in letter case): taken, but still tested.
  page.TakeOperatorSettings({"OLD.APN", "", "", "10.0.0.1", "http://mms.other.example/"});
  EXPECT_EQ(Find<QLineEdit>(&page, "apnEdit")->text(), "old.apn");
  EXPECT_EQ(Find<QLineEdit>(&page, "mmsServerUrlEdit")->text(), "http://mms.other.example/");
  EXPECT_FALSE(page.MmsUntested());
  EXPECT_TRUE(app::Flags().configChanged);
  // Another gateway and login: replaced and untested.
  page.TakeOperatorSettings(
      {"old.apn", "mms", "", "10.20.30.40:8080", "http://mms.other.example/"});
  EXPECT_EQ(Find<QLineEdit>(&page, "apnLoginEdit")->text(), "mms");
  EXPECT_EQ(Find<QLineEdit>(&page, "wapGatewayEdit")->text(), "10.20.30.40:8080");
  EXPECT_TRUE(page.MmsUntested());
}

TEST_F(ModemPageTest, ChangeModemTestsAndAdoptsAnotherModem) {
  modem::test::SimModem sim;
  modem::test::FastClock fast{10};
  Files("modem_connection_smsgw.ini", "modem_full_mmsc.ini");
  MainSheet sheet(MainSheetPages(), QString());
  ModemPage& page = OpenModemPage(sheet);
  EXPECT_FALSE(page.MmsUntested());
  std::string device = sim.device();
  QTimer::singleShot(50, [device] {
    auto* dialog = qobject_cast<AddModemDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    Find<QComboBox>(dialog, "modemCombo")->setEditText(QString::fromStdString(device));
    Find<QLineEdit>(dialog, "modemPinEdit")->setText("0000");
    Find<QPushButton>(dialog, "testModemButton")->click();  // tests, then closes with the selection
  });
  Find<QPushButton>(&page, "changeModemButton")->click();
  EXPECT_EQ(port.Texts().back(), "Modem successfully tested!");
  EXPECT_EQ(Find<QLineEdit>(&page, "modemEdit")->text(), QString::fromStdString(device));
  EXPECT_EQ(Find<QLineEdit>(&page, "pinEdit")->text(), "0000");
  EXPECT_FALSE(Find<QCheckBox>(&page, "nonStandardConnectionCheck")->isChecked());
  EXPECT_FALSE(Find<QComboBox>(&page, "connectionCombo")->isEnabled());
  EXPECT_TRUE(page.MmsUntested());
  EXPECT_TRUE(app::Flags().configChanged);
  EXPECT_EQ(pages::CurrentModemName(), device);
}

// "Change Modem", then OK: the 2-Way page, made while the old modem was current, writes its
// routing into the new modem's section; the old section keeps what it had.
TEST_F(ModemPageTest, TwoWayRoutingGoesToTheModemChosenSinceThePageWasMade) {
  modem::test::SimModem sim;
  modem::test::FastClock fast{10};
  Files("twoway_smsgw.ini", "modem_full_mmsc.ini");  // Modem1=usb-Demo[1], routed to BOB
  pages::SetCurrentModemName("usb-Demo[1]");         // as a fresh start reads it
  std::uint32_t users = 0;
  ASSERT_TRUE(SMSOpenUserFile(&users, VYK_GENERIC_READ | VYK_GENERIC_WRITE));
  UserRecord bob{};
  std::strcpy(bob.UserName, "bob");
  bob.SmppLoginEnabled = 1;
  SMSDeleteUser(users, bob.UserName);
  ASSERT_TRUE(SMSAddUser(users, &bob));
  ASSERT_TRUE(config::CreateSharedDirectory(dir + "VASPOUT"));
  ASSERT_TRUE(config::CreateSharedDirectory(dir + "VASPOUT/vyksmslitemm7"));
  test::WriteFile(dir + "VASPOUT/vyksmslitemm7/VASP.INI", "[VASP]\nServer=http://mm7.example/\n");

  MainSheet sheet(MainSheetPages(), QString());
  for (int i = 0; i < sheet.Tabs()->count(); ++i)
    if (sheet.Tabs()->tabText(i) == "2-Way") sheet.Tabs()->setCurrentIndex(i);
  SheetPage* twoWay = sheet.Page("twoWayPage");
  ASSERT_NE(twoWay, nullptr);
  EXPECT_EQ(Find<QComboBox>(twoWay, "localUserCombo")->currentText(), "bob");
  Find<QRadioButton>(twoWay, "mm7RouteRadio")->click();

  ModemPage& page = OpenModemPage(sheet);
  std::string device = sim.device();
  QTimer::singleShot(50, [device] {
    auto* dialog = qobject_cast<AddModemDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    Find<QComboBox>(dialog, "modemCombo")->setEditText(QString::fromStdString(device));
    Find<QPushButton>(dialog, "testModemButton")->click();
  });
  Find<QPushButton>(&page, "changeModemButton")->click();
  ASSERT_EQ(Find<QLineEdit>(&page, "modemEdit")->text(), QString::fromStdString(device));
  ASSERT_TRUE(sheet.ApplyNow());
  SMSDeleteUser(users, bob.UserName);
  SMSCloseUserFile(users);

  std::string expected = test::ReadFile(kData + "twoway_changed_modem.expected.ini");
  for (std::size_t at; (at = expected.find("@DEVICE@")) != std::string::npos;)
    expected.replace(at, 8, device);
  EXPECT_EQ(test::ReadFile(dir + "SMSGW.INI"), expected);
}

// The PIN and the APN password are masked as they are typed; "Show" reads them back and is
// no edit of the settings.
TEST_F(ModemPageTest, SecretsAreMaskedUntilShown) {
  Files("modem_full_smsgw.ini", "modem_full_mmsc.ini");
  MainSheet sheet(MainSheetPages(), QString());
  ModemPage& page = OpenModemPage(sheet);
  AddModemDialog dialog;
  const struct {
    QWidget* window;
    const char* field;
    const char* toggle;
  } cases[] = {
      {&page, "pinEdit", "showPinCheck"},
      {&page, "apnPasswordEdit", "showApnPasswordCheck"},
      {&dialog, "modemPinEdit", "showModemPinCheck"},
  };
  for (const auto& c : cases) {
    auto* field = Find<QLineEdit>(c.window, c.field);
    auto* toggle = Find<QCheckBox>(c.window, c.toggle);
    EXPECT_EQ(field->echoMode(), QLineEdit::Password) << c.field;
    EXPECT_FALSE(toggle->isChecked()) << c.toggle;
    EXPECT_FALSE(toggle->accessibleName().isEmpty()) << c.toggle;
    // No letter of its own: it belongs to its field, which its label's letter reaches.
    EXPECT_EQ(toggle->property(kRevealedFieldProperty).value<QObject*>(), field) << c.toggle;
    toggle->click();
    EXPECT_EQ(field->echoMode(), QLineEdit::Normal) << c.field;
    toggle->click();
    EXPECT_EQ(field->echoMode(), QLineEdit::Password) << c.field;
  }
  EXPECT_EQ(Find<QLineEdit>(&page, "pinEdit")->text(), "1234") << "the stored PIN, masked";
  EXPECT_FALSE(app::Flags().configChanged) << "showing is no edit";
  // The APN password's toggle goes with the MMS fields.
  Find<QCheckBox>(&page, "sendMmsCheck")->click();
  EXPECT_FALSE(Find<QCheckBox>(&page, "showApnPasswordCheck")->isEnabled());
  EXPECT_TRUE(Find<QCheckBox>(&page, "showPinCheck")->isEnabled());
}

TEST_F(ModemPageTest, TimerHandlesAnApplyOnce) {
  Files("modem_full_smsgw.ini", "modem_full_mmsc.ini");
  MainSheet sheet(MainSheetPages(), QString());
  ModemPage& page = OpenModemPage(sheet);
  app::Flags().configApplied = true;
  app::Flags().restartPending = true;
  page.Tick();
  // No service runs here: nothing to restart, no question; the apply is handled.
  EXPECT_FALSE(app::Flags().configApplied);
  EXPECT_TRUE(app::Flags().restartPending);
  EXPECT_TRUE(port.messages.empty());
}

}  // namespace
}  // namespace vyk::ui
