/*
 * Starts the modem simulator as a child process for one test and takes the pseudo-terminal path
 * from the first line it prints. The simulator writes its dialogue to a temporary record file,
 * which Record, Commands and Answers parse afresh on each call. The destructor stops and reaps the
 * child unless WaitExit already reaped it, then deletes the record file. PortHoldingProcess forks
 * a child that opens the port, keeps its descriptors across exec and becomes a copy of sleep named
 * ModemManager, holding the port until the object is destroyed.
 */
#include "sim_modem.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "modem/serial_port.h"

namespace vyk::modem::test {

std::string BinDirectory() {
  char path[PATH_MAX];
  // readlink does not NUL-terminate, so the returned length builds the string; on failure the
  // simulator is looked up relative to the working directory.
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string exe(path, static_cast<std::size_t>(n));
  // Cuts at the last slash, so "/x/bin/tests" gives "/x/bin".
  return exe.substr(0, exe.rfind('/'));
}

SimModem::SimModem(std::vector<std::string> options) {
  char pattern[] = "/tmp/modem-sim-record-XXXXXX";
  // Only the unique name is handed to the simulator, so the descriptor is closed at once.
  int fd = ::mkstemp(pattern);
  if (fd >= 0) ::close(fd);
  recordPath_ = pattern;
  std::string program = BinDirectory() + "/modem-sim";
  std::vector<std::string> args = {program, "--record", recordPath_};
  args.insert(args.end(), options.begin(), options.end());
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe");
  pid_ = ::fork();
  if (pid_ == 0) {
    // A test that crashes takes its modem with it: a simulator left behind would keep the
    // test's output pipe open and the test runner waiting for it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    // execv needs a null-terminated array of mutable char pointers, which std::string::data gives.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  // The parent has closed its write end, so if exec fails the child's _exit closes the pipe and
  // this loop ends on EOF with whatever was read.
  std::string line;
  char c;
  while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(out[0]);
  // An empty or non-device line throws, so a constructed SimModem always has a device path.
  if (line.rfind("/dev/", 0) != 0) throw std::runtime_error("modem-sim did not start: " + line);
  device_ = line;
}

SimModem::~SimModem() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  ::unlink(recordPath_.c_str());
}

// Polls without blocking every 10 ms, so ms=100 allows up to 10 checks. Clearing pid_ stops the
// destructor from signalling a reaped process.
bool SimModem::WaitExit(int ms) {
  for (int waited = 0; waited < ms; waited += 10) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::vector<std::string> SimModem::Record() const {
  std::vector<std::string> lines;
  std::ifstream in(recordPath_);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::vector<std::string> SimModem::Commands() const {
  std::vector<std::string> commands;
  for (const std::string& line : Record())
    if (line.rfind("RX@", 0) == 0) {
      // "RX@115200 ATE0V1" yields "ATE0V1"; a line with no space or nothing after it is skipped.
      std::size_t space = line.find(' ');
      std::string command = space == std::string::npos ? "" : line.substr(space + 1);
      if (!command.empty()) commands.push_back(command);
    }
  return commands;
}

int SimModem::Answers() const {
  int n = 0;
  for (const std::string& line : Record())
    if (line.rfind("TX ", 0) == 0) ++n;
  return n;
}

PortHoldingProcess::PortHoldingProcess(const std::string& device) {
  char pattern[] = "/tmp/modem-holder-XXXXXX";
  // On failure dir_ stays empty and pid_ stays -1, so the destructor does nothing.
  if (!::mkdtemp(pattern)) return;
  dir_ = pattern;
  const std::string program = dir_ + "/ModemManager";
  // The copy gives the holder its process name.
  std::filesystem::copy_file("/bin/sleep", program);
  int ready[2];
  // The write end closes on exec, so the parent waits until the holder runs under its
  // new name.
  if (::pipe2(ready, O_CLOEXEC) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(ready[0]);
    OpenError error;
    auto port = OpenSerialPort(device, &error);
    // Exiting also closes ready[1], so the parent's read returns even when the port cannot be
    // opened.
    if (!port) ::_exit(3);
    // Keep the port (its descriptor, lock and exclusive mode) across exec.
    for (int fd = 3; fd < 64; ++fd)
      if (fd != ready[1]) ::fcntl(fd, F_SETFD, 0);
    ::execl(program.c_str(), "ModemManager", "60", static_cast<char*>(nullptr));
    ::_exit(4);
  }
  ::close(ready[1]);
  char c;
  (void)!::read(ready[0], &c, 1);  // returns when the exec closed the pipe
  ::close(ready[0]);
}

PortHoldingProcess::~PortHoldingProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  // Removes the copied program with its directory.
  if (!dir_.empty()) std::filesystem::remove_all(dir_);
}

}  // namespace vyk::modem::test
