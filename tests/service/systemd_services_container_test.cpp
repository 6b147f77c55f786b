// The service operations against a real systemd (run inside the test container as root):
// units pointing at the gatesvc / mediasvc simulators beside this test program.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include "config/fileops.h"
#include "service/services.h"
#include "service/status_block.h"
#include "service/systemd_manager.h"
#include "service/unit_file.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"

namespace vyk::service {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Drives the service operations against a running systemd as root and checks the results through
// systemctl, the unit directory, /proc and the status blocks. Shell runs a command through popen
// and returns its output, Show reads one unit property, and WaitUntil polls a condition every 50
// ms up to a limit. Clean runs in SetUp and again in TearDown: it kills, stops and disables both
// units and deletes their files and drop-in directories, so each test starts from nothing. The
// fixture also writes an SMSGW.INI with both ports at 0 and a ServiceSetup with short pauses. Some
// tests run the built Console binary or a user manager for root.
constexpr const char* kUnitDir = "/etc/systemd/system/";
constexpr const char* kModify =
    "Administrator rights are required for service installation or modification.";

// Runs cmd through popen and reads only standard output, so commands add their own redirections;
// status gets the exit code, or -1 after a signal, and is left untouched when popen fails, which
// gives an empty string.
std::string Shell(const std::string& cmd, int* status = nullptr) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int st = ::pclose(p);
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string Show(const char* unit, const char* property) {
  // -P prints only the property's value, so Show(kGatewayUnit, "ActiveState") gives for example
  // inactive.
  return Shell(std::string("systemctl show -P ") + property + " " + unit);
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 15s) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is checked before the deadline, so one that is already true returns at once;
  // otherwise it is retried every 50 ms until the limit, 15 s by default.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

bool ProcessRuns(const std::string& name) {
  for (const auto& e : fs::directory_iterator("/proc")) {
    // comm holds a process's name followed by a newline.
    std::string comm = test::ReadFile(e.path().string() + "/comm");
    if (comm == name + "\n") return true;
  }
  return false;
}

// The directory of the running test binary, with a trailing slash; the simulators and
// vyksms-console are taken from there.
std::string ProgramDir() { return fs::read_symlink("/proc/self/exe").parent_path().string() + "/"; }

// Removes whatever an earlier test left: units, drop-ins, links; runs before each test.
void Clean() {
  // SIGKILL comes first, so a service started with --ignore-stop cannot hold up the stop that
  // follows.
  Shell("systemctl kill --signal=KILL VykSMS.service VykMMSC.service 2>/dev/null");
  Shell("systemctl stop VykSMS.service VykMMSC.service 2>/dev/null");
  Shell("systemctl disable VykSMS.service VykMMSC.service 2>/dev/null");
  for (const char* u : {kGatewayUnit, kMmscUnit}) {
    fs::remove(std::string(kUnitDir) + u);
    // Missing paths are not an error for fs::remove and remove_all, so Clean works from any state.
    fs::remove_all(std::string(kUnitDir) + u + ".d");
  }
  // daemon-reload makes the manager forget the deleted units, and reset-failed clears failed
  // states that would otherwise carry into the next test.
  Shell("systemctl daemon-reload; systemctl reset-failed 2>/dev/null");
}

void DropIn(const char* unit, const std::string& text) {
  std::string dir = std::string(kUnitDir) + unit + ".d";
  fs::create_directories(dir);
  test::WriteFile(dir + "/test.conf", text);
  // Without daemon-reload the manager would not see the new drop-in.
  Shell("systemctl daemon-reload");
}

bool GatewayBlockExists() {
  service::StatusBlock b;
  // Whether the block exists is found by opening it and closing it again at once.
  bool open = service::OpenStatusBlock(service::Block::Gateway, b);
  service::CloseStatusBlock(b);
  return open;
}

class Systemd : public ::testing::Test {
 protected:
  void SetUp() override {
    // /run/systemd/system exists only while systemd runs as the system manager.
    ASSERT_TRUE(config::FileExists("/run/systemd/system"))
        << "needs a running systemd: run inside the test container (scripts/test-container)";
    ASSERT_EQ(::geteuid(), 0u);
    Clean();
    // The simulator's ports are switched off: the container shares the host's network.
    fs::create_directories("/var/lib/vyksms");
    test::WriteFile("/var/lib/vyksms/SMSGW.INI", "[SMSGW]\nWebPort=0\nSMPPPort=0\n");
    ServiceSetup s;
    // Short polling and restart pauses keep the tests quick.
    s.pollInterval = 100ms;
    s.restartPause = 100ms;
    s.startJobWait = 10s;
    SetServiceSetup(s);
  }
  void TearDown() override {
    Clean();
    SetServiceSetup(ServiceSetup{});
  }
  // Static and without arguments so it can be passed straight to WaitUntil.
  static bool BothActive() { return IsGatewayActive() && IsMmscActive(); }

