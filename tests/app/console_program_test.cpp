// The built vyksms-console run as a program: --help, --version, the run without a switch,
// the start-up files and row 7, each against a data directory of the test's own.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace vyk {
namespace {

namespace fs = std::filesystem;

std::string BinDir() { return fs::read_symlink("/proc/self/exe").parent_path().string() + "/"; }

struct ProgramRun {
  int code = -1;
  std::string out, err;
};

std::string Drain(int fd) {
  std::string s;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(n));
  return s;
}

// Runs a program with VYKSMS_DATA_DIR set (and the extra "NAME=value" settings; an empty
// value unsets), standard input from /dev/null.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& dataDir, const std::vector<std::string>& env = {}) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    setenv("VYKSMS_DATA_DIR", dataDir.c_str(), 1);
    // Headless: no display for the windows.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    for (const std::string& e : env) {
      std::string name = e.substr(0, e.find('='));
      std::string value = e.substr(name.size() + 1);
      if (value.empty()) unsetenv(name.c_str());
      else setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  ProgramRun r;
  r.err = Drain(err[0]);  // small outputs: the pipes never fill
  r.out = Drain(out[0]);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

class ConsoleProgram : public ::testing::Test {
 protected:
  std::string console_ = BinDir() + "vyksms-console";
  test::TempDir data_;
};

