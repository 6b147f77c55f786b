// The service operations where no service manager can be reached (this machine's tests run
// without systemd): the rights-missing paths, their messages and the elevation offer, with
// a recording stand-in for pkexec.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>

#include "config/fileops.h"
#include "service/services.h"
#include "service/systemd_manager.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"

namespace vyk::service {
namespace {

// Checks the service operations on a machine where no service manager answers. Every query reports
// nothing installed or active, and each operation with elevated = true shows one rights box.
// Missing service programs are reported before any elevation is offered. An operation with
// elevated = false first asks the elevation question and, when it is accepted, runs the program
// named by elevationProgram, whose recorded arguments the tests compare. The fixture writes that
// program into a temporary directory and installs a ServiceSetup pointing units, data and
// elevation there. ScopedUi routes every box into the ScriptedInteraction, which records it and
// answers questions from its script.
constexpr const char* kQuestion =
    "Administrator rights are required for service installation or modification.\r\n\r\n"
    "If you continue, the system will ask you to confirm that you will allow this application to "
    "assume administrator rights to perform this task.\r\n\r\nDo you wish to continue?";
// The first sentence of kQuestion on its own; stop, start and restart show it when they cannot
// act, while install shows its own shorter text.
constexpr const char* kModify =
    "Administrator rights are required for service installation or modification.";

// Each test runs with a ServiceSetup aimed at the fixture's temporary directory; TearDown restores
// a default ServiceSetup so later suites see none of it.
class NoManager : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipped where a manager is connected, since the operations would then act for real and these
    // rights paths would not be taken.
    if (SystemdManager().Connected())
      GTEST_SKIP() << "a service manager answers here; the container tests cover this";
    // A stand-in for pkexec that records its arguments, one a line, and then sleeps for
    // as many seconds as the file "sleep" says.
    fakePkexec_ = test::WriteFile(
        dir / "fake-pkexec", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + dir.path() +
                                 "args'\nexec sleep \"$(cat '" + dir.path() +
                                 "sleep' 2>/dev/null || echo 0)\" </dev/null >/dev/null 2>&1\n");
    ::chmod(fakePkexec_.c_str(), 0755);
    // The script is made runnable with 0755 before the setup names it; while the file "sleep" is
    // absent, cat fails, the script sleeps 0 seconds and ends at once.
    ServiceSetup s;
    s.unitDirectory = dir.path();
    s.dataDirectory = dir / "data/";
    s.elevationProgram = fakePkexec_;
    s.elevationWait = std::chrono::milliseconds(3000);
    // polls and pollInterval are set small so no operation here spends long polling.
    s.polls = 2;
    s.pollInterval = std::chrono::milliseconds(10);
    SetServiceSetup(s);
  }
  void TearDown() override { SetServiceSetup(ServiceSetup{}); }

  test::TempDir dir;
  std::string fakePkexec_;
  test::ScriptedInteraction ui;
  // Declared after ui, so ui is built before the scope that holds it, and the scope is destroyed
  // first.
  ScopedUi scope{ui};
};

TEST_F(NoManager, QueriesSayNothingIsThere) {
  EXPECT_FALSE(IsGatewayInstalled());
  EXPECT_FALSE(IsMmscInstalled());
  EXPECT_FALSE(IsGatewayActive());
  EXPECT_FALSE(IsMmscActive());
  ServiceStates s = QueryServiceStates();
  EXPECT_FALSE(s.gatewayInstalled || s.gatewayActive || s.mmscInstalled || s.mmscActive);
}

TEST_F(NoManager, NonInteractiveOperationsShowTheirRightsMessage) {
  // Install's box has no icon and is not task-modal; the modification box has both.
  struct Case {
    const char* name;
    void (*run)();
    const char* text;
    Icon icon;
    bool taskModal;
  } cases[] = {
      {"install", [] { EXPECT_FALSE(InstallServices(true)); },
       "Administrator rights are required for service installation.", Icon::None, false},
      {"stop", [] { StopServices(true); }, kModify, Icon::Error, true},
      {"start", [] { StartServices(true); }, kModify, Icon::Error, true},
      {"restart", [] { RestartServices(true); }, kModify, Icon::Error, true},
  };
  for (const Case& c : cases) {
    ui.messages.clear();
    c.run();
    ASSERT_EQ(ui.messages.size(), 1u) << c.name;
    EXPECT_EQ(ui.messages[0].text, c.text) << c.name;
    EXPECT_EQ(ui.messages[0].icon, c.icon) << c.name;
    EXPECT_EQ(ui.messages[0].taskModal, c.taskModal) << c.name;
    EXPECT_EQ(ui.messages[0].buttons, Buttons::Ok) << c.name;
    EXPECT_EQ(ui.messages[0].title, kProductTitle);
    EXPECT_FALSE(ui.messages[0].owned) << c.name;
    EXPECT_TRUE(ui.messages[0].foreground) << c.name;
  }
  // The script writes "args" whenever it runs, so the file's absence proves none of the four
  // operations called it.
  EXPECT_FALSE(config::FileExists(dir / "args")) << "no elevation with elevated = true";
  EXPECT_FALSE(config::FileExists(dir / "VykSMS.service"));
}

