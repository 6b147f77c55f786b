/*
 * Opens a terminal device as a Port in raw 8N1 mode for exclusive use, and turns a failed open
 * into a message that names the programs holding the device. OpenSerialPort takes the non-blocking
 * descriptor, the advisory lock and TIOCEXCL, then hands the descriptor to TerminalPort, which
 * owns it and gives all three back when destroyed. TerminalPort's Write and Read loop over the
 * non-blocking descriptor and wait by poll against deadlines taken from ModemClock, in slices
 * short enough that a cancel request is noticed. AccessErrorText calls FindPortHolders, which
 * scans /proc for processes with a descriptor on the same device.
 */
#include "modem/serial_port.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "config/text.h"
#include "modem/cancel.h"
#include "modem/clock.h"

namespace vyk::modem {

namespace {

// Any speed not listed (1200, or 115201) gives false and leaves *out untouched, so SetLine changes
// nothing for it.
bool SpeedConstant(unsigned bps, speed_t* out) {
  switch (bps) {
    case 2400: *out = B2400; return true;
    case 4800: *out = B4800; return true;
    case 9600: *out = B9600; return true;
    case 19200: *out = B19200; return true;
    case 38400: *out = B38400; return true;
    case 57600: *out = B57600; return true;
    case 115200: *out = B115200; return true;
    case 230400: *out = B230400; return true;
    case 460800: *out = B460800; return true;
    case 921600: *out = B921600; return true;
    default: return false;
  }
}

// A wait of `realMs` cut into slices, so that a cancelled operation is seen soon.
int Slice(std::int64_t realMs) {
  // A wait longer than kCancelSliceMs is cut to one slice; the caller loops, checks
  // CancelRequested and works out the time left again. Callers only pass a positive time left.
  return static_cast<int>(realMs < kCancelSliceMs ? realMs : kCancelSliceMs);
}

class TerminalPort final : public Port {
 public:
  TerminalPort(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  // Gives back, in reverse order, what OpenSerialPort took: the lock, the exclusive mode and the
  // descriptor.
  ~TerminalPort() override {
    ::flock(fd_, LOCK_UN);
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
  }

  const std::string& Name() const override { return name_; }

  // Starts from the current settings, so the raw mode, CLOCAL, CREAD and no-CRTSCTS set at open
  // stay. It also returns false when the settings cannot be read.
  bool SetLine(unsigned bps) override {
    speed_t speed;
    if (!SpeedConstant(bps, &speed)) return false;
    termios t{};
    if (::tcgetattr(fd_, &t) != 0) return false;
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    t.c_cflag &= ~(PARENB | CSTOPB | CSIZE);
    t.c_cflag |= CS8;
    ::tcsetattr(fd_, TCSANOW, &t);  // a failure to apply is ignored, as the line may still work
    return true;
  }

  void SetTimeouts(const PortTimeouts& timeouts) override { timeouts_ = timeouts; }

  // Deadline = writeTotalConstantMs + writeTotalMultiplier × size. With kTestTimeouts (multiplier
  // 0, constant 15000), any write gets 15 s whatever its length. Partial writes drop what went out
  // and loop. EAGAIN (output queue full) and a zero-byte write fall through to the deadline check
  // and a poll for room.
  bool Write(std::string_view data) override {
    Clock& clock = ModemClock();
    const std::int64_t deadline = clock.NowMs() + timeouts_.writeTotalConstantMs +
                                  static_cast<std::int64_t>(timeouts_.writeTotalMultiplier) *
                                      static_cast<std::int64_t>(data.size());
    while (!data.empty()) {
      ssize_t n = ::write(fd_, data.data(), data.size());
      if (n > 0) {
        data.remove_prefix(static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN) return false;
      const std::int64_t left = deadline - clock.NowMs();
      if (left <= 0) return true;  // a write still pending at its time-out counts as done
      // A cancel makes the write report failure, as a lost line would.
      if (CancelRequested()) return false;
      pollfd p{fd_, POLLOUT, 0};
      int r = ::poll(&p, 1, Slice(clock.RealMs(left)));
      // Only error flags without POLLOUT end the write. A poll time-out or a poll failure just
      // loops back to the write and the deadline check.
      if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) && !(p.revents & POLLOUT))
        return false;
    }
    return true;
  }

