// Starting programs with real programs: exit codes, input, captured output and its cap, the
// time limit, programs that cannot start, and reaping of the ones nobody waits for.
#include "process/process.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/temp_dir.h"

namespace vyk::process {
namespace {

using namespace std::chrono_literals;

Options Captured() {
  Options o;
  o.nullInput = true;
  o.output = Stream::Capture;
  o.errors = Stream::Capture;
  return o;
}

// True when the process `pid` is gone from /proc within 10 s: ended and reaped (a zombie
// keeps its entry until its parent collects it).
bool GoneSoon(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  for (int i = 0; i < 200 && std::filesystem::exists(proc); ++i) std::this_thread::sleep_for(50ms);
  return !std::filesystem::exists(proc);
}

TEST(Process, ExitCodesAndBothStreams) {
  struct Case {
    const char* script;
    int code;
    const char* out;
    const char* err;
  } cases[] = {
      {"exit 0", 0, "", ""},
      {"echo out; echo err >&2; exit 3", 3, "out\n", "err\n"},
      {"printf 'no newline'; exit 255", 255, "no newline", ""},
      {"kill -TERM $$", -1, "", ""},  // ended by a signal: no exit code
  };
  for (const Case& c : cases) {
    Result r = process::Run({"sh", "-c", c.script}, Captured());
    EXPECT_TRUE(r.started) << c.script;
    EXPECT_FALSE(r.timedOut) << c.script;
    EXPECT_EQ(r.exitCode, c.code) << c.script;
    EXPECT_EQ(r.output, c.out) << c.script;
    EXPECT_EQ(r.errors, c.err) << c.script;
  }
}

TEST(Process, InputIsPassedWholeAndAProgramThatReadsNoneDoesNotHurt) {
  Options o = Captured();
  o.nullInput = false;
  o.input = "first line\nsecond\n";
  Result r = process::Run({"cat"}, o);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output, "first line\nsecond\n");

  // More than a pipe holds, read while it is written: neither side waits for the other.
  std::string big;
  for (int i = 0; big.size() < (3u << 20); ++i) big += "line " + std::to_string(i) + "\n";
  o.input = big;
  o.outputLimit = big.size();
  r = process::Run({"cat"}, o);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output.size(), big.size());
  EXPECT_TRUE(r.output == big);

  // A program that ends without reading: the broken pipe ends neither this process nor
  // the run.
  r = process::Run({"true"}, o);
  EXPECT_EQ(r.exitCode, 0);

  // No input given: /dev/null when asked for, so the program sees its end at once.
  o.input.reset();
  r = process::Run({"cat"}, o);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output, "");
}

TEST(Process, CapturedOutputIsCutAtTheLimitAndTheProgramStillEnds) {
  Options o = Captured();
  o.outputLimit = 1000;
  // Five MiB: far more than the pipe holds; the rest is read and dropped.
  Result r = process::Run({"head", "-c", "5242880", "/dev/zero"}, o, 30s);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output.size(), 1000u);
  EXPECT_TRUE(r.outputCut);

  r = process::Run({"printf", "12345"}, o);
  EXPECT_EQ(r.output, "12345");
  EXPECT_FALSE(r.outputCut);
}

TEST(Process, TimeLimitKillsAndReaps) {
  Options o = Captured();
  auto t0 = std::chrono::steady_clock::now();
  Result r = process::Run({"sh", "-c", "echo started; exec sleep 30"}, o, 300ms);
  const auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_TRUE(r.started);
  EXPECT_TRUE(r.timedOut);
  EXPECT_EQ(r.exitCode, -1);
  EXPECT_EQ(r.output, "started\n") << "what came before the limit is kept";
  EXPECT_GE(took, 300ms);
  EXPECT_LT(took, 10s);

  // Killed and reaped: no child of this process is left, not even a zombie.
  Child c = Child::Start({"sleep", "30"}, o);
  ASSERT_TRUE(c.Started());
  const pid_t pid = c.Pid();
  EXPECT_FALSE(c.WaitFor(100ms));
  c.Kill();
  EXPECT_TRUE(c.Ended());
  EXPECT_EQ(c.ExitCode(), -1);
  EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(pid)));

  // A program that ends in time is not cut short.
  r = process::Run({"sh", "-c", "sleep 0.2; exit 7"}, o, 20s);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 7);
}

