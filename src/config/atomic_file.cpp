#include "config/atomic_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "config/fileops.h"
#include "config/safe_files.h"

namespace vyk::config {

namespace {

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A waiting writer sleeps in flock(2) itself, so that the kernel hands the lock over as
// soon as it is let go (a writer that polled would miss the brief gaps of another that
// takes the lock again at once). A timer of this thread ends the wait with a signal whose
// handler does nothing: flock then returns EINTR.
void Wake(int) {}

int WakeSignal() {
  static const int signal = [] {
    const int s = SIGRTMIN + 5;
    struct sigaction action {};
    action.sa_handler = Wake;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: the wait must end
    ::sigaction(s, &action, nullptr);
    return s;
  }();
  return signal;
}

// Polls when no timer can be had.
bool PollLock(int fd, std::chrono::steady_clock::time_point until) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= until) {
      errno = EWOULDBLOCK;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Takes the lock, waiting at most `wait`; false with errno EWOULDBLOCK when another holds
// it all that time.
bool LockWithin(int fd, std::chrono::milliseconds wait) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  if (errno != EWOULDBLOCK) return false;
  const auto until = std::chrono::steady_clock::now() + wait;
  const int signal = WakeSignal();
  struct sigevent event {};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = signal;
  event._sigev_un._tid = ::gettid();  // sigev_notify_thread_id, which this C library does not name
  timer_t timer;
  if (::timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) return PollLock(fd, until);
  // First at the end of the wait, then again every 20 ms, in case the first signal came
  // just before flock began to sleep.
  struct itimerspec when {};
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
  when.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
  when.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
  when.it_interval.tv_nsec = 20 * 1000000;
  sigset_t wake, previous;
  sigemptyset(&wake);
  sigaddset(&wake, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &wake, &previous);
  bool locked = false;
  int code = 0;
  if (::timer_settime(timer, 0, &when, nullptr) == 0) {
    for (;;) {
      if (::flock(fd, LOCK_EX) == 0) {
        locked = true;
        break;
      }
      if (errno != EINTR) {
        code = errno;
        break;
      }
      if (std::chrono::steady_clock::now() >= until) {
        code = EWOULDBLOCK;
        break;
      }
    }
  } else {
    locked = PollLock(fd, until);
    code = errno;
  }
  ::timer_delete(timer);
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (!locked) errno = code;
  return locked;
}

}  // namespace

std::string LockPathFor(const std::string& file) {
  std::size_t slash = file.rfind('/');
  if (slash == std::string::npos) return "." + file + ".lock";
  return file.substr(0, slash + 1) + "." + file.substr(slash + 1) + ".lock";
}

FileWriteLock::FileWriteLock(const std::string& file) {
  FileError error;
  std::string name;
  int dir = OpenParentDirectory(file, name, &error);
  if (dir < 0) {
    problem_ = error.text.empty() ? file + ": " + std::strerror(error.code) : error.text;
    NoteWriteProblem(problem_);
    return;
  }
  const std::string lockName = "." + name + ".lock";
  const std::string shown = LockPathFor(file);
  int fd = OpenSharedAt(dir, lockName, O_RDWR | O_CREAT, shown, &error);
  if (fd < 0 && error.code == EACCES)  // flock needs no write access
    fd = OpenSharedAt(dir, lockName, O_RDONLY, shown, &error);
  ::close(dir);
  if (fd < 0) {
    problem_ = error.text.empty() ? shown + ": " + std::strerror(error.code) : error.text;
    NoteWriteProblem(problem_);
    return;
  }
  if (!LockWithin(fd, kLockWait)) {
    const int code = errno;
    ::close(fd);
    if (code == EWOULDBLOCK) {
      problem_ = file + " is being changed by another program; try again";
      ReportFileProblem(problem_);
    } else {
      problem_ = shown + ": " + std::strerror(code);
    }
    NoteWriteProblem(problem_);
    return;
  }
  fd_ = fd;
}

FileWriteLock::~FileWriteLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

namespace {

// newFileMode < 0: a new file gets the shared access.
bool Replace(const std::string& file, std::string_view content, int newFileMode) {
  FileError error;
  std::string name;
  const int dir = OpenParentDirectory(file, name, &error);
  if (dir < 0) {
    NoteWriteProblem(error.text.empty() ? file + ": " + std::strerror(error.code) : error.text);
    return false;
  }
  const std::string temp = "." + name + ".tmp";
  auto fail = [&](int code) {
    ::unlinkat(dir, temp.c_str(), 0);
    ::close(dir);
    NoteWriteProblem(file + " cannot be written: " + std::strerror(code));
    errno = code;
    return false;
  };

  // Only a regular file with one link passes its owner and mode on (never set-id bits).
  struct stat old {};
  const bool keep = ::fstatat(dir, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISREG(old.st_mode) && old.st_nlink == 1;
  ::unlinkat(dir, temp.c_str(), 0);  // left by a writer that died, possibly someone else's
  int fd = ::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return fail(errno);
  bool ok = WriteAll(fd, content);
  if (ok) {
    if (keep) {
      if (::fchown(fd, old.st_uid, old.st_gid) != 0 &&
          ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
        // Neither owner nor member of the group: the file becomes ours, mode kept below.
      }
      ok = ::fchmod(fd, old.st_mode & 0777) == 0;
    } else if (newFileMode < 0) {
      ApplySharedAccess(fd, false);
    } else {
      ok = ::fchmod(fd, static_cast<mode_t>(newFileMode)) == 0;
    }
  }
  if (ok) ok = ::fsync(fd) == 0;
  int code = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    code = errno;
  }
  if (ok && ::renameat(dir, temp.c_str(), dir, name.c_str()) != 0) {
    ok = false;
    code = errno;
  }
  if (!ok) return fail(code);
  // The rename itself is made durable through a readable descriptor of the directory.
  int sync = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (sync >= 0) {
    ::fsync(sync);
    ::close(sync);
  }
  ::close(dir);
  return true;
}

}  // namespace

bool ReplaceFileContent(const std::string& file, std::string_view content) {
  return Replace(file, content, -1);
}

bool ReplaceFileContent(const std::string& file, std::string_view content, unsigned newFileMode) {
  return Replace(file, content, static_cast<int>(newFileMode & 07777));
}

}  // namespace vyk::config
