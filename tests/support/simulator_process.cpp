/*
 * Starts a simulator from the test program's own directory with posix_spawn, giving the child the
 * parent's environment with VYKSMS_DATA_DIR replaced. WaitExit polls without blocking until a
 * deadline. The destructor kills and reaps a child still running. A reaped child's pid is
 * forgotten, so it is never signalled again.
 */
#include "support/simulator_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

extern char** environ;

namespace vyk::test {

std::string ProgramDirectory() {
  char buf[4096];
  // readlink adds no terminator, so the string takes exactly n bytes. On failure it is empty,
  // rfind gives npos and npos + 1 is 0, so the result is "". For example, "/b/tests/ui_test" gives
  // "/b/tests/".
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string exe(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
  return exe.substr(0, exe.rfind('/') + 1);
}

SimulatorProcess::SimulatorProcess(const std::string& program, const std::vector<std::string>& args,
                                   const std::string& dataDir) {
  std::vector<std::string> argv = {ProgramDirectory() + program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> a;
  for (std::string& s : argv) a.push_back(s.data());
  a.push_back(nullptr);
  std::vector<std::string> env;
  // 16 is the length of "VYKSMS_DATA_DIR=", so an inherited setting is dropped and the child sees
  // only the one added below.
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "VYKSMS_DATA_DIR=", 16) != 0) env.emplace_back(*e);
  env.push_back("VYKSMS_DATA_DIR=" + dataDir);
  std::vector<char*> envp;
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  // posix_spawn does not search PATH, so a[0] must be the full path built above.
  if (::posix_spawn(&pid_, a[0], nullptr, nullptr, a.data(), envp.data()) != 0) pid_ = -1;
}

SimulatorProcess::~SimulatorProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

void SimulatorProcess::Terminate() {
  if (pid_ > 0) ::kill(pid_, SIGTERM);
}

int SimulatorProcess::WaitExit(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return -1;
  auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      // A child ended by a signal is reported shell-style: SIGTERM (15) gives 143.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int RunSimulatorOnce(const std::string& program, std::vector<std::string> args,
                     const std::string& dataDir) {
  // args is a copy, so the caller's vector is untouched. A child still running after 10 s gives -1
  // and is then killed by the destructor.
  args.push_back("--once");
  SimulatorProcess p(program, args, dataDir);
  return p.WaitExit(std::chrono::seconds(10));
}

bool WaitForFile(const std::string& path, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  struct stat st {};
  while (::stat(path.c_str(), &st) != 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace vyk::test