// The services are installed apart from the Console: without their programs there is
// nothing to install, which one box says before any elevation is offered (a question would
// fail the test) or unit written.
TEST_F(NoManager, MissingServiceProgramsAreSaidInOneBoxBeforeAnythingElse) {
  const std::string programs = dir / "programs/";
  ASSERT_TRUE(config::CreateSharedDirectory(programs));
  const struct {
    const char* present;      // made executable
    const char* notRunnable;  // made without the execute right
    const char* missing;
  } cases[] = {
      {nullptr, nullptr, "gatesvc and mediasvc are"},
      {"gatesvc", nullptr, "mediasvc is"},
      {"mediasvc", nullptr, "gatesvc is"},
      {"gatesvc", "mediasvc", "mediasvc is"},
  };
  for (const auto& c : cases) {
    // Both programs are removed before each case so files from the previous case do not carry
    // over.
    for (const char* p : {"gatesvc", "mediasvc"}) ::unlink((programs + p).c_str());
    if (c.present) ::chmod(test::WriteFile(programs + c.present, "#!/bin/sh\n").c_str(), 0755);
    // A program without the execute right counts as missing: the last case, with mediasvc at 0644,
    // expects the same text as when mediasvc is absent.
    if (c.notRunnable)
      ::chmod(test::WriteFile(programs + c.notRunnable, "#!/bin/sh\n").c_str(), 0644);
    ServiceSetup s = CurrentServiceSetup();
    s.programDirectory = programs;
    SetServiceSetup(s);
    for (bool elevated : {false, true}) {
      ui.messages.clear();
      EXPECT_FALSE(InstallServices(elevated));
      ASSERT_EQ(ui.messages.size(), 1u) << c.missing;
      // For the case with only gatesvc present the text reads "... in <programs> and mediasvc is
      // not there.", the same for both values of elevated.
      EXPECT_EQ(
          ui.messages[0].text,
          "The gateway services are not installed: the Console looks for gatesvc and mediasvc in " +
              programs + " and " + c.missing +
              " not there.\r\n\r\nInstall the gateway services in that directory, then try again.");
      EXPECT_EQ(ui.messages[0].icon, Icon::Error);
      EXPECT_FALSE(ui.messages[0].owned);
    }
  }
  EXPECT_FALSE(config::FileExists(dir / "args")) << "no elevation offered";
  EXPECT_FALSE(config::FileExists(dir / "VykSMS.service"));
  EXPECT_FALSE(config::FileExists(dir / "VykMMSC.service"));
}

TEST_F(NoManager, RemoveWithoutGatewayReturnsOneAtOnce) {
  // Even unelevated, removal with no gateway installed returns true and shows no box at all, not
  // even the elevation question.
  EXPECT_TRUE(RemoveServices(false));
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(NoManager, DeclinedElevationShowsTheMessage) {
  // No and Cancel both decline: each shows the question and then the operation's own rights text,
  // and the script never runs.
  ui.Script({Answer::No});
  EXPECT_FALSE(InstallServices(false));
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[0].text, kQuestion);
  EXPECT_EQ(ui.messages[0].buttons, Buttons::YesNoCancel);
  EXPECT_EQ(ui.messages[0].icon, Icon::None);
  EXPECT_FALSE(ui.messages[0].owned);
  EXPECT_TRUE(ui.messages[0].taskModal);
  EXPECT_TRUE(ui.messages[0].foreground);
  EXPECT_EQ(ui.messages[1].text, "Administrator rights are required for service installation.");
  ui.messages.clear();
  ui.Script({Answer::Cancel});
  StopServices(false);
  EXPECT_EQ(ui.Texts(), (std::vector<std::string>{kQuestion, kModify}));
  EXPECT_FALSE(config::FileExists(dir / "args"));
}

TEST_F(NoManager, AcceptedElevationRunsTheConsoleWithTheOneSwitch) {
  struct Case {
    const char* sw;
    void (*run)();
  } cases[] = {
      {"/INSTALLSERVICE", [] { EXPECT_FALSE(InstallServices(false)); }},  // still not installed
      {"/STOPSERVICE", [] { StopServices(false); }},
      {"/STARTSERVICE", [] { StartServices(false); }},
      {"/RESTARTSERVICE", [] { RestartServices(false); }},
  };
  for (const Case& c : cases) {
    ui.messages.clear();
    ::unlink((dir / "args").c_str());
    ui.Script({Answer::Yes});
    c.run();
    // Accepting shows nothing after the question; install still returns false because no manager
    // answers here.
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{kQuestion}) << c.sw;
    // The copy is told the data directory (pkexec clears the environment) and to relay
    // its boxes; the switch comes last.
    EXPECT_EQ(test::ReadFile(dir / "args"), OwnExecutable() + "\n--data-dir\n" + dir.path() +
                                                "data/\n--relay-messages\n" + c.sw + "\n");
  }
}

TEST_F(NoManager, ElevatedCopyIsWaitedForOnlyUpToTheBound) {
  // With "sleep" at 5 the script runs five seconds, far beyond the 300 ms wait set next.
  test::WriteFile(dir / "sleep", "5");
  ServiceSetup s = CurrentServiceSetup();
  s.elevationWait = std::chrono::milliseconds(300);
  SetServiceSetup(s);
  ui.Script({Answer::Yes});
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(OfferElevation(false, "/STOPSERVICE"));
  auto waited = std::chrono::steady_clock::now() - t0;
  // OfferElevation returns true once its wait bound passes while the script still runs; the 3000
  // ms ceiling shows it did not wait for the script to end.
  EXPECT_GE(waited, std::chrono::milliseconds(300));
  EXPECT_LT(waited, std::chrono::milliseconds(3000));
  EXPECT_FALSE(OfferElevation(true, "/STOPSERVICE")) << "never offered when elevated";
}

}  // namespace
}  // namespace vyk::service