  test::ScriptedInteraction ui;
  ScopedUi scope{ui};
};

TEST_F(Systemd, InstallWritesEnablesStartsAndReinstallReconfigures) {
  EXPECT_FALSE(IsGatewayInstalled());
  ASSERT_TRUE(InstallServices(true));
  EXPECT_TRUE(ui.messages.empty()) << ui.Texts()[0];
  // The units are compared with ServiceUnitText for the programs beside this test, so any change
  // to the unit text shows here.
  EXPECT_EQ(test::ReadFile(std::string(kUnitDir) + kGatewayUnit),
            ServiceUnitText(kGatewayDisplayName, ProgramDir() + "gatesvc"));
  EXPECT_EQ(test::ReadFile(std::string(kUnitDir) + kMmscUnit),
            ServiceUnitText(kMmscDisplayName, ProgramDir() + "mediasvc"));
  ASSERT_TRUE(WaitUntil(BothActive));
  EXPECT_TRUE(IsGatewayInstalled() && IsMmscInstalled());
  EXPECT_EQ(Show(kGatewayUnit, "UnitFileState"), "enabled");
  EXPECT_EQ(Show(kMmscUnit, "UnitFileState"), "enabled");
  EXPECT_EQ(Show(kGatewayUnit, "Description"), kGatewayDisplayName);
  service::StatusBlock block;
  // The gateway creates its status block only after it has started, so the block is waited for
  // rather than checked once.
  ASSERT_TRUE(WaitUntil([&] { return service::OpenStatusBlock(service::Block::Gateway, block); }));
  service::CloseStatusBlock(block);

  // Re-install over running services: the unit is re-written, nothing is restarted.
  std::string pid = Show(kGatewayUnit, "MainPID");
  // The unit is overwritten with another description and command while the old process still runs.
  test::WriteFile(std::string(kUnitDir) + kGatewayUnit,
                  "[Unit]\nDescription=changed\n[Service]\nExecStart=/bin/sleep 1000\n");
  ASSERT_TRUE(InstallServices(true));
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(Show(kGatewayUnit, "Description"), kGatewayDisplayName);
  EXPECT_EQ(Show(kGatewayUnit, "ExecStart").find("/bin/sleep"), std::string::npos);
  // The same MainPID: the reinstall rewrote and reloaded the unit but did not restart the service.
  EXPECT_EQ(Show(kGatewayUnit, "MainPID"), pid);
  EXPECT_TRUE(BothActive());
}

TEST_F(Systemd, StopByControlAndByStopByte) {
  ASSERT_TRUE(InstallServices(true));
  ASSERT_TRUE(WaitUntil(BothActive));
  StopServices(true);
  // Checked at once, with no wait: StopServices has already returned with both services inactive.
  EXPECT_FALSE(IsGatewayActive());
  EXPECT_FALSE(IsMmscActive());
  EXPECT_TRUE(ui.messages.empty());

  StartServices(true);
  EXPECT_TRUE(IsGatewayActive()) << "start waits for the gateway";
  EXPECT_TRUE(ui.messages.empty());
  // The stop byte alone ends the gateway service.
  ASSERT_TRUE(WaitUntil(GatewayBlockExists));
  // Only byte 0 of the gateway's block is set and no systemctl call is made, yet the unit becomes
  // inactive while the MMSC keeps running.
  service::RequestGatewayStop();
  EXPECT_TRUE(WaitUntil([] { return !IsGatewayActive(); }));
  EXPECT_EQ(Show(kGatewayUnit, "ActiveState"), "inactive");
  EXPECT_TRUE(IsMmscActive());
}

TEST_F(Systemd, RestartGivesNewProcessesUnderTheWaitCursor) {
  ASSERT_TRUE(InstallServices(true));
  ASSERT_TRUE(WaitUntil(BothActive));
  std::string gw = Show(kGatewayUnit, "MainPID"), mm = Show(kMmscUnit, "MainPID");
  RestartServices(true);
  EXPECT_TRUE(ui.messages.empty());
  // One wait cursor is shown for the whole restart and released again, leaving the depth at 0.
  EXPECT_EQ(ui.waitCursorCount, 1);
  EXPECT_EQ(ui.waitDepth, 0);
  ASSERT_TRUE(WaitUntil(BothActive));
  EXPECT_NE(Show(kGatewayUnit, "MainPID"), gw);
  EXPECT_NE(Show(kMmscUnit, "MainPID"), mm);
}

TEST_F(Systemd, StartOfRunningServicesIsQuietAFailingStartShowsItsCode) {
  ASSERT_TRUE(InstallServices(true));
  ASSERT_TRUE(WaitUntil(BothActive));
  StartServices(true);
  EXPECT_TRUE(ui.messages.empty());

  StopServices(true);
  // The drop-in makes the MMSC's start fail with status 3; the gateway still starts, and the box
  // shows that status.
  DropIn(kMmscUnit, "[Service]\nExecStartPre=/bin/sh -c 'exit 3'\n");
  StartServices(true);
  EXPECT_TRUE(IsGatewayActive());
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Error 3 starting service");  // the failing command's status
  EXPECT_EQ(ui.messages[0].icon, Icon::Error);
  // Unlike the rights boxes, the start error box is neither foreground nor task-modal.
  EXPECT_FALSE(ui.messages[0].foreground);
  EXPECT_FALSE(ui.messages[0].taskModal);
  // A start the manager refuses before anything runs: its error number (ENOENT, the
  // required unit does not exist).
  StopServices(true);
  DropIn(kMmscUnit,
         "[Unit]\nRequires=no-such-unit-here.service\nAfter=no-such-unit-here.service\n");
  ui.messages.clear();
  StartServices(true);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Error 2 starting service");
}

TEST_F(Systemd, RemoveStopsDisablesAndDeletes) {
  ASSERT_TRUE(InstallServices(true));
  ASSERT_TRUE(WaitUntil(BothActive));
  // Removal is checked in every place: the manager no longer knows the unit, the unit file and the
  // wants link are gone, no process runs, and the gateway block is gone.
  EXPECT_TRUE(RemoveServices(true));
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_FALSE(IsGatewayInstalled());
  EXPECT_FALSE(IsMmscInstalled());
  EXPECT_EQ(Show(kGatewayUnit, "LoadState"), "not-found");
  EXPECT_FALSE(config::FileExists(std::string(kUnitDir) + kGatewayUnit));
  EXPECT_FALSE(config::FileExists(std::string(kUnitDir) + "multi-user.target.wants/" + kMmscUnit));
  EXPECT_FALSE(ProcessRuns("gatesvc"));
  EXPECT_FALSE(ProcessRuns("mediasvc"));
  service::StatusBlock b;
  EXPECT_FALSE(service::OpenStatusBlock(service::Block::Gateway, b));
}

TEST_F(Systemd, RemoveWithoutGatewayReturnsOneAtOnceAndKeepsTheMmsc) {
  ASSERT_TRUE(InstallServices(true));
  // Only the gateway is removed by hand, leaving the MMSC installed and running.
  Shell("systemctl stop VykSMS.service; systemctl disable VykSMS.service");
  fs::remove(std::string(kUnitDir) + kGatewayUnit);
  Shell("systemctl daemon-reload");
  ASSERT_FALSE(IsGatewayInstalled());
  auto t0 = std::chrono::steady_clock::now();
  // Unelevated and with nothing scripted, yet no question or box appears: with the gateway absent,
  // removal ends within a second and leaves the MMSC alone.
  EXPECT_TRUE(RemoveServices(false));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(IsMmscInstalled());
  EXPECT_TRUE(IsMmscActive());
}

TEST_F(Systemd, MissingServicesTakeTheRightsMissingPath) {
  struct Case {
    const char* name;
    void (*run)();
  } cases[] = {{"stop", [] { StopServices(true); }},
               {"start", [] { StartServices(true); }},
               {"restart", [] { RestartServices(true); }}};
  for (const Case& c : cases) {
    ui.messages.clear();
    c.run();
    // Right after Clean no unit exists, so each elevated operation shows only the modification
    // rights text.
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{kModify}) << c.name;
  }
  ui.messages.clear();
  ui.Script({Answer::No});
  // Unelevated, the question comes first, and No leads to the same rights text.
  StartServices(false);
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[0].buttons, Buttons::YesNoCancel);
  EXPECT_EQ(ui.messages[1].text, kModify);
  // Only the MMSC missing: the gateway is still started, then the rights path follows.
  ASSERT_TRUE(InstallServices(true));
  Shell("systemctl stop VykSMS.service VykMMSC.service");
  fs::remove(std::string(kUnitDir) + kMmscUnit);
  Shell("systemctl daemon-reload");
  ui.messages.clear();
  StartServices(true);
  EXPECT_TRUE(IsGatewayActive());
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{kModify});
  // Remove deletes the gateway, then finds no MMSC: its own message (no icon), and the
  // result reached so far.
  ui.messages.clear();
  EXPECT_TRUE(RemoveServices(true));
  EXPECT_FALSE(IsGatewayInstalled());
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Administrator rights are required for service modification.");
  EXPECT_EQ(ui.messages[0].icon, Icon::None);
  EXPECT_TRUE(ui.messages[0].foreground);
}

