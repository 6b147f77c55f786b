// A member of the group plays the attacker for real. The data directory is root's, mode
// 2770, shared with a group; a second user in that group plants links, FIFOs, hard links,
// huge sparse files and held locks in it. Then the built vyksms-console runs as the
// elevated copy would (root, PKEXEC_UID set, --data-dir and --relay-messages) and as
// another member's Console, each under a deadline: nothing outside the data directory
// changes, nothing hangs or crashes, every refusal is said, the good messages stay listed.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "config/profile.h"
#include "config/safe_files.h"
#include "support/temp_dir.h"

namespace vyk {
namespace {

namespace fs = std::filesystem;

// The user id of the second member of the data directory's group.
constexpr uid_t kMember = 65534;
constexpr gid_t kGroup = 1;  // the directory's group, and the member's
// Each Console run is killed after this many seconds; finished shows that it ended before that.
constexpr int kDeadlineSeconds = 60;

// The Console binary is looked for beside this test program, found through /proc/self/exe.
std::string Console() {
  return fs::read_symlink("/proc/self/exe").parent_path().string() + "/vyksms-console";
}

// Runs `fn` in a child process as the member (uid kMember, group kGroup only); true when
// it returned true.
bool AsMember(const std::function<bool()>& fn) {
  pid_t child = ::fork();
  if (child == 0) {
    ::umask(007);
    // Supplementary groups are dropped, then the group ids, then the user ids last, because after
    // setresuid the process could no longer change its groups; any failure exits with 2, which the
    // parent reads as false.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kGroup, kGroup, kGroup) != 0 ||
        ::setresuid(kMember, kMember, kMember) != 0)
      _exit(2);
    // _exit avoids running the parent's exit handlers and test cleanup in the child.
    _exit(fn() ? 0 : 1);
  }
  int status = 0;
  // True only for a normal exit with status 0; a failed fork, where child is -1, or death by a
  // signal gives false.
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

struct ConsoleRun {
  bool finished = false;  // ended before the deadline (otherwise it was killed)
  bool signalled = false;
  // Stays -1 when the Console did not exit normally.
  int code = -1;
  std::string out, err;
};

// Runs the Console with a clean environment (PKEXEC_UID set for the elevated copy), as
// root or as the member, and kills it at the deadline.
ConsoleRun RunConsole(const std::vector<std::string>& args, bool elevated, bool asMember = false) {
  int out[2], err[2];
  // Both ends are close-on-exec; dup2 makes the copies on descriptors 1 and 2 without that flag,
  // so only those reach the Console. A pipe failure returns a run with finished false.
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    // Standard input comes from /dev/null, so the Console never waits on the test's input.
    int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // Drops to the member as AsMember does; failure exits with 126.
    if (asMember && (::setgroups(0, nullptr) != 0 || ::setresgid(kGroup, kGroup, kGroup) != 0 ||
                     ::setresuid(kMember, kMember, kMember) != 0))
      _exit(126);
    // Only these variables reach the Console; PKEXEC_UID naming the member makes it act as the
    // elevated copy.
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=/nonexistent"};
    if (elevated) env.push_back("PKEXEC_UID=" + std::to_string(kMember));
    std::vector<char*> envp, argv{const_cast<char*>(Console().c_str())};
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> copy = args;
    // argv[0] is pointed into program, which lives until execve.
    std::string program = Console();
    argv[0] = program.data();
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execve(program.c_str(), argv.data(), envp.data());
    // Reached only if execve fails.
    _exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  ConsoleRun r;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kDeadlineSeconds);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&r.out, &r.err};
  // Counts the pipes still open; the loop ends when both reach end of file, once the Console and
  // anything it started have closed them.
  int open = 2;
  bool killed = false;
  while (open > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Once the deadline has passed, the whole process group is killed and reading stops, so
    // finished becomes false.
    if (left.count() <= 0) {
      ::kill(-pid, SIGKILL);
      killed = true;
      break;
    }
    // Any poll error other than an interrupted call ends the loop; after EINTR the time left is
    // recomputed.
    if (::poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      // POLLHUP is included so a closed pipe is read once more, returns 0 and is closed.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else {
        ::close(fds[i].fd);
        // A negative fd makes poll ignore the entry from then on.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  // Closes the pipes still open when the deadline cut the loop short.
  for (pollfd& f : fds)
    if (f.fd >= 0) ::close(f.fd);
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.finished = !killed;
  // Set when a signal ended the Console, including the deadline kill.
  r.signalled = WIFSIGNALED(status);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Everything in a directory (not below it): name -> type, mode, owner, size and content.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> entries;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return entries;
  // Only the entries directly in dir are read; subdirectories are recorded by their own
  // attributes, not their contents.
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    ::lstat((dir + name).c_str(), &st);
    std::string what = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + ":" +
                       std::to_string(st.st_gid) + " " + std::to_string(st.st_size);
    // Only regular files add their content; a link's recorded size is the length of its target, so
    // a retargeted link of another length shows up.
    if (S_ISREG(st.st_mode)) what += " " + test::ReadFile(dir + name);
    entries[name] = what;
  }
  ::closedir(d);
  return entries;
}

std::string LinkTarget(const std::string& path) {
  std::error_code ec;
  // Gives an empty string when path is not a symbolic link, because the error-code overload does
  // not throw.
  return fs::read_symlink(path, ec).string();
}

// Each test gets a root-owned shared data directory and an outside directory; TearDown checks that
// no test run changed anything outside the data directory.
class PrivilegeBoundary : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0)
      GTEST_SKIP() << "needs root: a data directory owned by root and a second user";
    // top_ is opened to 0755 so the member can pass through it into the data directory.
    ASSERT_EQ(::chmod(top_.path().c_str(), 0755), 0);
    data_ = top_ / "data/";
    outside_ = top_ / "outside/";
    // The directory is made 0700 first and given its final owner, group and mode only afterwards,
    // since mkdir's mode is cut by the umask.
    ASSERT_EQ(::mkdir(data_.c_str(), 0700), 0);
    ASSERT_EQ(::chown(data_.c_str(), 0, kGroup), 0);
    // 02770: owner and group may read, write and enter, others nothing, and the setgid bit makes
    // new entries take the group kGroup.
    ASSERT_EQ(::chmod(data_.c_str(), 02770), 0);
    ASSERT_EQ(::mkdir(outside_.c_str(), 0755), 0);
    test::WriteFile(outside_ + "precious", "root's own file\n");
    // Mode 0644 lets the member read root's file but not change it.
    ASSERT_EQ(::chmod((outside_ + "precious").c_str(), 0644), 0);
    test::WriteFile(outside_ + "mine", "the member's own file\n");
    // The member owns this file, so it can make a hard link to it inside the data directory.
    ASSERT_EQ(::chown((outside_ + "mine").c_str(), kMember, kGroup), 0);
    // Baselines are taken after setup, so only what the tests do counts as a change.
    outsideBefore_ = Snapshot(outside_);
    topBefore_ = Snapshot(top_.path());
  }

  void TearDown() override {
    // Lock holders are killed and reaped before anything else, even in a skipped test, so no child
    // outlives the test.
    for (pid_t p : holders_) {
      ::kill(p, SIGKILL);
      ::waitpid(p, nullptr, 0);
    }
    if (IsSkipped()) return;
    ExpectNothingOutsideChanged();
  }

  void ExpectNothingOutsideChanged() {
    EXPECT_EQ(Snapshot(outside_), outsideBefore_);
    auto top = Snapshot(top_.path());
    // The data directory's own entry changes as the tests fill it, so it is left out of both
    // snapshots.
    top.erase("data/");
    top.erase("data");
    auto before = topBefore_;
    before.erase("data");
    EXPECT_EQ(top, before);
  }

  // The member holds the lock of a data file until the test ends.
  void MemberHoldsLock(const std::string& lockName) {
    // The parent waits on this pipe until the child reports that it actually holds the lock.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    if (child == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setresgid(kGroup, kGroup, kGroup) != 0 ||
          ::setresuid(kMember, kMember, kMember) != 0)
        _exit(2);
      // Opened as the member, creating the lock file when it does not exist.
      int fd = ::open((data_ + lockName).c_str(), O_RDWR | O_CREAT, 0660);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(ready[1], "x", 1) != 1) _exit(1);
      // The child keeps the descriptor, and so the lock, until TearDown kills it.
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char c;
    // read returns 0 when the child exits early without writing, which fails this assertion
    // instead of going on without a held lock.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    holders_.push_back(child);
  }

  ConsoleRun ModemTest() {
    // Runs the elevated copy on the data directory with "/MODEMTEST" after --relay-messages.
    return RunConsole({"--data-dir", data_, "--relay-messages", "/MODEMTEST"}, true);
  }

  void MemberWrites(const std::string& name, const std::string& content) {
    // True only when the member could write the file and read back the same content.
    ASSERT_TRUE(AsMember([&] {
      test::WriteFile(data_ + name, content);
      return test::ReadFile(data_ + name) == content;
    }));
  }

  test::TempDir top_;
  std::string data_, outside_;
  std::map<std::string, std::string> outsideBefore_, topBefore_;
  std::vector<pid_t> holders_;
};