TEST_F(ConsoleProgram, HelpAndVersionFollowGnuConventions) {
  ProgramRun help = RunProgram(console_, {"--help"}, data_.path());
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out.rfind("Usage: vyksms-console", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("/DELETEDATADIR"), std::string::npos);
  EXPECT_NE(help.out.find("--version"), std::string::npos);
  for (const char* option : {"--data-dir DIR", "--user-services", "--relay-messages"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  EXPECT_EQ(help.err, "");

  ProgramRun version = RunProgram(console_, {"--version"}, data_.path());
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out.substr(0, version.out.find('\n')),
            "vyksms-console (Vyk SMS/MMS Gateway Lite Edition) v2010.01.27");
  EXPECT_EQ(version.err, "");

  // Neither touches the data directory.
  EXPECT_FALSE(fs::exists(data_ / "SMSGW.INI"));

  ProgramRun bad = RunProgram(console_, {"--no-such-option"}, data_.path());
  EXPECT_EQ(bad.code, 2);
  EXPECT_NE(bad.err.find("--no-such-option"), std::string::npos);
  EXPECT_EQ(bad.out, "");
}

TEST_F(ConsoleProgram, WithoutASwitchOrDisplayCreatesTheFilesAndPointsAtTheHeadlessCommands) {
  test::WriteFile(data_ / "MMSC.INI", "[MMSC]\nWebPort=8080\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"/root/x"}, {"/q"}, {"-Install"}}) {
    ProgramRun r = RunProgram(console_, args, data_.path());
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.err.find("no display"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--status"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
  }
  struct stat st {};
  ASSERT_EQ(stat((data_ / "SMSGW.INI").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  EXPECT_EQ(st.st_mode & 07777, 0660u);
  EXPECT_EQ(test::ReadFile(data_ / "MMSC.INI"), "[MMSC]\nWebPort=8080\n");  // kept
}

TEST_F(ConsoleProgram, DeleteDataDirWithoutATerminalAnswersNo) {
  ProgramRun r = RunProgram(console_, {"/deletedatadir"}, data_.path());
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.err.find("Delete Configuration files for VykSMS?"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("answered No"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(data_ / "SMSGW.INI"));
}

TEST_F(ConsoleProgram, DeleteDataDirAnsweredYesOnATerminal) {
  test::WriteFile(data_ / "keep-me-not", "x");
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("VYKSMS_DATA_DIR", data_.path().c_str(), 1);
    execl(console_.c_str(), console_.c_str(), "-DELETEDATADIR", static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string seen;
  bool answered = false;
  for (int i = 0; i < 100; ++i) {  // up to 10 s
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      char buf[512];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      seen.append(buf, static_cast<std::size_t>(n));
    }
    if (!answered && seen.find("]?") != std::string::npos) {
      ASSERT_EQ(write(master, "y\n", 2), 2);
      answered = true;
    }
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  close(master);
  EXPECT_TRUE(answered) << seen;
  EXPECT_NE(seen.find("Delete Configuration files for VykSMS?"), std::string::npos) << seen;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(fs::exists(data_.path()));
}

TEST_F(ConsoleProgram, DeleteDataDirIsSilentWhenTheDataDirectoryHoldsTheProgram) {
  // A copy of the Console and its libraries in a directory that is also its data directory.
  fs::path bin = data_ / "Bin";
  fs::create_directory(bin);
  for (const auto& e : fs::directory_iterator(BinDir())) {
    std::string name = e.path().filename().string();
    if (name == "vyksms-console" || name.rfind("libvyk", 0) == 0)
      fs::copy_file(e.path(), bin / name);
  }
  std::string copy = (bin / "vyksms-console").string();
  for (const std::string& dataDir : {bin.string(), data_ / "bin", data_.path()}) {
    ProgramRun r = RunProgram(copy, {"/DELETEDATADIR"}, dataDir);
    EXPECT_EQ(r.code, 0) << dataDir;
    EXPECT_EQ(r.err, "") << dataDir;  // not even asked
  }
  EXPECT_TRUE(fs::exists(bin / "vyksms-console"));
}

// A directory path of `length` bytes below `base` (which ends in '/'), created.
std::string DirectoryOfLength(const std::string& base, std::size_t length) {
  std::string dir = base;
  while (dir.size() + 1 < length) {
    std::size_t part = std::min<std::size_t>(60, length - dir.size() - 1);
    dir += std::string(part, 'd') + "/";
  }
  dir.resize(length - 1);
  dir += '/';
  fs::create_directories(dir);
  return dir;
}

TEST_F(ConsoleProgram, DataDirectoryTooLongForItsFilesIsRefused) {
  // 247 bytes + "MODEMTEST.INI" fill a path of 260 bytes exactly; one more does not fit.
  const std::string fits = DirectoryOfLength(data_ / "a/", 247);
  const std::string tooLong = DirectoryOfLength(data_ / "b/", 248);
  ProgramRun ok = RunProgram(console_, {}, fits);
  EXPECT_EQ(ok.err.find("too long"), std::string::npos) << ok.err;
  EXPECT_TRUE(fs::exists(fits + "SMSGW.INI"));

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"/INSTALLSERVICE"}, {"--status"}}) {
    ProgramRun r = RunProgram(console_, args, tooLong);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err,
              "vyksms-console: the data directory is too long: 248 bytes, at most 247 so that the "
              "paths of its files fit in 260 bytes: " +
                  tooLong + "\n");
    EXPECT_EQ(r.out, "");
  }
  // Given with --data-dir: the same.
  ProgramRun viaOption = RunProgram(console_, {"--data-dir", tooLong}, data_.path());
  EXPECT_EQ(viaOption.code, 1);
  EXPECT_NE(viaOption.err.find("too long"), std::string::npos);
  // Nothing was created, neither in the directory nor in a cut-off parent.
  for (const auto& e : fs::recursive_directory_iterator(data_ / "b"))
    EXPECT_TRUE(e.is_directory()) << e.path();
  EXPECT_FALSE(fs::exists(data_ / "SMSGW.INI"));
}

TEST_F(ConsoleProgram, DataDirOptionWinsOverTheEnvironmentAndIsNoSwitch) {
  test::TempDir other;
  // A directory named like a switch is a directory, not the remove switch.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--data-dir", other.path()},
                                               {"/q", "--data-dir=" + other.path()}}) {
    ProgramRun r = RunProgram(console_, args, data_.path());
    EXPECT_EQ(r.code, 3) << r.err;  // no switch: the windows are missing in this build
    EXPECT_NE(r.err.find("no display"), std::string::npos) << r.err;
  }
  EXPECT_TRUE(fs::exists(other / "SMSGW.INI"));
  EXPECT_TRUE(fs::exists(other / "MMSC.INI"));
  EXPECT_FALSE(fs::exists(data_ / "SMSGW.INI"));

  ProgramRun named = RunProgram(console_, {"--data-dir", "/R", "--version"}, data_.path());
  EXPECT_EQ(named.code, 0) << named.err;
  EXPECT_NE(named.out.find("v2010.01.27"), std::string::npos);

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--data-dir"}, {"/I", "--data-dir="}}) {
    ProgramRun r = RunProgram(console_, args, data_.path());
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("option '--data-dir' needs a directory"), std::string::npos) << r.err;
  }
}

