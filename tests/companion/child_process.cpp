/*
 * Starts a program with posix_spawn, with its stdin on /dev/null and its stdout (and stderr when
 * asked) on a pipe whose read end the object keeps in out_. Output is pulled in by ReadSome and
 * stored in buffer_. WaitForLine takes text from buffer_ up to and including a matching line, and
 * ReadAll hands over all of it; both run the same deadline loop. Wait reaps the child and clears
 * pid_, so the destructor kills and reaps only a child that Wait has not reaped, and closes the
 * pipe if it is still open.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

extern char** environ;

namespace vyk::test {

namespace {

// Copies the caller's environment without any name listed in unsetEnvironment or setEnvironment,
// then appends the setEnvironment pairs, so an overridden variable appears once, with its new
// value. An entry without '=' is compared as a whole name.
std::vector<std::string> Environment(const ChildOptions& options) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool drop = false;
    for (const auto& u : options.unsetEnvironment) drop |= (u == name);
    for (const auto& s : options.setEnvironment) drop |= (s.first == name);
    if (!drop) env.push_back(entry);
  }
  for (const auto& s : options.setEnvironment) env.push_back(s.first + "=" + s.second);
  return env;
}

// The pointers point into `strings`, which must stay alive and keep its size until the spawn; the
// trailing nullptr ends the list as posix_spawn expects.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (auto& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options) {
  int pipeFds[2];
  // Both ends are close-on-exec. The dup2 copies onto stdout and stderr do not carry that flag, so
  // in the child only those copies survive exec.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  if (options.mergeStderr) posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (!options.workingDirectory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
  }
  // Copied because posix_spawn takes non-const char* and the parameter's strings are const.
  std::vector<std::string> args = argv;
  std::vector<std::string> env = Environment(options);
  std::vector<char*> argp = Pointers(args);
  std::vector<char*> envp = Pointers(env);
  pid_t pid = -1;
  int rc = argv[0].find('/') == std::string::npos
               ? ::posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data())
               : ::posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  // Right after this the parent closes its write end, so read() sees end of file once the child
  // closes its output; if the parent kept it open, ReadAll would always run until its timeout.
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  // When the spawn fails, both pipe ends are closed and pid_ stays -1, so started() reports false
  // and Wait returns -1.
  if (rc != 0) {
    ::close(pipeFds[0]);
    return;
  }
  pid_ = pid;
  out_ = pipeFds[0];
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) ::close(out_);
}

bool ChildProcess::ReadSome(int timeoutMs) {
  if (out_ < 0) return false;
  struct pollfd p {
    out_, POLLIN, 0
  };
  // A poll timeout or error returns false and leaves out_ open, so a later call can still read.
  if (::poll(&p, 1, timeoutMs) <= 0) return false;
  char buf[4096];
  ssize_t n = ::read(out_, buf, sizeof buf);
  // 0 means end of file. out_ is closed and reset, so every later call returns false at once.
  if (n <= 0) {
    ::close(out_);
    out_ = -1;
    return false;
  }
  buffer_.append(buf, static_cast<size_t>(n));
  return true;
}

std::string ChildProcess::WaitForLine(const std::string& text, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    size_t start = 0;
    // Each pass rescans buffer_ from the start. Lines without `text` stay buffered, and an
    // unfinished last line waits for more output.
    for (size_t end; (end = buffer_.find('\n', start)) != std::string::npos; start = end + 1) {
      std::string line = buffer_.substr(start, end - start);
      if (line.find(text) != std::string::npos) {
        buffer_.erase(0, end + 1);
        return line;
      }
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Gives "" when the deadline has passed, when a poll times out, or at end of output.
    if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) return "";
  }
}

std::string ChildProcess::ReadAll(int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Timeout and end of output both end the loop. Everything buffered, including lines that
    // WaitForLine skipped, is returned, and buffer_ is left empty.
    if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) break;
  }
  std::string all;
  all.swap(buffer_);
  return all;
}

int ChildProcess::Wait() {
  if (pid_ <= 0) return -1;
  int status = 0;
  pid_t r = ::waitpid(pid_, &status, 0);
  // Cleared even when waitpid fails, so the destructor never signals or waits on this pid again.
  pid_ = -1;
  // A child ended by a signal, such as SIGKILL, gives -1.
  return r > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vyk::test