TEST_F(PrivilegeBoundary, ElevatedGprsTestWritesItsResultIntoThePlainFileTheMemberLeft) {
  MemberWrites("MODEMTEST.INI", "[ModemTest]\nModemName=usb-Sim-if00\n");
  // A stale temporary file that is a link: replaced, never written through.
  ASSERT_TRUE(AsMember([&] {
    // The link points at a file that does not exist outside; the outside snapshot in TearDown
    // shows it was never created through the link.
    return ::symlink((outside_ + "made-by-root").c_str(), (data_ + ".MODEMTEST.INI.tmp").c_str()) ==
           0;
  }));
  ConsoleRun r = ModemTest();
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  // A non-empty Result shows the test's result reached MODEMTEST.INI, and the next check shows the
  // member's ModemName was kept beside it.
  EXPECT_NE(config::ReadProfileString(data_ + "MODEMTEST.INI", "ModemTest", "Result"), "");
  EXPECT_EQ(config::ReadProfileString(data_ + "MODEMTEST.INI", "ModemTest", "ModemName"),
            "usb-Sim-if00");
  // The elevated copy only uses what exists.
  EXPECT_FALSE(fs::exists(data_ + "SMSGW.INI"));
  EXPECT_FALSE(fs::exists(data_ + "MMSC.INI"));
}

