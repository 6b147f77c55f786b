// The interactive start-up steps with windows that only record what they were asked to do
// (the services are not installed here: no service manager answers).
#include "app/interactive.h"

#include <gtest/gtest.h>

#include "app/startup.h"
#include "config/paths.h"
#include "config/profile.h"
#include "sheet/change_protocol.h"
#include "support/process_data_dir.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"

namespace vyk::app {
namespace {

const bool kDataDirSet = !test::ProcessDataDir().empty();

// Windows that only count each request and show nothing; RunInteractive is driven through these
// overrides.
struct RecordedWindows : ConsoleWindows {
  int RunWizard() override {
    ++wizards;
    return wizardResult;
  }
  void RunMainSheet() override {
    ++sheets;
    // Flags() is copied at the moment the sheet would open, so a test can check what the sheet
    // started with; the all-true default makes the "cleared" check fail if the sheet never ran.
    flagsAtSheet = Flags();
  }
  void RunLong(const std::function<void()>& operation) override {
    ++longOperations;
    // The operation runs at once on the caller's thread, so its effects are already visible when
    // RunInteractive returns.
    operation();
  }
  // 1 is a completed wizard; a test sets 0 to act as Cancel.
  int wizardResult = 1;
  int wizards = 0;
  int sheets = 0;
  int longOperations = 0;
  ChangeFlags flagsAtSheet{true, true, true};
};

class Interactive : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test needs the per-process data directory; without it the tests stop here, before any
    // configuration file is written.
    ASSERT_TRUE(kDataDirSet);
    PrepareConfiguration();
    // Each test starts from three empty files: no Modem1 entry, and no Debug keys for the first
    // test to find already set.
    for (const std::string& f :
         {config::GatewayIniPath(), config::MmscIniPath(), config::MmsWapIniPath()})
      test::WriteFile(f, "");
  }
  void SetModem(const char* modem) {
    config::WriteProfileString(config::GatewayIniPath(), "SMSGW", "Modem1", modem);
  }
  test::ScriptedInteraction port;
  ScopedUi scoped{port};
  RecordedWindows windows;
};

TEST_F(Interactive, NoModemRunsTheWizardWithDebugLogsOnAndCancelEndsTheProgram) {
  // A wizard result of 0 ends the program, and RunInteractive still returns 0.
  windows.wizardResult = 0;
  EXPECT_EQ(RunInteractive({}, windows), 0);
  EXPECT_EQ(windows.wizards, 1);
  EXPECT_EQ(windows.sheets, 0);
  EXPECT_TRUE(port.messages.empty());  // no closing questions
  EXPECT_EQ(config::ReadProfileString(config::GatewayIniPath(), "SMSGW", "Debug"), "Yes");
  EXPECT_EQ(config::ReadProfileString(config::MmscIniPath(), "MMSC", "Debug"), "Yes");
  EXPECT_EQ(config::ReadProfileString(config::MmsWapIniPath(), "MMSWAP", "Debug"), "Yes");
  EXPECT_EQ(windows.longOperations, 0);  // nothing was running to stop
}

TEST_F(Interactive, WizardSwitchRunsItDespiteAModem) {
  SetModem("/dev/ttyUSB0");
  EXPECT_FALSE(WizardWanted({}));
  EXPECT_TRUE(WizardWanted({"/wizard"}));
  EXPECT_TRUE(WizardWanted({"-WIZARD"}));
}

TEST_F(Interactive, SheetRunsWithClearedFlagsThenActivationIsOffered) {
  SetModem("/dev/ttyUSB0");
  // All three flags are set first, so the check on flagsAtSheet shows that RunInteractive cleared
  // them.
  Flags() = {true, true, true};
  // The single scripted answer declines the activation question, so no long operation should
  // follow.
  port.Script({Answer::No});
  EXPECT_EQ(RunInteractive({}, windows), 0);
  EXPECT_EQ(windows.wizards, 0);
  EXPECT_EQ(windows.sheets, 1);
  EXPECT_FALSE(windows.flagsAtSheet.configChanged || windows.flagsAtSheet.configApplied ||
               windows.flagsAtSheet.restartPending);
  ASSERT_EQ(port.Texts(), std::vector<std::string>{std::string(kActivateQuestion)});
  EXPECT_FALSE(port.messages[0].foreground);
  EXPECT_EQ(port.messages[0].icon, Icon::Question);
  EXPECT_EQ(windows.longOperations, 0);  // declined
}

TEST_F(Interactive, NoActivationQuestionWithoutAModem) {
  // The wizard completes, but RecordedWindows writes no modem, so the sheet opens with nothing to
  // offer activating.
  windows.wizardResult = 1;
  EXPECT_EQ(RunInteractive({}, windows), 0);
  EXPECT_EQ(windows.sheets, 1);
  EXPECT_TRUE(port.messages.empty());
}

}  // namespace
}  // namespace vyk::app
