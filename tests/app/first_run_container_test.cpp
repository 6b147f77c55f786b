// The first run as a new user walks it, inside the test container: real systemd, the
// service simulators as real units (delivering through the simulated modem), modem-sim on a
// pseudo-terminal. The wizard tests the modem, writes the modem and server settings,
// installs and starts the services, "Yes" on Configuration Complete, and a test SMS goes
// from "Status:  Waiting" to "Status:  OK -- Message Sent"; then a test MMS is logged.
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWizard>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/page_catalog_qt.h"
#include "app/setup_wizard_dialog.h"
#include "pages/test_message.h"
#include "service/services.h"
#include "sheet/change_protocol.h"
#include "sim_modem.h"
#include "support/container_support.h"
#include "support/process_data_dir.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"
#include "support/ui_support.h"

namespace vyk::ui {
namespace {

using namespace std::chrono_literals;
using test::Find;
namespace fs = std::filesystem;

std::string ProgramDir() { return fs::read_symlink("/proc/self/exe").parent_path().string() + "/"; }

// The simulators deliver and work on this test's data directory: drop-ins beside the units
// the Console writes.
void DeliveringDropIns(const std::string& dataDir) {
  for (auto [unit, program] : {std::pair{"VykSMS", "gatesvc"}, {"VykMMSC", "mediasvc"}}) {
    fs::path dir = std::string("/etc/systemd/system/") + unit + ".service.d";
    fs::create_directories(dir);
    std::ofstream(dir / "deliver.conf")
        << "[Service]\nEnvironment=\"VYKSMS_DATA_DIR=" << dataDir
        << "\"\nExecStart=\nExecStart=" << ProgramDir() << program << " --deliver\n";
  }
}

QString Text(QWidget* page, const char* name) { return Find<QLabel>(page, name)->text(); }

class FirstRun : public ::testing::Test {
 protected:
  void SetUp() override {
    test::RemoveServiceUnits();
    DeliveringDropIns(test::ProcessDataDir());
    service::ServiceSetup setup;
    setup.pollInterval = 100ms;
    service::SetServiceSetup(setup);
    app::ClearFlags();
  }
  void TearDown() override { test::RemoveServiceUnits(); }
  test::ScriptedInteraction port;
  ScopedUi scoped{port};
};

TEST_F(FirstRun, WizardToATestSmsSentThenATestMms) {
  test::TempDir record;
  modem::test::SimModem sim({"--sent-record", record / "sent.txt"});
  SetupWizard wizard(WizardPages(), QString());
  wizard.show();
  test::ProcessEvents();

  // Select Modem: the simulated modem, tested with the dialogue.
  ASSERT_EQ(wizard.currentPage()->objectName(), "selectModemStep");
  Find<QComboBox>(wizard.currentPage(), "modemCombo")
      ->setEditText(QString::fromStdString(sim.device()));
  wizard.next();
  ASSERT_EQ(wizard.currentPage()->objectName(), "modemSettingsStep")
      << ::testing::PrintToString(port.Texts());
  EXPECT_EQ(port.Texts().back(), "Modem successfully tested!");

  // Modem Settings, then Server Settings: Next installs and starts both services.
  wizard.next();
  ASSERT_EQ(wizard.currentPage()->objectName(), "serverSettingsStep")
      << ::testing::PrintToString(port.Texts());
  wizard.next();
  ASSERT_EQ(wizard.currentPage()->objectName(), "configurationCompleteStep")
      << ::testing::PrintToString(port.Texts());
  EXPECT_TRUE(test::WaitUntil(
      [] {
        return test::Shell("systemctl is-active VykSMS.service VykMMSC.service") ==
               "active\nactive";
      },
      20s));

  // Configuration Complete: Yes, on to the test message.
  Find<QRadioButton>(wizard.currentPage(), "yesRadio")->click();
  wizard.next();
  QWidget* page = wizard.currentPage();
  ASSERT_EQ(page->objectName(), "testMessageStep");
  QLineEdit* phone = Find<QLineEdit>(page, "phoneEdit");
  ASSERT_TRUE(test::WaitUntil([&] { return phone->isEnabled(); }, 5s))
      << "the gateway runs: the field is usable";
  phone->setText("+15551234567");
  QPushButton* sms = Find<QPushButton>(page, "sendSmsButton");
  ASSERT_TRUE(test::WaitUntil([&] { return sms->isEnabled(); }, 3s));
  sms->click();
  EXPECT_TRUE(
      test::WaitUntil([&] { return Text(page, "smsStatusText") == pages::kStatusWaiting; }, 3s))
      << Text(page, "smsStatusText").toStdString();
  EXPECT_TRUE(
      test::WaitUntil([&] { return Text(page, "smsStatusText") == pages::kStatusSent; }, 30s))
      << Text(page, "smsStatusText").toStdString() << " / "
      << Text(page, "smsDetailText").toStdString();
  std::string sent = test::ReadFile(record / "sent.txt");
  EXPECT_NE(sent.find("+15551234567"), std::string::npos) << sent;
  EXPECT_NE(sent.find("VykSMS Test Message"), std::string::npos) << sent;

  // The second run: a test MMS, taken from the queue and logged by the MMSC simulator.
  QPushButton* mms = Find<QPushButton>(page, "sendMmsButton");
  ASSERT_TRUE(test::WaitUntil([&] { return mms->isEnabled(); }, 5s));
  mms->click();
  EXPECT_TRUE(
      test::WaitUntil([&] { return Text(page, "mmsStatusText") == pages::kStatusSent; }, 30s))
      << Text(page, "mmsStatusText").toStdString() << " / "
      << Text(page, "mmsDetailText").toStdString();
  EXPECT_TRUE(wizard.button(QWizard::FinishButton)->isEnabled());
}

}  // namespace
}  // namespace vyk::ui
