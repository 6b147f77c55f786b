// The Status page against a real data directory: queue files, counter files, the services'
// state as the service manager reports it (no systemd here: not installed).
#include "pages/status_page.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QThread>

#include <filesystem>

#include "config/paths.h"
#include "config/profile.h"
#include "interaction/interaction_qt.h"
#include "interaction/long_operation_qt.h"
#include "monitor/counters.h"
#include "sheet/change_protocol.h"
#include "support/process_data_dir.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"
#include "support/ui_support.h"

namespace vyk::ui {
namespace {

using test::Find;
namespace fs = std::filesystem;

bool Red(QLabel* label) {
  return label->palette().color(QPalette::WindowText) == QColor(255, 0, 0);
}

class StatusPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test::ProcessDataDir();
    fs::remove_all(dir + "Q");
    fs::remove_all(dir + "VASPQ");
    fs::remove_all(dir + "STATS");
    fs::create_directories(dir + "Q/COM1-");
    fs::create_directories(dir + "VASPQ");
    config::SetConfigPaths(dir + "SMSGW.INI", dir + "MMSC.INI");
    config::WriteProfileString(config::GatewayIniPath(), "SMSGW", "AlertEMailQueueSize",
                               std::nullopt);
    app::ClearFlags();
  }
  void Touch(const std::string& name) { test::WriteFile(dir + name, "x"); }

  std::string dir;
  test::ScriptedInteraction port;
  ScopedUi scoped{port};
};

TEST_F(StatusPageTest, ShowsQueuesCountersAndServicesNotInstalled) {
  Touch("Q/A.REQ");
  Touch("Q/b.req");
  Touch("Q/COM1-/C.REQ");
  Touch("Q/notes.txt");
  Touch("VASPQ/m1.MMS");
  Touch("VASPQ/m1.INI");
  Touch("VASPQ/m2.MMS");  // no control file: not counted
  monitor::CivilDate today = monitor::LocalToday();
  std::string counters(monitor::kCounterFileBytes, '\0');
  counters[static_cast<std::size_t>(monitor::DayIndex(today)) * 4] = 7;
  fs::create_directories(dir + "STATS");
  test::WriteFile(monitor::CounterPath("SMSSENT", today.year, dir), counters);

  StatusPage page;
  page.Initialise();
  EXPECT_EQ(Find<QLabel>(&page, "smsQueueCount")->text(), "3");
  EXPECT_EQ(Find<QLabel>(&page, "mmsQueueCount")->text(), "1");
  EXPECT_EQ(Find<QLabel>(&page, "smsSentTodayCount")->text(), "7");
  EXPECT_EQ(Find<QLabel>(&page, "smsSentLast30Count")->text(), "7");
  EXPECT_EQ(Find<QLabel>(&page, "smsReceivedTodayCount")->text(), "");  // a zero shows nothing
  QLabel* state = Find<QLabel>(&page, "serviceStateText");
  QLabel* summary = Find<QLabel>(&page, "summaryText");
  EXPECT_EQ(state->text(), "Service is NOT Installed");
  EXPECT_EQ(summary->text(), "Service is NOT active");
  EXPECT_TRUE(Red(state));
  EXPECT_TRUE(Red(summary));
  // The red is said in words too, where a screen reader reads it.
  EXPECT_EQ(state->accessibleDescription(), "Service state (alert)");
  EXPECT_EQ(summary->accessibleDescription(), "Connection summary (alert)");
  EXPECT_EQ(Find<QLabel>(&page, "smsQueueCount")->accessibleDescription(),
            "Outbound SMS Queue count");
  EXPECT_EQ(Find<QLabel>(&page, "smsQueueLabel")->buddy(), Find<QLabel>(&page, "smsQueueCount"));
  EXPECT_FALSE(Find<QCheckBox>(&page, "runAsServiceCheck")->isChecked());
  EXPECT_FALSE(Find<QPushButton>(&page, "startServiceButton")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>(&page, "stopServiceButton")->isEnabled());
  EXPECT_FALSE(Red(Find<QLabel>(&page, "smsQueueLabel")));
  EXPECT_TRUE(port.messages.empty());
}

