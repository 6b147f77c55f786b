// The elevated copy as the interactive Console sees it: the relay lines that carry its
// boxes back, and OfferElevation with a stand-in for pkexec (a test double: the real pkexec
// needs a polkit agent and a person to authorise), down to a run of the real Console
// through a stand-in that clears the environment as pkexec does.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "config/fileops.h"
#include "service/relay.h"
#include "service/services.h"
#include "service/systemd_manager.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"

namespace vyk::service {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kInstallRights =
    "Administrator rights are required for service installation.";

TEST(Relay, LinesCarryEveryBoxWhole) {
  Message a;
  a.text = "Error 5 starting service";
  a.icon = Icon::Error;
  Message b;
  b.text = "line one\r\nline two\twith tab and \\ backslash";
  b.title = "Debug";
  b.icon = Icon::Information;
  b.foreground = true;
  b.taskModal = true;
  std::string out = "some other output\n" + RelayLine(a) + RelayLine(b);
  std::vector<Message> got = ParseRelayed(out);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].text, a.text);
  EXPECT_EQ(got[0].title, kProductTitle);
  EXPECT_EQ(got[0].icon, Icon::Error);
  EXPECT_FALSE(got[0].foreground || got[0].taskModal);
  EXPECT_EQ(got[1].text, b.text);
  EXPECT_EQ(got[1].title, "Debug");
  EXPECT_EQ(got[1].icon, Icon::Information);
  EXPECT_TRUE(got[1].foreground && got[1].taskModal);
  EXPECT_EQ(got[1].buttons, Buttons::Ok);
  const std::string line = RelayLine(b);
  EXPECT_EQ(line.find('\r'), std::string::npos);
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << "one line per box";
}

TEST(Relay, DamagedLinesAreSkippedAndAnyBytesAreSafe) {
  const std::string good = "vyksms-box\t1\t10\tT\tok\n";
  const char* bad[] = {
      "vyksms-box\t9\t10\tT\tx\n",       // no such icon
      "vyksms-box\t1\t12\tT\tx\n",       // flags are 0 or 1
      "vyksms-box\t1\t10\tT\n",          // a field missing
      "vyksms-box\t1\t10\tT\tx\ty\n",    // one too many
      "vyksms-box\t1\t10\tT\tbad\\q\n",  // unknown escape
      "vyksms-box\t1\t10\tT\tcut\\\n",   // escape at the end
      "VYKSMS-BOX\t1\t10\tT\tx\n",       // not the tag
  };
  for (const char* b : bad) EXPECT_TRUE(ParseRelayed(b).empty()) << b;
  EXPECT_EQ(ParseRelayed(std::string(bad[0]) + good).size(), 1u);
  EXPECT_TRUE(ParseRelayed("vyksms-box\t1\t10\tT\tno end of line").empty());
  std::string noise;
  for (int i = 0; i < 5000; ++i) noise += static_cast<char>((i * 131 + 7) % 256);
  EXPECT_EQ(ParseRelayed(noise + "\n" + good + noise).size(), 1u);
}