TEST(Process, ProgramsThatCannotStartSayWhy) {
  test::TempDir dir;
  const std::string plain = test::WriteFile(dir / "not-executable", "#!/bin/sh\nexit 0\n");
  ::chmod(plain.c_str(), 0644);
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    std::string directory;
    int error;
  } cases[] = {
      {"missing", {dir / "no-such-program"}, "", ENOENT},
      {"not on PATH", {"vyk-no-such-program-anywhere"}, "", ENOENT},
      {"not executable", {plain}, "", EACCES},
      {"missing directory", {"true"}, dir / "no-such-directory", ENOENT},
      {"empty", {}, "", ENOENT},
  };
  for (const Case& c : cases) {
    Options o = Captured();
    o.workingDirectory = c.directory;
    Result r = process::Run(c.argv, o, 5s);
    EXPECT_FALSE(r.started) << c.name;
    EXPECT_EQ(r.startError, c.error) << c.name;
    EXPECT_EQ(r.exitCode, -1) << c.name;
    EXPECT_FALSE(StartDetached(c.argv, c.directory)) << c.name;
  }
}

TEST(Process, EndIsTheExitNotTheEndOfThePipe) {
  // A program that leaves a child of its own holding the pipe has ended all the same.
  Options o = Captured();
  auto t0 = std::chrono::steady_clock::now();
  Result r = process::Run({"sh", "-c", "sleep 5 & echo done"}, o, 20s);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 4s);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output, "done\n");
}

TEST(Process, ProgramsLeftToFinishAreReapedInTheBackground) {
  test::TempDir dir;
  // Waited for a while, then left: it goes on writing to its pipe, which is kept drained,
  // and is collected when it ends.
  Options o = Captured();
  Child c = Child::Start(
      {"sh", "-c",
       "echo early; sleep 0.5; head -c 1048576 /dev/zero; echo x > '" + dir / "finished" + "'"},
      o);
  ASSERT_TRUE(c.Started());
  const pid_t pid = c.Pid();
  EXPECT_FALSE(c.WaitFor(100ms));
  EXPECT_EQ(c.Output(), "early\n");
  c.ReapInBackground();
  EXPECT_FALSE(c.Started());
  EXPECT_TRUE(GoneSoon(pid)) << "the program stayed behind as a zombie";
  EXPECT_TRUE(std::filesystem::exists(dir / "finished")) << "its output was not drained";

  // A child object given up while the program runs does the same.
  pid_t dropped = -1;
  {
    Child d = Child::Start({"sleep", "0.3"}, o);
    dropped = d.Pid();
  }
  EXPECT_TRUE(GoneSoon(dropped));

  // A detached program runs in the directory given, as the leader of a session of its
  // own (its session id is its process id, field 6 of its stat line), and is reaped.
  ASSERT_TRUE(StartDetached(
      {"sh", "-c", "echo $$ $(cut -d' ' -f6 /proc/$$/stat) > session.tmp; mv session.tmp session"},
      dir.path()));
  for (int i = 0; i < 200 && !std::filesystem::exists(dir / "session"); ++i)
    std::this_thread::sleep_for(50ms);
  const std::string session = test::ReadFile(dir / "session");
  ASSERT_FALSE(session.empty());
  const pid_t detached = std::stoi(session.substr(0, session.find(' ')));
  EXPECT_EQ(std::stoi(session.substr(session.find(' ') + 1)), detached) << session;
  EXPECT_NE(::getsid(0), detached);
  EXPECT_TRUE(GoneSoon(detached));
}

}  // namespace
}  // namespace vyk::process
