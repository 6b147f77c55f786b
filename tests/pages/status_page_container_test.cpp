// The Status page against a real systemd (inside the test container, as root): "Run as a
// service" installs and starts the simulators, Stop stops them, clearing the box removes
// them; an apply while the gateway runs asks the restart question within about a second,
// but never while a long operation (a slow stand-in, a slow connection test) runs.
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/main_sheet_dialog.h"
#include "app/page_catalog_qt.h"
#include "companion/directories.h"
#include "config/paths.h"
#include "config/profile.h"
#include "interaction/long_operation_qt.h"
#include "modem/gprs_test.h"
#include "pages/status_page.h"
#include "service/services.h"
#include "sheet/change_protocol.h"
#include "support/container_support.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"
#include "support/ui_support.h"

namespace vyk::ui {
namespace {

using namespace std::chrono_literals;
using test::Find;

class StatusPageContainerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::RemoveServiceUnits();
    service::ServiceSetup setup;
    setup.pollInterval = 100ms;
    setup.restartPause = 200ms;
    service::SetServiceSetup(setup);
    app::ClearFlags();
  }
  void TearDown() override { test::RemoveServiceUnits(); }

  // Ticks the page until the state line reads `text`.
  bool StateBecomes(StatusPage& page, const QString& text) {
    return test::WaitUntil(
        [&] {
          page.Tick();
          return Find<QLabel>(&page, "serviceStateText")->text() == text;
        },
        20s);
  }

  test::ScriptedInteraction port;
  ScopedUi scoped{port};
};

TEST_F(StatusPageContainerTest, RunAsAServiceStartStopAndRemove) {
  StatusPage page;
  page.Initialise();
  EXPECT_EQ(Find<QLabel>(&page, "serviceStateText")->text(), "Service is NOT Installed");
  QCheckBox* box = Find<QCheckBox>(&page, "runAsServiceCheck");
  box->click();
  ASSERT_TRUE(StateBecomes(page, "Service is Active"));
  EXPECT_EQ(test::Shell("systemctl is-active VykSMS.service VykMMSC.service"), "active\nactive");
  EXPECT_TRUE(box->isChecked());
  EXPECT_TRUE(Find<QPushButton>(&page, "stopServiceButton")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>(&page, "startServiceButton")->isEnabled());

  Find<QPushButton>(&page, "stopServiceButton")->click();
  ASSERT_TRUE(StateBecomes(page, "Service is NOT Active"));
  EXPECT_TRUE(Find<QPushButton>(&page, "startServiceButton")->isEnabled());

  port.Script({Answer::Yes});
  box->click();
  ASSERT_TRUE(StateBecomes(page, "Service is NOT Installed"));
  EXPECT_FALSE(box->isChecked());
  EXPECT_EQ(test::Shell("systemctl show -P LoadState VykSMS.service"), "not-found");
  EXPECT_EQ(port.Texts(), std::vector<std::string>{"Are you sure?"});
}

TEST_F(StatusPageContainerTest, ApplyWhileTheGatewayRunsAsksToRestartWithinASecond) {
  ASSERT_TRUE(service::InstallServices(true));
  StatusPage page;
  page.Initialise();
  ASSERT_TRUE(StateBecomes(page, "Service is Active"));
  app::Flags().configChanged = true;
  ASSERT_TRUE(page.Apply());
  port.Script({Answer::No});
  // The page's own one-second timer asks.
  EXPECT_TRUE(test::WaitUntil([&] { return !port.messages.empty(); }, 1500ms));
  ASSERT_EQ(port.messages.size(), 1u);
  EXPECT_EQ(port.messages[0].text, std::string(app::kRestartQuestion));
  EXPECT_TRUE(port.messages[0].owned);
  EXPECT_TRUE(app::Flags().restartPending);  // declined: asked again when the Console closes
  test::ProcessEvents(1500);
  EXPECT_EQ(port.messages.size(), 1u);  // and not every second meanwhile
}

// Records, for every restart question, whether a long operation was running when it came
// and the APN that SMSGW.INI held at that moment; answers through the scripted port.
class QuestionWitness final : public test::ForwardingInteraction {
 public:
  QuestionWitness(test::ScriptedInteraction& inner, std::string section)
      : ForwardingInteraction(inner), section_(std::move(section)) {}
  Answer Show(const Message& m) override {
    if (m.text == app::kRestartQuestion) {
      duringOperation.push_back(LongOperationRunning());
      savedApn.push_back(config::ReadProfileString(config::GatewayIniPath(), section_, "APN"));
    }
    return ForwardingInteraction::Show(m);
  }
  std::vector<bool> duringOperation;
  std::vector<std::string> savedApn;

 private:
  std::string section_;
};