TEST_F(Systemd, UnitThatCannotBeWrittenEndsTheInstall) {
  ServiceSetup s = CurrentServiceSetup();
  // A unit directory that does not exist makes writing the gateway unit fail.
  s.unitDirectory = "/nonexistent-unit-directory/";
  SetServiceSetup(s);
  EXPECT_FALSE(InstallServices(true));
  ASSERT_EQ(ui.messages.size(), 1u) << "the MMSC is not tried after the gateway failed";
  // The box joins the failure code and the installation rights text with CR LF.
  EXPECT_EQ(
      ui.messages[0].text,
      "CreateService Failed, 2\r\nAdministrator rights are required for service installation.");
  EXPECT_EQ(ui.messages[0].icon, Icon::None);
  EXPECT_TRUE(ui.messages[0].foreground);
  EXPECT_FALSE(IsGatewayInstalled() || IsMmscInstalled());
}

TEST_F(Systemd, PollsEndAfterTheirBoundWhenTheServiceIgnoresStop) {
  ASSERT_TRUE(InstallServices(true));
  // The empty ExecStart= clears the unit's command so the next line replaces it instead of adding
  // a second one; QuoteExecArgument quotes the path.
  DropIn(kGatewayUnit, "[Service]\nExecStart=\nExecStart=" +
                           QuoteExecArgument(ProgramDir() + "gatesvc") + " --ignore-stop\n");
  Shell("systemctl restart VykSMS.service");
  ASSERT_TRUE(WaitUntil(BothActive));
  // Its status block shows that it has set SIGTERM aside (a signal before that would end it).
  ASSERT_TRUE(WaitUntil(GatewayBlockExists));
  ServiceSetup s = CurrentServiceSetup();
  // With five polls at the fixture's 100 ms interval, StopServices gives up after about half a
  // second, at least 450 ms, and returns while the gateway is still deactivating.
  s.polls = 5;
  SetServiceSetup(s);
  auto t0 = std::chrono::steady_clock::now();
  StopServices(true);
  auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_GE(took, 450ms);
  EXPECT_LT(took, 5s);
  EXPECT_TRUE(IsGatewayActive()) << "still stopping: it ignores SIGTERM and the stop byte";
  EXPECT_EQ(Show(kGatewayUnit, "ActiveState"), "deactivating");
  // The MMSC stops normally; only the gateway is stuck.
  EXPECT_FALSE(IsMmscActive());
  // Remove polls as long and deletes it all the same.
  t0 = std::chrono::steady_clock::now();
  // Removal deletes the unit file even though the gateway process still runs.
  EXPECT_TRUE(RemoveServices(true));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
  EXPECT_FALSE(config::FileExists(std::string(kUnitDir) + kGatewayUnit));
}