TEST_F(StatusPageTest, QueueTurnsRedOnlyAboveTheAlertSize) {
  for (int i = 0; i < 3; ++i) Touch("Q/" + std::to_string(i) + ".REQ");
  struct Case {
    const char* alertSize;
    bool red;
  };
  for (Case c : {Case{"2", true}, Case{"3", false}, Case{"0", false}, Case{"", false}}) {
    if (*c.alertSize)
      config::WriteProfileString(config::GatewayIniPath(), "SMSGW", "AlertEMailQueueSize",
                                 c.alertSize);
    StatusPage page;
    page.Initialise();
    EXPECT_EQ(Red(Find<QLabel>(&page, "smsQueueLabel")), c.red)
        << "AlertEMailQueueSize=" << c.alertSize;
    EXPECT_EQ(Red(Find<QLabel>(&page, "smsQueueCount")), c.red)
        << "AlertEMailQueueSize=" << c.alertSize;
    EXPECT_EQ(Find<QLabel>(&page, "smsQueueCount")->accessibleDescription().endsWith(" (alert)"),
              c.red);
    EXPECT_FALSE(Red(Find<QLabel>(&page, "mmsQueueLabel")));
  }
}

TEST_F(StatusPageTest, QueuesAreCountedAtMostEveryTenSeconds) {
  StatusPage page;
  page.Initialise();
  EXPECT_EQ(Find<QLabel>(&page, "smsQueueCount")->text(), "Empty");
  Touch("Q/new.REQ");
  page.Tick();
  EXPECT_EQ(Find<QLabel>(&page, "smsQueueCount")->text(), "Empty");
}

TEST_F(StatusPageTest, RemovingAskedAndDeclinedKeepsTheBoxAsTheServicesAre) {
  StatusPage page;
  page.Initialise();
  QCheckBox* box = Find<QCheckBox>(&page, "runAsServiceCheck");
  box->setChecked(true);  // as if the services were installed
  port.Script({Answer::No});
  box->click();  // the user clears it
  ASSERT_EQ(port.messages.size(), 1u);
  EXPECT_EQ(port.messages[0].text, "Are you sure?");
  EXPECT_EQ(port.messages[0].title, "Remove Service");
  EXPECT_EQ(port.messages[0].defaultButton, 2);
  EXPECT_EQ(port.messages[0].buttons, Buttons::YesNoCancel);
  // The tick after the click shows the real state again.
  EXPECT_FALSE(box->isChecked());
}

// A long operation holds the page as if it ran on the window thread: the one-second tick does
// nothing meanwhile (the counters stay as shown, the applied flags stay for the page that
// applies after the operation) and catches up as soon as the operation has ended.
TEST_F(StatusPageTest, TickWaitsForALongOperationAndCatchesUpAtItsEnd) {
  StatusPage page;
  page.Initialise();
  QLabel* sent = Find<QLabel>(&page, "smsSentTodayCount");
  ASSERT_EQ(sent->text(), "");
  app::Flags().configChanged = true;
  app::Flags().configApplied = true;
  app::Flags().restartPending = true;
  QString shownDuring = "(unread)";
  bool flagsKept = false;
  // The slow stand-in: the counters change at its start, and it lasts through two ticks.
  RunLong([&] {
    monitor::CivilDate today = monitor::LocalToday();
    std::string counters(monitor::kCounterFileBytes, '\0');
    counters[static_cast<std::size_t>(monitor::DayIndex(today)) * 4] = 7;
    fs::create_directories(dir + "STATS");
    test::WriteFile(monitor::CounterPath("SMSSENT", today.year, dir), counters);
    QThread::msleep(2300);
    OnGuiThread([&] {
      shownDuring = sent->text();
      flagsKept = app::Flags().configApplied && app::Flags().configChanged;
    });
  });
  EXPECT_EQ(shownDuring, "");
  EXPECT_TRUE(flagsKept);
  EXPECT_TRUE(app::Flags().configApplied) << "no tick has run yet";
  QCoreApplication::processEvents();  // the tick that catches up, queued at the end
  EXPECT_EQ(sent->text(), "7");
  EXPECT_FALSE(app::Flags().configApplied);
  EXPECT_FALSE(app::Flags().configChanged);
  EXPECT_TRUE(app::Flags().restartPending) << "no service runs here: nothing restarted";
  EXPECT_TRUE(port.messages.empty());
}

}  // namespace
}  // namespace vyk::ui