// Each thing the member can put in place of MODEMTEST.INI or its lock: the elevated test
// ends in time, says the refusal to the Console that started it, and leaves it as it was.
TEST_F(PrivilegeBoundary, PlantedEntriesAreRefusedSaidAndLeftAlone) {
  struct Case {
    const char* what;
    // Each case plants either MODEMTEST.INI itself or its lock file.
    const char* name;  // the planted entry
    std::function<bool(const std::string& path)> plant;
    std::string said;  // after the entry's full path
  };
  const std::string precious = outside_ + "precious", mine = outside_ + "mine";
  const std::vector<Case> cases = {
      {"link to root's file", "MODEMTEST.INI",
       [&](const std::string& p) { return ::symlink(precious.c_str(), p.c_str()) == 0; },
       " is a symbolic link; it is not followed"},
      {"link to /dev/zero", "MODEMTEST.INI",
       [&](const std::string& p) { return ::symlink("/dev/zero", p.c_str()) == 0; },
       " is a symbolic link; it is not followed"},
      {"FIFO", "MODEMTEST.INI",
       [&](const std::string& p) { return ::mkfifo(p.c_str(), 0660) == 0; },
       " is a FIFO, not a regular file; it is not used"},
      {"hard link to a file outside", "MODEMTEST.INI",
       [&](const std::string& p) { return ::link(mine.c_str(), p.c_str()) == 0; },
       " has 2 links; a file with more than one link is not used"},
      {"64 GiB sparse file", "MODEMTEST.INI",
       [&](const std::string& p) {
         // O_EXCL makes the plant fail when something is already at the path.
         int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0660);
         // off_t{64} << 30 is 64 GiB of length without the disk blocks behind it.
         bool ok = fd >= 0 && ::ftruncate(fd, off_t{64} << 30) == 0;
         if (fd >= 0) ::close(fd);
         return ok;
       },
       " is larger than " + std::to_string(config::kIniFileCap) + " bytes; it is not read"},
      {"lock file as a link to a new file outside", ".MODEMTEST.INI.lock",
       [&](const std::string& p) { return ::symlink((outside_ + "lock").c_str(), p.c_str()) == 0; },
       " is a symbolic link; it is not followed"},
      {"lock file as a FIFO", ".MODEMTEST.INI.lock",
       [&](const std::string& p) { return ::mkfifo(p.c_str(), 0660) == 0; },
       " is a FIFO, not a regular file; it is not used"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = data_ + c.name;
    // For the lock-file cases a plain MODEMTEST.INI comes first, so the refusal concerns the lock,
    // and the file's content is checked unchanged afterwards.
    if (std::string(c.name) != "MODEMTEST.INI")
      MemberWrites("MODEMTEST.INI", "[ModemTest]\nAPN=a\n");
    ASSERT_TRUE(AsMember([&] { return c.plant(path); }));
    struct stat before {};
    // The planted entry's inode, mode, size and link target are recorded to show the run left it
    // exactly as planted.
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);
    const std::string target = LinkTarget(path);

    ConsoleRun r = ModemTest();
    EXPECT_TRUE(r.finished) << "still running after " << kDeadlineSeconds << " s";
    EXPECT_FALSE(r.signalled);
    // The refusal goes to the Console as a box, and to standard error.
    EXPECT_NE(r.out.find("vyksms-box"), std::string::npos) << r.out;
    // The refusal is the entry's full path followed by the case's text, on both standard output
    // and standard error.
    EXPECT_NE(r.out.find(path + c.said), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(path + c.said), std::string::npos) << r.err;

    struct stat after {};
    ASSERT_EQ(::lstat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(LinkTarget(path), target);
    if (std::string(c.name) != "MODEMTEST.INI") {
      EXPECT_EQ(test::ReadFile(data_ + "MODEMTEST.INI"), "[ModemTest]\nAPN=a\n");
    }
    // Checked in each case as well as in TearDown, so a failure names the case through
    // SCOPED_TRACE.
    ExpectNothingOutsideChanged();
    // The planted entry, the settings file and the lock are removed, so each case starts from an
    // empty data directory.
    fs::remove(path);
    fs::remove(data_ + "MODEMTEST.INI");
    fs::remove(data_ + ".MODEMTEST.INI.lock");
  }
}