TEST_F(Systemd, ProgramDirectoryWithBlanksAndThePortProgram) {
  // A directory with blanks checks that the unit keeps the path whole; the programs in it are
  // symlinks to the simulators.
  const std::string dir = "/opt/vyk test dir/";
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const char* p : {"gatesvc", "mediasvc"}) fs::create_symlink(ProgramDir() + p, dir + p);
  // A stand-in for the port program: records its arguments, one a line.
  std::string portopen = test::WriteFile(
      dir + "portopen", "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" >> '" + dir + "portopen.log'\n");
  ::chmod(portopen.c_str(), 0755);
  ServiceSetup s = CurrentServiceSetup();
  s.programDirectory = dir;
  SetServiceSetup(s);
  ASSERT_TRUE(InstallServices(true));
  ASSERT_TRUE(WaitUntil(BothActive));
  EXPECT_EQ(Show(kGatewayUnit, "ExecMainStatus"), "0");
  // The property shows the path with its blanks, unsplit.
  EXPECT_NE(Show(kGatewayUnit, "ExecStart").find("path=/opt/vyk test dir/gatesvc"),
            std::string::npos);
  // The port program is not waited for: its lines come when they come.
  ASSERT_TRUE(WaitUntil(
      [&] {
        std::string log = test::ReadFile(dir + "portopen.log");
        // Each call writes three lines (its own path, the program and the title), so six lines
        // mean both services have called it.
        return std::count(log.begin(), log.end(), '\n') >= 6;
      },
      5s));
  std::string log = test::ReadFile(dir + "portopen.log");
  EXPECT_NE(log.find(dir + "portopen\n" + dir + "gateapp\nVyk SMS Gateway Lite Edition\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(dir + "portopen\n" + dir + "mediaapp\nVyk MMS Gateway Lite Edition\n"),
            std::string::npos)
      << log;
  // Clean runs before the directory is deleted, so no unit still points into it.
  Clean();
  fs::remove_all(dir);
}

// Without the service programs in the program directory nothing is installed: one box says
// so, and no unit reaches the manager.
TEST_F(Systemd, MissingServiceProgramsWriteNoUnit) {
  const std::string dir = "/opt/vyk-services-missing/";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Only gatesvc is linked, so the box names mediasvc alone.
  fs::create_symlink(ProgramDir() + "gatesvc", dir + "gatesvc");
  ServiceSetup s = CurrentServiceSetup();
  s.programDirectory = dir;
  SetServiceSetup(s);
  // Both elevated and unelevated installs stop at the same box, before any question.
  for (bool elevated : {true, false}) {
    ui.messages.clear();
    EXPECT_FALSE(InstallServices(elevated));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(
        ui.messages[0].text,
        "The gateway services are not installed: the Console looks for gatesvc and mediasvc in " +
            dir +
            " and mediasvc is not there.\r\n\r\nInstall the gateway services in that directory, "
            "then try again.");
    EXPECT_EQ(ui.messages[0].icon, Icon::Error);
  }
  for (const char* unit : {kGatewayUnit, kMmscUnit}) {
    EXPECT_FALSE(config::FileExists(std::string(kUnitDir) + unit)) << unit;
    // No unit file was written, and the manager knows neither unit.
    EXPECT_EQ(Show(unit, "LoadState"), "not-found") << unit;
  }
  EXPECT_FALSE(ProcessRuns("gatesvc"));
  fs::remove_all(dir);
}

// The Console's own one-shot switches, as root.
int Console(const std::string& args, std::string& err) {
  int status = -1;
  // 2>&1 >/dev/null, in that order, sends standard error into the pipe and discards standard
  // output, so err holds the Console's messages.
  err = Shell("'" + ProgramDir() + "vyksms-console' " + args + " 2>&1 >/dev/null", &status);
  return status;
}

TEST_F(Systemd, ConsoleSwitchesDoWhatTheySay) {
  std::string err;
  EXPECT_EQ(Console("/INSTALLSERVICE", err), 0);
  EXPECT_NE(err.find("Service successfully installed!"), std::string::npos) << err;
  EXPECT_TRUE(BothActive());
  EXPECT_EQ(Show(kGatewayUnit, "UnitFileState"), "enabled");

  EXPECT_EQ(Console("/STOPSERVICE", err), 0);
  EXPECT_FALSE(IsGatewayActive() || IsMmscActive()) << err;
  EXPECT_EQ(Console("/STARTSERVICE", err), 0);
  EXPECT_TRUE(IsGatewayActive()) << err;
  ASSERT_TRUE(WaitUntil(BothActive));
  std::string pid = Show(kGatewayUnit, "MainPID");
  EXPECT_EQ(Console("/RESTARTSERVICE", err), 0);
  EXPECT_TRUE(IsGatewayActive()) << err;
  EXPECT_NE(Show(kGatewayUnit, "MainPID"), pid);

  // The quiet form /Q /I reinstalls without the success text, and the services stay active.
  EXPECT_EQ(Console("/Q /I", err), 0);
  EXPECT_EQ(err.find("Service successfully"), std::string::npos) << err;
  EXPECT_TRUE(IsGatewayActive());

  // The dash form of the switch is accepted as well as the slash form.
  EXPECT_EQ(Console("-REMOVESERVICE", err), 0);
  EXPECT_NE(err.find("Service successfully removed!"), std::string::npos) << err;
  EXPECT_FALSE(IsGatewayInstalled() || IsMmscInstalled());
  // Nothing left: the stop that comes first finds no services and says so; the removal
  // itself succeeds and, quiet, shows no box.
  EXPECT_EQ(Console("/q /r", err), 0);
  EXPECT_EQ(err.find("Service successfully"), std::string::npos) << err;
  EXPECT_NE(err.find(kModify), std::string::npos) << err;

  // Stop and start without services: the message of the missing rights, exit code 0.
  EXPECT_EQ(Console("/STARTSERVICE", err), 0);
  EXPECT_NE(err.find(kModify), std::string::npos) << err;
}

TEST_F(Systemd, HeadlessStatusFollowsTheGateway) {
  std::string out;
  int status = -1;
  // With nothing installed, --status exits with 1 and says so; after the install the JSON form
  // exits with 0 and has an empty summary.
  out = Shell("'" + ProgramDir() + "vyksms-console' --status", &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("Service is NOT Installed"), std::string::npos) << out;
  ASSERT_TRUE(InstallServices(true));
  ASSERT_TRUE(WaitUntil(BothActive));
  out = Shell("'" + ProgramDir() + "vyksms-console' --status --json", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("\"state_line\":\"Service is Active\""), std::string::npos) << out;
  EXPECT_NE(out.find("\"summary\":\"\""), std::string::npos) << out;
}

TEST_F(Systemd, RefusedEnableIsAFailedInstallation) {
  // A unit written where the manager does not look for units cannot be enabled: the
  // installation fails with the manager's error number, and the MMSC is not tried.
  test::TempDir elsewhere;
  ServiceSetup s = CurrentServiceSetup();
  s.unitDirectory = elsewhere.path();
  SetServiceSetup(s);
  EXPECT_FALSE(InstallServices(true));
  ASSERT_EQ(ui.messages.size(), 1u) << ::testing::PrintToString(ui.Texts());
  const std::string& text = ui.messages[0].text;
  const std::string tail = "\r\nAdministrator rights are required for service installation.";
  ASSERT_EQ(text.rfind("CreateService Failed, ", 0), 0u) << text;
  ASSERT_GT(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  // 22 is the length of "CreateService Failed, ", so code is what lies between that prefix and the
  // tail; it must be a nonzero decimal number.
  const std::string code = text.substr(22, text.size() - tail.size() - 22);
  EXPECT_FALSE(code.empty() || code == "0" ||
               code.find_first_not_of("0123456789") != std::string::npos)
      << code;
  // The gateway unit was written before enabling failed, and the MMSC unit was never written.
  EXPECT_TRUE(config::FileExists(elsewhere / kGatewayUnit));
  EXPECT_FALSE(config::FileExists(elsewhere / kMmscUnit));
  EXPECT_FALSE(IsGatewayActive() || IsMmscActive());
}

TEST_F(Systemd, ElevatedCopyWorksOnTheGivenDataDirectoryAndRelaysItsBoxes) {
  // A pkexec stand-in (test double) that clears the environment as pkexec does and runs
  // the built Console in place of this test program.
  test::TempDir dir;
  // The script drops its first argument, the executable path that OfferElevation passes first, and
  // runs the built Console with the rest under an empty environment, so only --data-dir tells it
  // where the data lives.
  const std::string standIn =
      test::WriteFile(dir / "pkexec-stand-in", "#!/bin/sh\nshift\nexec env -i '" + ProgramDir() +
                                                   "vyksms-console' \"$@\"\n");
  ::chmod(standIn.c_str(), 0755);
  // This data directory gets its own SMSGW.INI with both ports at 0, since the elevated Console
  // works there.
  test::WriteFile(dir / "SMSGW.INI", "[SMSGW]\nWebPort=0\nSMPPPort=0\n");
  ServiceSetup s = CurrentServiceSetup();
  s.elevationProgram = standIn;
  s.dataDirectory = dir.path();
  SetServiceSetup(s);
  ui.Script({Answer::Yes});
  EXPECT_TRUE(OfferElevation(false, "/INSTALLSERVICE"));
  // Two boxes appear: the question, then the Console's success box, relayed with its Information
  // icon.
  ASSERT_EQ(ui.messages.size(), 2u) << ::testing::PrintToString(ui.Texts());
  EXPECT_EQ(ui.messages[1].text, "Service successfully installed!");
  EXPECT_EQ(ui.messages[1].icon, Icon::Information);
  EXPECT_TRUE(IsGatewayInstalled() && IsMmscInstalled());
  EXPECT_TRUE(config::IsPlainFile(dir / "MMSC.INI")) << "prepared in the directory given";
}

TEST_F(Systemd, UserManagerInstallsStartsAndRemovesWithoutTheSystemUnits) {
  // A user manager for root, reached through its private socket (the container has no
  // session bus, and no login sessions: it runs as a unit of the system manager). It and
  // the Console agree on the configuration directory, as they do in a user's session.
  test::TempDir dir;
  int status = -1;
  // systemd-run starts a user manager for root as a transient unit with delegated control and with
  // its runtime and configuration directories set.
  Shell(
      "rm -rf /run/user/0/systemd; mkdir -p -m 0700 /run/user/0 && systemd-run --quiet --unit "
      "vyk-user-manager -p Delegate=yes --setenv=XDG_RUNTIME_DIR=/run/user/0 "
      "--setenv=XDG_CONFIG_HOME=" +
          dir / "config" + " /lib/systemd/systemd --user 2>&1",
      &status);
  struct StopManager {
    // The destructor stops the manager however the test ends, a skip included.
    ~StopManager() { Shell("systemctl stop vyk-user-manager.service 2>/dev/null"); }
  } stopManager;
  // Skipped when systemd-run failed or when the manager does not answer systemctl --user within
  // WaitUntil's limit.
  if (status != 0 || !WaitUntil([] {
        int answered = -1;
        Shell("XDG_RUNTIME_DIR=/run/user/0 systemctl --user show -P Version 2>/dev/null",
              &answered);
        return answered == 0;
      }))
    GTEST_SKIP() << "no user manager for root in this container";
  test::WriteFile(dir / "SMSGW.INI", "[SMSGW]\nWebPort=0\nSMPPPort=0\n");
  ::setenv("XDG_RUNTIME_DIR", "/run/user/0", 1);
  ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  // This process takes the same XDG directories as the manager, so both agree on where units live;
  // UseUserManager then sends the operations to the user manager.
  UseUserManager(true);
  ServiceSetup s = CurrentServiceSetup();
  s.dataDirectory = dir.path();
  SetServiceSetup(s);
  EXPECT_EQ(ServiceManagerProblem(), "");
  // The unelevated install succeeds with no question or box at all.
  EXPECT_TRUE(InstallServices(false)) << ::testing::PrintToString(ui.Texts());
  EXPECT_TRUE(ui.messages.empty()) << ::testing::PrintToString(ui.Texts());
  const std::string unit = test::ReadFile(dir / "config/systemd/user/VykSMS.service");
  // The user unit is wanted by default.target and carries the data directory in its environment.
  EXPECT_NE(unit.find("WantedBy=default.target\n"), std::string::npos) << unit;
  EXPECT_NE(unit.find("Environment=\"VYKSMS_DATA_DIR=" + dir.path() + "\"\n"), std::string::npos)
      << unit;
  EXPECT_TRUE(WaitUntil(BothActive));
  EXPECT_EQ(Shell("systemctl --user is-enabled VykSMS.service VykMMSC.service"),
            "enabled\nenabled");
  EXPECT_EQ(Show(kGatewayUnit, "LoadState"), "not-found") << "nothing in the system manager";
  StopServices(false);
  EXPECT_FALSE(IsGatewayActive() || IsMmscActive());
  EXPECT_TRUE(RemoveServices(false));
  EXPECT_FALSE(IsGatewayInstalled() || IsMmscInstalled());
  EXPECT_FALSE(config::FileExists(dir / "config/systemd/user/VykSMS.service"));
  EXPECT_TRUE(ui.messages.empty()) << ::testing::PrintToString(ui.Texts());
  // Switches back to the system manager so later tests are unaffected.
  UseUserManager(false);
  ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace vyk::service