TEST_F(ConsoleProgram, UserServicesWithoutAUserManagerSayWhyInOneLine) {
  test::TempDir runtime;  // no bus socket in it
  for (const std::vector<std::string>& env :
       {std::vector<std::string>{"XDG_RUNTIME_DIR=" + runtime.path(), "DBUS_SESSION_BUS_ADDRESS="},
        {"XDG_RUNTIME_DIR=", "DBUS_SESSION_BUS_ADDRESS="}}) {
    auto t0 = std::chrono::steady_clock::now();
    ProgramRun r = RunProgram(console_, {"--user-services", "/STARTSERVICE"}, data_.path(), env);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5)) << "no hang";
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(
        r.err.rfind(
            "vyksms-console: --user-services: the user's service manager cannot be reached (", 0),
        0u)
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// The elevated copy as pkexec starts it (PKEXEC_UID set): what the windows do not ask of it
// ends with one line and exit code 2 before any file is touched; what they ask runs.
TEST_F(ConsoleProgram, UnderPkexecOnlyWhatTheWindowsAskRuns) {
  const std::vector<std::string> pkexec = {"PKEXEC_UID=1000"};
  const std::string data = data_ / "data/";  // not there yet: nobody may create it
  const std::vector<std::vector<std::string>> refused = {
      {},  // the windows, as root
      {"--data-dir", data, "--relay-messages"},
      {"--data-dir", data, "--relay-messages", "/WIZARD"},
      {"--data-dir", data, "--relay-messages", "--rules-dir", data_ / "rules",
       "--ignore-modem-for-modemmanager", "/dev/null"},
      {"--data-dir", data, "--relay-messages", "--modem-dir", data_.path(), "/MODEMTEST"},
      {"--data-dir", data, "--relay-messages", "--status"},
      {"--data-dir", data, "/INSTALLSERVICE"},
  };
  for (const std::vector<std::string>& args : refused) {
    ProgramRun r = RunProgram(console_, args, data_.path(), pkexec);
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_EQ(r.err.rfind("vyksms-console: refused under pkexec: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(fs::is_empty(data_.path())) << "a refused copy touched the data directory";

  // Past the door, the elevated copy takes only a data directory that exists and that root
  // owns (config/safe_files.h); as another user the copy refuses it in one line.
  fs::create_directory(data);
  fs::permissions(data, fs::perms(02770));
  if (::geteuid() != 0) {
    ProgramRun r = RunProgram(console_, {"--data-dir", data, "--relay-messages", "/MODEMTEST"},
                              data_.path(), pkexec);
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find(data), std::string::npos) << r.err;
    GTEST_SKIP() << "the accepted runs need a root-owned data directory (run as root)";
  }
  // Accepted: the command's boxes come back as relay lines (a device that does not exist
  // is refused by the command itself, after the door) ...
  ProgramRun rule = RunProgram(console_,
                               {"--data-dir", data, "--relay-messages",
                                "--ignore-modem-for-modemmanager", "/dev/vyk-no-such-device"},
                               data_.path(), pkexec);
  EXPECT_EQ(rule.code, 1) << rule.err;
  EXPECT_EQ(rule.out,
            "vyksms-box\t1\t00\tVyk SMS/MMS Gateway Lite Edition (v2010.01.27)\t"
            "No such device: /dev/vyk-no-such-device\n");
  // ... and the GPRS test writes its Result into the data directory it was given (where the
  // page has put the hand-off file first; without one the page has given up on the test).
  test::WriteFile(data + "MODEMTEST.INI", "[ModemTest]\nModemName=usb-Demo\n");
  ProgramRun gprs = RunProgram(console_, {"--data-dir", data, "--relay-messages", "/MODEMTEST"},
                               data_.path(), pkexec);
  EXPECT_EQ(gprs.code, 0) << gprs.err;
  EXPECT_NE(test::ReadFile(data + "MODEMTEST.INI").find("Result="), std::string::npos);

  // The same command lines without pkexec are the Console's own business again.
  ProgramRun plain = RunProgram(console_, {"--data-dir", data, "/WIZARD"}, data_.path());
  EXPECT_EQ(plain.code, 3) << plain.err;
}

}  // namespace
}  // namespace vyk