TEST_F(PrivilegeBoundary, ALockTheMemberHoldsMakesTheElevatedWriteGiveUpAndSaySo) {
  MemberWrites("MODEMTEST.INI", "[ModemTest]\nAPN=a\n");
  MemberHoldsLock(".MODEMTEST.INI.lock");
  ConsoleRun r = ModemTest();
  ASSERT_TRUE(r.finished);
  // The elevated write gives up on the held lock instead of waiting past the deadline, says so,
  // and leaves the member's content as it was.
  const std::string said = data_ + "MODEMTEST.INI is being changed by another program; try again";
  EXPECT_NE(r.out.find(said), std::string::npos) << r.out;
  EXPECT_EQ(test::ReadFile(data_ + "MODEMTEST.INI"), "[ModemTest]\nAPN=a\n");
}

TEST_F(PrivilegeBoundary, TheElevatedCopyRefusesADataDirectoryItCannotTrust) {
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string dir;  // as given on the command line
    std::string said;
  };
  // The link is created before topBefore_ is retaken, so it does not count as a change outside the
  // data directory.
  ASSERT_EQ(::symlink(data_.c_str(), (top_ / "link").c_str()), 0);
  topBefore_ = Snapshot(top_.path());
  const std::vector<Case> cases = {
      {"writable by others", [&] { ::chmod(data_.c_str(), 02777); }, data_,
       "the data directory " + data_ + " is writable by other users"},
      {"owned by the member", [&] { ::chown(data_.c_str(), kMember, kGroup); }, data_,
       "the data directory " + data_ + " is not owned by root"},
      {"a link", [] {}, top_ / "link",
       "the data directory " + top_ / "link/" + " is a symbolic link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts the data directory into the case's condition.
    c.make();
    ConsoleRun r = RunConsole({"--data-dir", c.dir, "--relay-messages", "/MODEMTEST"}, true);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.code, 1);
    // The message must begin standard error, prefixed with the program's name.
    EXPECT_EQ(r.err.rfind("vyksms-console: " + c.said, 0), 0u) << r.err;
    // The refusal is the only line on standard error.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // The data directory stays empty: nothing in it was created or touched before the refusal.
    EXPECT_EQ(Snapshot(data_), (std::map<std::string, std::string>{})) << "a file was touched";
    // Ownership and mode go back to the trusted state for the next case.
    ASSERT_EQ(::chown(data_.c_str(), 0, kGroup), 0);
    ASSERT_EQ(::chmod(data_.c_str(), 02770), 0);
  }
}