TEST(Relay, PortWritesLinesAndAnswersQuestionsSafely) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  {
    RelayInteraction port(p[1]);
    Message q;
    q.text = "Delete?";
    q.buttons = Buttons::YesNo;
    EXPECT_EQ(port.Show(q), Answer::No);
    q.buttons = Buttons::RetryCancel;
    EXPECT_EQ(port.Show(q), Answer::Cancel);
    q.buttons = Buttons::Ok;
    EXPECT_EQ(port.Show(q), Answer::Ok);
    EXPECT_FALSE(port.OpenInViewer("/x"));
  }
  ::close(p[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(p[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  ::close(p[0]);
  EXPECT_EQ(ParseRelayed(out).size(), 3u);
  // With the reading end gone the port neither ends the process nor fails.
  ASSERT_EQ(::pipe(p), 0);
  ::close(p[0]);
  RelayInteraction orphan(p[1]);
  EXPECT_EQ(orphan.Show(Message{}), Answer::Ok);
  ::close(p[1]);
}

class Elevation : public ::testing::Test {
 protected:
  void SetUp() override {
    if (SystemdManager().Connected())
      GTEST_SKIP() << "a service manager answers here; the container tests cover this";
    ServiceSetup s;
    s.unitDirectory = dir.path();
    s.dataDirectory = dir / "data/";
    s.elevationWait = 5000ms;
    s.polls = 2;
    s.pollInterval = 10ms;
    SetServiceSetup(s);
  }
  void TearDown() override { SetServiceSetup(ServiceSetup{}); }

  // A pkexec stand-in (test double) with the given shell body; returns its path.
  std::string StandIn(const std::string& body) {
    std::string path = test::WriteFile(dir / "pkexec-stand-in", "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
    ServiceSetup s = CurrentServiceSetup();
    s.elevationProgram = path;
    SetServiceSetup(s);
    return path;
  }

  test::TempDir dir;
  test::ScriptedInteraction ui;
  ScopedUi scope{ui};
};

TEST_F(Elevation, BoxesOfTheCopyAreShownHereAfterTheWait) {
  Message m;
  m.text = "Error 5 starting service";
  m.icon = Icon::Error;
  StandIn("printf '%s' '" + RelayLine(m) + "'\necho not a box\nprintf 'vyksms-box\\t2\\t10\\t" +
          std::string(kProductTitle) + "\\tService successfully installed!\\n'\n");
  ui.Script({Answer::Yes});
  EXPECT_TRUE(OfferElevation(false, "/STARTSERVICE"));
  ASSERT_EQ(ui.messages.size(), 3u);
  EXPECT_EQ(ui.messages[1].text, "Error 5 starting service");
  EXPECT_EQ(ui.messages[1].icon, Icon::Error);
  EXPECT_EQ(ui.messages[2].text, "Service successfully installed!");
  EXPECT_EQ(ui.messages[2].icon, Icon::Information);
  EXPECT_TRUE(ui.messages[2].foreground);
  EXPECT_FALSE(ui.messages[2].owned);
}

TEST_F(Elevation, ElevationProgramThatCannotStartIsAnErrorNotConsent) {
  struct Case {
    const char* name;
    std::string program;
    const char* reason;
  } cases[] = {
      {"missing", dir / "no-such-pkexec", "No such file or directory"},
      {"not executable", test::WriteFile(dir / "plain-file", "#!/bin/sh\nexit 0\n"),
       "Permission denied"},
  };
  for (const Case& c : cases) {
    ServiceSetup s = CurrentServiceSetup();
    s.elevationProgram = c.program;
    SetServiceSetup(s);
    ui.messages.clear();
    ui.Script({Answer::Yes});
    EXPECT_FALSE(InstallServices(false)) << c.name;
    ASSERT_EQ(ui.messages.size(), 3u) << c.name;
    EXPECT_EQ(ui.messages[1].text,
              "Could not start " + c.program + " to obtain administrator rights: " + c.reason)
        << c.name;
    EXPECT_EQ(ui.messages[1].icon, Icon::Error) << c.name;
    EXPECT_EQ(ui.messages[2].text, kInstallRights) << c.name;
  }
}

TEST_F(Elevation, CopyThatPkexecCouldNotRunOrThatWasDismissed) {
  // 127: pkexec could not authorise or run the program; 126: its dialog was dismissed.
  const std::string program = StandIn("exec /nonexistent/vyksms-console \"$@\"\n");
  ui.Script({Answer::Yes});
  EXPECT_FALSE(OfferElevation(false, "/STOPSERVICE"));
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[1].text,
            program + " could not run the Console with administrator rights (exit code 127).");
  EXPECT_EQ(ui.messages[1].icon, Icon::Error);

  StandIn("exit 126\n");
  ui.messages.clear();
  ui.Script({Answer::Yes});
  EXPECT_FALSE(InstallServices(false));
  EXPECT_EQ(ui.Texts(), (std::vector<std::string>{ui.messages[0].text, kInstallRights}))
      << "a dismissed authorisation counts as declined";
}

TEST_F(Elevation, CopyThatOutlivesTheWaitIsReapedNotLeftAZombie) {
  // The copy says its process id, relays one box at once and one after the wait.
  StandIn("echo $$ > '" + dir.path() +
          "pid'\n"
          "printf 'vyksms-box\\t1\\t00\\tT\\tearly\\n'\n"
          "sleep 1\n"
          "printf 'vyksms-box\\t1\\t00\\tT\\tlate\\n'\n"
          "exit 0\n");
  ServiceSetup s = CurrentServiceSetup();
  s.elevationWait = 300ms;
  SetServiceSetup(s);
  ui.Script({Answer::Yes});
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(OfferElevation(false, "/STOPSERVICE"));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 900ms);
  EXPECT_EQ(ui.Texts().back(), "early");
  const std::string pid = test::ReadFile(dir / "pid");
  ASSERT_FALSE(pid.empty());
  const std::string proc = "/proc/" + pid.substr(0, pid.find('\n'));
  ASSERT_TRUE(fs::exists(proc)) << "still running when the wait ended";
  // Once it ends, the background reaper collects it: its /proc entry goes away.
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (fs::exists(proc) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(fs::exists(proc)) << "the copy stayed behind as a zombie";
  EXPECT_EQ(ui.Texts().back(), "early") << "nothing is shown after the wait has ended";
}

TEST_F(Elevation, CommandWithArgumentsTellsHowTheCopyEnded) {
  // The stand-in writes the arguments it got, one a line, relays a box and ends with the
  // code in the file "code".
  StandIn("printf '%s\\n' \"$@\" > '" + dir.path() +
          "args'\n"
          "printf 'vyksms-box\\t1\\t00\\tT\\tfrom the copy\\n'\n"
          "exit \"$(cat '" +
          dir.path() + "code')\"\n");
  EXPECT_EQ(
      ElevatedCommand("--ignore-modem-for-modemmanager", {"/dev/ttyUSB0", "--rules-dir", "/x y"}),
      (std::vector<std::string>{OwnExecutable(), "--data-dir", dir / "data/", "--relay-messages",
                                "--ignore-modem-for-modemmanager", "/dev/ttyUSB0", "--rules-dir",
                                "/x y"}));
  EXPECT_EQ(ElevatedCommand("/STOPSERVICE", {}), ElevatedCommand("/STOPSERVICE"));
  for (int code : {0, 1, 4}) {
    test::WriteFile(dir / "code", std::to_string(code) + "\n");
    ui.messages.clear();
    ElevatedRun run = RunElevatedCopy("--ignore-modem-for-modemmanager",
                                      {"/dev/ttyUSB0", "--rules-dir", "/x y"}, 5000ms);
    EXPECT_TRUE(run.ran) << code;
    EXPECT_TRUE(run.ended) << code;
    EXPECT_EQ(run.exitCode, code);
    EXPECT_EQ(run.boxes, 1u) << code;
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"from the copy"}) << code;
  }
  EXPECT_EQ(
      test::ReadFile(dir / "args"),
      OwnExecutable() + "\n--data-dir\n" + dir / "data/" +
          "\n--relay-messages\n--ignore-modem-for-modemmanager\n/dev/ttyUSB0\n--rules-dir\n/x y\n");
  // Dismissed in the system's dialog: not run, and nothing to say.
  test::WriteFile(dir / "code", "126\n");
  ui.messages.clear();
  ElevatedRun dismissed =
      RunElevatedCopy("--ignore-modem-for-modemmanager", {"/dev/ttyUSB0"}, 5000ms);
  EXPECT_FALSE(dismissed.ran);
  EXPECT_EQ(dismissed.exitCode, 126);
}

TEST_F(Elevation, RealConsoleWithoutEnvironmentWorksOnTheGivenDataDirectory) {
  // The stand-in drops the environment, as pkexec does, and runs the built Console in
  // place of this test program.
  const std::string console =
      fs::read_symlink("/proc/self/exe").parent_path().string() + "/vyksms-console";
  ASSERT_TRUE(fs::exists(console));
  StandIn("shift\nexec env -i '" + console + "' \"$@\"\n");
  ASSERT_FALSE(config::FileExists(dir / "data/SMSGW.INI"));
  ui.Script({Answer::Yes});
  EXPECT_FALSE(InstallServices(false)) << "no manager here: nothing is installed";
  // The copy prepared the directory it was given, not /var/lib/vyksms/ ...
  EXPECT_TRUE(config::IsPlainFile(dir / "data/SMSGW.INI"));
  EXPECT_TRUE(config::IsPlainFile(dir / "data/MMSC.INI"));
  // ... and its boxes came back: its own rights message and its result box. The caller
  // adds none: an elevation that ran is judged by the services' state alone.
  ASSERT_EQ(ui.messages.size(), 3u) << ::testing::PrintToString(ui.Texts());
  EXPECT_EQ(ui.messages[1].text, kInstallRights);
  EXPECT_EQ(ui.messages[2].text, "Service installation failed!");
  EXPECT_EQ(ui.messages[2].icon, Icon::Error);
  EXPECT_TRUE(ui.messages[2].foreground);
  EXPECT_FALSE(ui.messages[2].owned);
}

}  // namespace
}  // namespace vyk::service