  // The wait is capped at readTotalConstantMs (1000 in both tables), so waitMs 5000 waits at most
  // 1 s. A negative wait becomes 0, which means one read attempt and then 0 on EAGAIN.
  long Read(char* buffer, std::size_t room, long waitMs) override {
    if (room == 0) return 0;
    long wait = waitMs;
    if (wait > timeouts_.readTotalConstantMs) wait = timeouts_.readTotalConstantMs;
    if (wait < 0) wait = 0;
    Clock& clock = ModemClock();
    const std::int64_t deadline = clock.NowMs() + wait;
    for (;;) {
      ssize_t n = ::read(fd_, buffer, room);
      if (n > 0) return static_cast<long>(n);
      // With VMIN 1 and O_NONBLOCK, an empty queue gives EAGAIN, so 0 bytes only comes at hang-up.
      if (n == 0) return -1;  // end of file: the other side hung up
      if (errno == EINTR) continue;
      if (errno != EAGAIN) return -1;
      const std::int64_t left = deadline - clock.NowMs();
      // A cancel returns 0 ("nothing came"), not -1, so the caller sees no line error.
      if (left <= 0 || CancelRequested()) return 0;
      pollfd p{fd_, POLLIN, 0};
      int r = ::poll(&p, 1, Slice(clock.RealMs(left)));
      if (r < 0 && errno != EINTR) return -1;
      // Error flags without POLLIN mean the line is gone. An interrupted poll loops and reads
      // again.
      if (r > 0 && !(p.revents & POLLIN) && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return -1;
    }
  }

 private:
  int fd_;
  std::string name_;
  // Open-time time-outs apply until SetTimeouts replaces them.
  PortTimeouts timeouts_ = kOpenTimeouts;
};

// The process's short name from /proc/<pid>/comm, without its trailing newline. Empty when the
// file cannot be opened or read.
std::string ProgramName(int pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/comm", pid);
  FILE* f = std::fopen(path, "r");
  if (!f) return {};
  char name[64] = {};
  if (!std::fgets(name, sizeof name, f)) name[0] = 0;
  std::fclose(f);
  std::string s(name);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

}  // namespace

// Each failure path gives back what was taken before it. *error is written on success too, with
// code 0 and both flags false.
std::unique_ptr<Port> OpenSerialPort(const std::string& path, OpenError* error) {
  OpenError e;
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    e.code = errno;
    e.busy = (e.code == EBUSY);  // TIOCEXCL set by the holder
    if (error) *error = e;
    return nullptr;
  }
  // Exclusive use: no further opens (TIOCEXCL, which root may pass) and an advisory lock
  // that every well-behaved user of serial ports takes.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // A lock already held reports EBUSY, so a held lock and a TIOCEXCL refusal at open both read
    // as busy.
    e.code = (errno == EWOULDBLOCK) ? EBUSY : errno;
    e.busy = (e.code == EBUSY);
    ::close(fd);
    if (error) *error = e;
    return nullptr;
  }
  termios t{};
  if (::tcgetattr(fd, &t) != 0) {
    e.code = errno;
    // A file that opens but is no terminal (a regular file, for one) fails here. It holds the lock
    // but not yet TIOCEXCL, so only the lock is released.
    e.noTerminal = true;
    ::flock(fd, LOCK_UN);
    ::close(fd);
    if (error) *error = e;
    return nullptr;
  }
  ::ioctl(fd, TIOCEXCL);
  ::cfmakeraw(&t);
  // CLOCAL ignores the modem control lines and CREAD turns the receiver on. Hardware flow control
  // is turned off. The speed is left as the device had it until SetLine.
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~(PARENB | CSTOPB | CSIZE | CRTSCTS);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;  // with O_NONBLOCK: EAGAIN when empty, 0 only at hang-up
  t.c_cc[VTIME] = 0;
  ::tcsetattr(fd, TCSANOW, &t);
  ::tcflush(fd, TCIOFLUSH);
  if (error) *error = e;
  return std::make_unique<TerminalPort>(fd, path);
}

// A character device is matched by st_rdev, so a descriptor opened through another path to the
// same device counts. Other files are matched by device and inode. The result is empty when the
// path cannot be stat'd or /proc cannot be opened.
std::vector<PortHolder> FindPortHolders(const std::string& path) {
  std::vector<PortHolder> holders;
  struct stat target {};
  if (::stat(path.c_str(), &target) != 0) return holders;
  DIR* proc = ::opendir("/proc");
  if (!proc) return holders;
  const int self = static_cast<int>(::getpid());
  while (dirent* d = ::readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(d->d_name, &end, 10);
    // Skips entries of /proc that are not process numbers ("self", "sys") and this process itself.
    if (!end || *end || pid <= 0 || pid == self) continue;
    std::string fdDir = std::string("/proc/") + d->d_name + "/fd";
    DIR* fds = ::opendir(fdDir.c_str());
    if (!fds) continue;  // another user's process: not visible
    bool holds = false;
    while (dirent* f = ::readdir(fds)) {
      if (f->d_name[0] == '.') continue;
      struct stat s {};
      // stat on /proc/<pid>/fd/<n> follows the link to the open file itself.
      if (::stat((fdDir + "/" + f->d_name).c_str(), &s) != 0) continue;
      bool same = S_ISCHR(target.st_mode)
                      ? (S_ISCHR(s.st_mode) && s.st_rdev == target.st_rdev)
                      : (s.st_dev == target.st_dev && s.st_ino == target.st_ino);
      if (same) {
        holds = true;
        break;
      }
    }
    ::closedir(fds);
    // One entry per process, however many descriptors it has on the device.
    if (holds) holders.push_back({ProgramName(static_cast<int>(pid)), static_cast<int>(pid)});
  }
  ::closedir(proc);
  return holders;
}

// The head and the system's text are bounded to 500 characters, and so is the busy line. The
// holder lines may grow the text to 1024. The code is shown in hex, so EBUSY (16 on Linux) reads
// "Error 10".
std::string AccessErrorText(const std::string& name, const OpenError& error) {
  constexpr std::size_t kCapacity = 500;
  char head[kCapacity];
  std::snprintf(head, sizeof head, "Unable to access modem at %s -- Error %X -- ", name.c_str(),
                static_cast<unsigned>(error.code));
  std::string text = head;
  config::AppendBounded(text, std::strerror(error.code), kCapacity);
  if (!error.busy) return text;
  config::AppendBounded(text, "\r\nAnother application is already using this device.", kCapacity);
  // Who holds it, where that can be seen: the first thing a user needs to know.
  constexpr std::size_t kWithHolder = 1024;
  for (const PortHolder& h : FindPortHolders(name)) {
    char line[160];
    std::snprintf(line, sizeof line, "\r\nIt is held by %s (process %d).",
                  h.program.empty() ? "an unknown program" : h.program.c_str(), h.pid);
    config::AppendBounded(text, line, kWithHolder);
    // The hint is added only when the holder's short name is exactly "ModemManager".
    if (h.program == "ModemManager")
      config::AppendBounded(
          text,
          "\r\nModemManager probes serial modems; to make it leave this device alone, give the "
          "device the udev property ID_MM_DEVICE_IGNORE=1 (a rule in /etc/udev/rules.d/), then "
          "reload the rules and plug the modem in again.",
          kWithHolder);
  }
  return text;
}

}  // namespace vyk::modem