// Another member's Console, headless, over what the member planted: --status reads a
// SMSGW.INI that is no file, --list reads stores with hostile files beside good messages.
TEST_F(PrivilegeBoundary, HeadlessCommandsSurviveFifoDevZeroAndHugeFiles) {
  const std::string sms = "[SMS-IN]\nSender=+1\nData=hello\n";
  const std::string control = "[Routing]\nSenderAddress=+7\n[Recipients]\nR1=+8\n";
  ASSERT_TRUE(AsMember([&] {
    // The member creates both stores with the setgid bit, so their entries keep the group.
    bool ok = ::mkdir((data_ + "SMS-IN").c_str(), 02770) == 0 &&
              ::mkdir((data_ + "VASPQ").c_str(), 02770) == 0;
    test::WriteFile(data_ + "SMS-IN/A.IN", sms);
    test::WriteFile(data_ + "SMS-IN/B.SMS", sms);
    test::WriteFile(data_ + "VASPQ/A.MMS", "mms");
    test::WriteFile(data_ + "VASPQ/A.INI", control);
    test::WriteFile(data_ + "VASPQ/P.MMS", "mms");
    // This file is opened without O_EXCL and then grown to 64 GiB, like the sparse-file case
    // above.
    int fd = ::open((data_ + "SMS-IN/HUGE.IN").c_str(), O_WRONLY | O_CREAT, 0660);
    ok = ok && fd >= 0 && ::ftruncate(fd, off_t{64} << 30) == 0;
    if (fd >= 0) ::close(fd);
    return ok && ::mkfifo((data_ + "SMS-IN/PIPE.REC").c_str(), 0660) == 0 &&
           ::symlink("/dev/zero", (data_ + "SMS-IN/ZERO.SMS").c_str()) == 0 &&
           ::mkfifo((data_ + "VASPQ/P.INI").c_str(), 0660) == 0;  // a control file
  }));

  // Runs as the member and without PKEXEC_UID, as another member's Console would.
  ConsoleRun received = RunConsole({"--data-dir", data_, "--list", "received-sms"}, false, true);
  ASSERT_TRUE(received.finished);
  EXPECT_EQ(received.code, 0) << received.err;
  // The header counts all five entries in SMS-IN, while only the two readable messages get lines,
  // three newlines in all with the header.
  EXPECT_EQ(received.out.substr(0, received.out.find('\n')), "Received SMS Messages:  5 messages");
  EXPECT_NE(received.out.find("\nA.IN\t+1\t"), std::string::npos) << received.out;
  EXPECT_NE(received.out.find("\nB.SMS\t+1\t"), std::string::npos) << received.out;
  EXPECT_EQ(std::count(received.out.begin(), received.out.end(), '\n'), 3) << received.out;
  // Each refused entry is reported on standard error as its full path followed by " is ".
  for (const char* name : {"HUGE.IN", "PIPE.REC", "ZERO.SMS"})
    EXPECT_NE(received.err.find(data_ + "SMS-IN/" + name + " is "), std::string::npos)
        << received.err;

  ConsoleRun outbound = RunConsole({"--data-dir", data_, "--list", "outbound-mms"}, false, true);
  ASSERT_TRUE(outbound.finished);
  EXPECT_EQ(outbound.code, 0) << outbound.err;
  // Both .MMS files are counted, while P.MMS, whose control file is a FIFO, is checked for no
  // line, only for the FIFO report.
  EXPECT_EQ(outbound.out.substr(0, outbound.out.find('\n')),
            "Outbound MMS Message Queue:  2 messages");
  EXPECT_NE(outbound.out.find("\nA.MMS\t+7\t+8\t"), std::string::npos) << outbound.out;
  EXPECT_NE(outbound.err.find(data_ + "VASPQ/P.INI is a FIFO"), std::string::npos) << outbound.err;

  struct Case {
    const char* what;
    std::function<bool(const std::string&)> plant;
    std::string said;
  };
  const std::vector<Case> cases = {
      {"FIFO", [](const std::string& p) { return ::mkfifo(p.c_str(), 0660) == 0; }, " is a FIFO"},
      {"link to /dev/zero",
       [](const std::string& p) { return ::symlink("/dev/zero", p.c_str()) == 0; },
       " is a symbolic link"},
      {"64 GiB sparse file",
       [](const std::string& p) {
         int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0660);
         bool ok = fd >= 0 && ::ftruncate(fd, off_t{64} << 30) == 0;
         if (fd >= 0) ::close(fd);
         return ok;
       },
       " is larger than"},
  };
  // SMSGW.INI is removed before each plant, so symlink, mkfifo and the O_EXCL open can create it.
  const std::string ini = data_ + "SMSGW.INI";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(ini);
    ASSERT_TRUE(AsMember([&] { return c.plant(ini); }));
    // --status must still print its gateway section and report the planted file on standard error,
    // ending before the deadline.
    ConsoleRun status = RunConsole({"--data-dir", data_, "--status"}, false, true);
    EXPECT_TRUE(status.finished) << "still running after " << kDeadlineSeconds << " s";
    EXPECT_FALSE(status.signalled) << status.err;
    EXPECT_NE(status.out.find("Gateway"), std::string::npos) << status.out;
    EXPECT_NE(status.err.find(ini + c.said), std::string::npos) << status.err;
  }
}

}  // namespace
}  // namespace vyk
