#include "process/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <thread>

extern char** environ;

namespace vyk::process {

namespace {

// The slice in which a waiting caller looks for the program's end while its pipes are quiet.
constexpr int kSliceMs = 20;

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A write to a program that has closed its input fails with EPIPE instead of raising
// SIGPIPE, which would end this process.
ssize_t WriteWithoutSigpipe(int fd, const char* data, std::size_t size) {
  sigset_t pipeSignal;
  sigset_t previous;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  sigset_t pending;
  sigemptyset(&pending);
  ::sigpending(&pending);
  const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
  ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  ssize_t n = ::write(fd, data, size);
  const int error = errno;
  if (n < 0 && error == EPIPE && !wasPending) {
    timespec none{};
    while (::sigtimedwait(&pipeSignal, nullptr, &none) < 0 && errno == EINTR) {
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = error;
  return n;
}

// Reads what is there without blocking, keeping at most `limit` bytes in `into`. False at
// end of file or on an error other than "nothing yet".
bool ReadReady(int fd, std::string* into, std::size_t limit, bool* cut) {
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      if (into) {
        std::size_t room = into->size() < limit ? limit - into->size() : 0;
        std::size_t take = std::min(room, static_cast<std::size_t>(n));
        into->append(buf, take);
        if (take < static_cast<std::size_t>(n) && cut) *cut = true;
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

// Waits for `pid` to end while throwing away what comes through `fds`; closes them.
void DrainAndReap(pid_t pid, std::vector<int> fds) {
  int status = 0;
  for (;;) {
    pid_t r = ::waitpid(pid, &status, fds.empty() ? 0 : WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) break;
    if (r < 0) continue;
    std::vector<pollfd> p;
    for (int fd : fds) p.push_back({fd, POLLIN, 0});
    if (::poll(p.data(), p.size(), 200) > 0) {
      std::vector<int> open;
      for (const pollfd& q : p) {
        if (q.revents == 0 || ReadReady(q.fd, nullptr, 0, nullptr)) open.push_back(q.fd);
        else ::close(q.fd);
      }
      fds = std::move(open);
    }
  }
  for (int fd : fds) ::close(fd);
}

}  // namespace

Child Child::Start(const std::vector<std::string>& argv, const Options& options) {
  Child c;
  c.limit_ = options.outputLimit;
  if (argv.empty() || argv[0].empty()) {
    c.startError_ = ENOENT;
    return c;
  }
  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  auto closeAll = [&] {
    for (int* p : {in, out, err}) {
      CloseFd(p[0]);
      CloseFd(p[1]);
    }
  };
  if ((options.input && ::pipe2(in, O_CLOEXEC) != 0) ||
      (options.output == Stream::Capture && ::pipe2(out, O_CLOEXEC) != 0) ||
      (options.errors == Stream::Capture && ::pipe2(err, O_CLOEXEC) != 0)) {
    c.startError_ = errno;
    closeAll();
    return c;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.input) posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  else if (options.nullInput)
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  auto route = [&](Stream how, int pipeEnd, int target) {
    if (how == Stream::Capture) posix_spawn_file_actions_adddup2(&actions, pipeEnd, target);
    else if (how == Stream::Null)
      posix_spawn_file_actions_addopen(&actions, target, "/dev/null", O_WRONLY, 0);
  };
  route(options.output, out[1], STDOUT_FILENO);
  route(options.errors, err[1], STDERR_FILENO);
  if (!options.workingDirectory.empty())
    posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());

  // The program starts with no signal blocked and SIGPIPE at its default, whatever this
  // thread blocks or this process ignores.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (options.newSession) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&attributes, flags);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  int error = ::posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  CloseFd(in[0]);
  CloseFd(out[1]);
  CloseFd(err[1]);
  if (error != 0) {
    c.startError_ = error;
    closeAll();
    return c;
  }
  c.pid_ = pid;
  c.inputFd_ = in[1];
  c.output_.fd = out[0];
  c.errors_.fd = err[0];
  if (options.input) c.input_ = *options.input;
  for (int fd : {c.inputFd_, c.output_.fd, c.errors_.fd})
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  // Nothing to write: the program sees the end of its input at once.
  if (c.inputFd_ >= 0 && c.input_.empty()) CloseFd(c.inputFd_);
  return c;
}

Child::Child(Child&& other) noexcept { *this = std::move(other); }

Child& Child::operator=(Child&& other) noexcept {
  if (this == &other) return *this;
  if (Started() && !ended_) ReapInBackground();
  CloseAll();
  pid_ = other.pid_;
  startError_ = other.startError_;
  inputFd_ = other.inputFd_;
  input_ = std::move(other.input_);
  inputSent_ = other.inputSent_;
  output_ = std::move(other.output_);
  errors_ = std::move(other.errors_);
  limit_ = other.limit_;
  ended_ = other.ended_;
  status_ = other.status_;
  other.pid_ = -1;
  other.inputFd_ = -1;
  other.output_.fd = -1;
  other.errors_.fd = -1;
  other.ended_ = false;
  return *this;
}

Child::~Child() {
  if (Started() && !ended_) ReapInBackground();
  CloseAll();
}

void Child::CloseAll() {
  CloseFd(inputFd_);
  CloseFd(output_.fd);
  CloseFd(errors_.fd);
}

bool Child::Collect(bool block) {
  if (ended_ || !Started()) return ended_;
  for (;;) {
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
    if (r == pid_) {
      status_ = status;
      ended_ = true;
    } else if (r < 0 && errno == EINTR) {
      continue;
    } else if (r < 0) {
      // Not (or no longer) this process's child: nothing left to reap.
      status_ = -1;
      ended_ = true;
    }
    return ended_;
  }
}

void Child::DrainReady() {
  for (Captured* c : {&output_, &errors_})
    if (c->fd >= 0 && !ReadReady(c->fd, &c->text, limit_, &c->cut)) CloseFd(c->fd);
}

bool Child::Poll(int timeoutMs) {
  std::vector<pollfd> p;
  if (inputFd_ >= 0) p.push_back({inputFd_, POLLOUT, 0});
  for (Captured* c : {&output_, &errors_})
    if (c->fd >= 0) p.push_back({c->fd, POLLIN, 0});
  int n = ::poll(p.empty() ? nullptr : p.data(), p.size(), timeoutMs);
  if (n <= 0) return false;
  for (const pollfd& q : p) {
    if (q.revents == 0) continue;
    if (q.fd == inputFd_) {
      ssize_t w =
          WriteWithoutSigpipe(inputFd_, input_.data() + inputSent_, input_.size() - inputSent_);
      if (w > 0) inputSent_ += static_cast<std::size_t>(w);
      // All written, or the program will read no more: it sees the end of its input.
      if (inputSent_ == input_.size() || (w < 0 && errno != EAGAIN && errno != EINTR))
        CloseFd(inputFd_);
    }
  }
  DrainReady();
  return true;
}

bool Child::WaitFor(std::chrono::milliseconds wait) {
  if (!Started()) return true;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    // Its end is its exit, not the end of its pipes: a program it started may hold them.
    if (Collect(false)) {
      DrainReady();
      CloseAll();
      return true;
    }
    const auto rest = deadline - std::chrono::steady_clock::now();
    if (rest <= std::chrono::steady_clock::duration::zero()) {
      DrainReady();
      return false;
    }
    // Rounded up, so that the wait is never cut short.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(rest).count();
    Poll(static_cast<int>(std::min<long long>(left, kSliceMs)));
  }
}

void Child::Wait() {
  while (!WaitFor(std::chrono::hours(1))) {
  }
}

int Child::ExitCode() const {
  return ended_ && status_ >= 0 && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

void Child::Signal(int signal) {
  if (Started() && !ended_) ::kill(pid_, signal);
}

void Child::Kill() {
  if (!Started() || ended_) return;
  if (::kill(pid_, SIGKILL) != 0) {
    // Not ours to kill (a program that changed its user, as pkexec does): it is left to
    // finish and reaped then.
    ReapInBackground();
    return;
  }
  Collect(true);
  DrainReady();
  CloseAll();
}

void Child::ReapInBackground() {
  if (Started() && !ended_) {
    CloseFd(inputFd_);
    std::vector<int> fds;
    for (Captured* c : {&output_, &errors_}) {
      if (c->fd >= 0) fds.push_back(c->fd);
      c->fd = -1;
    }
    const pid_t pid = pid_;
    try {
      std::thread(DrainAndReap, pid, std::move(fds)).detach();
    } catch (...) {
      // No thread to be had: the pipes are closed at least; the exit stays uncollected.
      for (int fd : fds) ::close(fd);
    }
  }
  CloseAll();
  pid_ = -1;
  ended_ = false;
}

Result Run(const std::vector<std::string>& argv, const Options& options,
           std::optional<std::chrono::milliseconds> timeLimit) {
  Result r;
  Child c = Child::Start(argv, options);
  r.startError = c.StartError();
  if (!c.Started()) return r;
  r.started = true;
  if (timeLimit) {
    if (!c.WaitFor(*timeLimit)) {
      r.timedOut = true;
      r.output = c.Output();
      r.errors = c.Errors();
      r.outputCut = c.OutputCut();
      c.Kill();
      return r;
    }
  } else {
    c.Wait();
  }
  r.exitCode = c.ExitCode();
  r.output = c.Output();
  r.errors = c.Errors();
  r.outputCut = c.OutputCut();
  return r;
}

bool StartDetached(const std::vector<std::string>& argv, const std::string& workingDirectory) {
  Options o;
  o.nullInput = true;
  o.output = Stream::Null;
  o.errors = Stream::Null;
  o.workingDirectory = workingDirectory;
  o.newSession = true;
  Child c = Child::Start(argv, o);
  if (!c.Started()) return false;
  c.ReapInBackground();
  return true;
}

}  // namespace vyk::process