// The main sheet over the running services (the Status page made; the test makes others).
class LongOperationContainerTest : public StatusPageContainerTest {
 protected:
  void SetUp() override {
    StatusPageContainerTest::SetUp();
    // The simulators' ports stay off: the container shares the host's network.
    std::filesystem::create_directories(companion::ProgramDataDirectory());
    test::WriteFile(config::GatewayIniPath(),
                    "[SMSGW]\nWebPort=0\nSMPPPort=0\nModem1=usb-Held_Modem-if00\n\n"
                    "[Modem - usb-Held_Modem-if00]\nAPN=old.apn\nWAPGatewayIP=10.0.0.1\n"
                    "MMSURL=http://mms.example/\n");
    ASSERT_TRUE(service::InstallServices(true));
    ASSERT_TRUE(test::WaitUntil([] { return service::IsGatewayActive(); }, 20s));
    sheet = std::make_unique<MainSheet>(MainSheetPages(), QString());
    sheet->show();
  }
  // Makes the pages of these tabs, leaving the last one current.
  void Open(std::initializer_list<const char*> tabs) {
    for (const char* tab : tabs)
      for (int i = 0; i < sheet->Tabs()->count(); ++i)
        if (sheet->Tabs()->tabText(i) == tab) sheet->Tabs()->setCurrentIndex(i);
  }
  void TearDown() override {
    sheet.reset();
    modem::SetGprsTestExecutableForTests("");
    modem::SetGprsAdministratorTestForTests(nullptr);
    StatusPageContainerTest::TearDown();
  }
  std::unique_ptr<MainSheet> sheet;
  QuestionWitness witness{port, "Modem - usb-Held_Modem-if00"};
  ScopedUi witnessing{witness};
};

// Applied while the gateway runs, and a slow operation starts before any tick came: no page
// asks the restart question (nor restarts) inside it; the question comes once, after it.
TEST_F(LongOperationContainerTest, NoRestartQuestionWhileASlowOperationRuns) {
  // Every page that asks the question on its tick, as an apply of the Server page left them.
  Open({"Server", "Modem"});
  ASSERT_NE(sheet->Page("serverPage"), nullptr);
  ASSERT_NE(sheet->Page("modemPage"), nullptr);
  app::Flags().configApplied = true;
  app::Flags().restartPending = true;
  port.Script({Answer::Yes});
  const std::string pid = test::Shell("systemctl show -P MainPID VykSMS.service");
  RunLong([] { std::this_thread::sleep_for(2500ms); });
  EXPECT_TRUE(witness.duringOperation.empty()) << "asked inside the operation";
  EXPECT_EQ(test::Shell("systemctl show -P MainPID VykSMS.service"), pid) << "restarted inside it";
  ASSERT_TRUE(test::WaitUntil([&] { return !witness.duringOperation.empty(); }, 1500ms));
  EXPECT_EQ(witness.duringOperation, std::vector<bool>{false});
  // Yes restarted both services, under a long operation of its own: no second question.
  ASSERT_TRUE(test::WaitUntil(
      [&] {
        std::string now = test::Shell("systemctl show -P MainPID VykSMS.service");
        return now != pid && now != "0";
      },
      20s));
  test::ProcessEvents(2500);
  EXPECT_EQ(witness.duringOperation.size(), 1u);
  EXPECT_FALSE(app::Flags().restartPending);
}

// An edited APN whose connection test failed when the Modem page was left, then Apply from
// the Status tab: the test runs again inside the apply (a slow stand-in for the second
// instance this time). The question waits for the test and for the Modem page's write, and
// then comes once.
TEST_F(LongOperationContainerTest, RestartQuestionComesAfterTheConnectionTestAndTheWrite) {
  const std::string script = "/tmp/vyk-slow-gprs-instance.sh";
  const std::string runs = "/tmp/vyk-slow-gprs-instance.runs";
  ::unlink(runs.c_str());
  const std::string ini = config::ModemTestIniPath();
  test::WriteFile(script, "#!/bin/sh\necho run >> '" + runs +
                              "'\n"
                              "if [ \"$(wc -l < '" +
                              runs +
                              "')\" -eq 1 ]; then\n"
                              "  printf 'Result=Unable to connect to WAP Gateway\\n' >> '" +
                              ini +
                              "'; exit 0\nfi\n"
                              "sleep 2.5\nprintf 'Result=Connection Test OK!\\n' >> '" +
                              ini + "'\n");
  ::chmod(script.c_str(), 0755);
  modem::SetGprsTestExecutableForTests(script);
  modem::SetGprsAdministratorTestForTests([] { return true; });
  Open({"Modem"});
  ASSERT_NE(sheet->Page("modemPage"), nullptr);
  test::Find<QLineEdit>(sheet->Page("modemPage"), "apnEdit")->setText("new.apn");
  port.Script({Answer::Yes, Answer::Cancel});  // leaving: test it, and give up on the failure
  sheet->Tabs()->setCurrentIndex(0);
  port.Script({Answer::Yes, Answer::Yes});  // Apply: test before saving; then restart
  ASSERT_TRUE(sheet->ApplyNow());
  ASSERT_TRUE(test::WaitUntil([&] { return !witness.duringOperation.empty(); }, 1500ms));
  EXPECT_EQ(witness.duringOperation, std::vector<bool>{false});
  EXPECT_EQ(witness.savedApn, std::vector<std::string>{"new.apn"})
      << "asked before the settings were saved";
  test::ProcessEvents(2500);
  EXPECT_EQ(witness.duringOperation.size(), 1u);
  EXPECT_EQ(test::Shell("wc -l < " + runs), "2");
  EXPECT_FALSE(app::Flags().restartPending);
  ::unlink(script.c_str());
  ::unlink(runs.c_str());
}

}  // namespace
}  // namespace vyk::ui
