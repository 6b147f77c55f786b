#include "modem/mm_ignore_rule.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "config/atomic_file.h"
#include "modem/serial_port.h"
#include "process/pkexec.h"
#include "process/process.h"

namespace vyk::modem {

namespace {

UdevSetup& Setup() {
  static UdevSetup setup;
  return setup;
}

// The setup in force: the elevated copy (root under pkexec) always writes into the
// system's rules directory and asks the system's udevadm, whatever was set.
const UdevSetup& InForce() {
  static const UdevSetup system;
  return process::RunningUnderPkexec() ? system : Setup();
}

constexpr std::size_t kOutputLimit = 1 << 16;  // what is kept of udevadm's answer

// Runs `argv` with standard input and error on /dev/null; its exit code (-1 when it could
// not run or did not exit normally), its standard output in `output` when given.
int Run(const std::vector<std::string>& argv, std::string* output) {
  process::Options options;
  options.nullInput = true;
  options.output = output ? process::Stream::Capture : process::Stream::Null;
  options.errors = process::Stream::Null;
  options.outputLimit = kOutputLimit;
  process::Result r = process::Run(argv, options);
  if (output) *output = std::move(r.output);
  return r.exitCode;
}

// Characters that stand for themselves inside a quoted udev match value: no quote, no
// blank, no escape, no glob or alternative ('*', '?', '[', '|').
bool SafeMatchValue(std::string_view value, std::string_view extra) {
  if (value.empty() || value.size() > 200) return false;
  for (char c : value) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              extra.find(c) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

std::string BaseName(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Resolved(const std::string& device) {
  char resolved[PATH_MAX];
  return ::realpath(device.c_str(), resolved) ? std::string(resolved) : device;
}

std::string Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return std::string(s);
}

bool ReadWhole(const std::string& path, std::string& content, std::string* error) {
  content.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    if (error) *error = "Cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      content.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (error) *error = "Cannot read " + path + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    break;
  }
  ::close(fd);
  return true;
}

}  // namespace

const UdevSetup& CurrentUdevSetup() { return InForce(); }
void SetUdevSetup(UdevSetup setup) { Setup() = std::move(setup); }

bool WritesRuleDirectly() {
  const int mode = InForce().writeDirectly;
  return mode < 0 ? ::geteuid() == 0 : mode != 0;
}

UdevProperties ParseUdevProperties(std::string_view text) {
  UdevProperties properties;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t eq = line.find('=');
    if (eq == 0 || eq == std::string_view::npos) continue;
    properties[std::string(line.substr(0, eq))] = std::string(line.substr(eq + 1));
  }
  return properties;
}

UdevProperties ReadUdevProperties(const std::string& device) {
  std::string output;
  if (Run({InForce().udevadm, "info", "--query=property", "--name=" + device}, &output) != 0)
    return {};
  return ParseUdevProperties(output);
}

std::string IgnoreRuleLine(const std::string& device, const UdevProperties& properties) {
  std::string match;
  auto serial = properties.find("ID_SERIAL");
  if (serial != properties.end() && SafeMatchValue(serial->second, "#+-.:=@_")) {
    match = "ENV{ID_SERIAL}==\"" + serial->second + "\"";
  } else {
    auto devname = properties.find("DEVNAME");
    std::string kernel = BaseName(devname != properties.end() ? devname->second : Resolved(device));
    if (!SafeMatchValue(kernel, "._-")) return {};
    match = "KERNEL==\"" + kernel + "\"";
  }
  return "ACTION==\"add|change\", SUBSYSTEM==\"tty\", " + match +
         ", ENV{ID_MM_DEVICE_IGNORE}=\"1\"";
}

std::string ModemRuleFile() {
  std::string dir = InForce().rulesDirectory;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir + kModemRuleFileName;
}

IgnoreRule ModemIgnoreRule(const std::string& device) {
  return {IgnoreRuleLine(device, ReadUdevProperties(device)), ModemRuleFile()};
}

std::string WithRuleLine(std::string_view content, const std::string& line) {
  const std::string wanted = Trimmed(line);
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    std::string_view l = content.substr(start, end == std::string_view::npos ? end : end - start);
    if (Trimmed(l) == wanted) return std::string(content);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  std::string out(content);
  if (out.empty()) out = "# Modems that ModemManager leaves alone (written by vyksms-console).\n";
  else if (out.back() != '\n') out += '\n';
  return out + wanted + "\n";
}

bool WriteModemIgnoreRule(const std::string& device, std::string* error) {
  auto fail = [error](std::string text) {
    if (error) *error = std::move(text);
    return false;
  };
  struct stat s {};
  if (::stat(device.c_str(), &s) != 0) return fail("No such device: " + device);
  if (!S_ISCHR(s.st_mode)) return fail(device + " is not a serial device.");
  IgnoreRule rule = ModemIgnoreRule(device);
  if (rule.line.empty())
    return fail("No udev rule can match " + device +
                ": its name holds characters a rule cannot match.");

  std::string dir = InForce().rulesDirectory;
  if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
    return fail("Cannot create " + dir + ": " + std::strerror(errno));
  {
    // One writer at a time: a lock on the directory itself, so no lock file is left in it.
    int lock = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock < 0) return fail("Cannot open " + dir + ": " + std::strerror(errno));
    while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
    }
    const std::string& target = rule.file;  // a link there is replaced, not written through
    std::string content;
    std::string readError;
    bool ok = ReadWhole(target, content, &readError);
    if (ok) {
      std::string updated = WithRuleLine(content, rule.line);
      if (updated != content && !config::ReplaceFileContent(target, updated, 0644)) {
        readError = "Cannot write " + rule.file + ": " + std::strerror(errno);
        ok = false;
      }
    }
    ::close(lock);
    if (!ok) return fail(readError);
  }

  // udev reloads its rules and replays the device's events; ModemManager lets go of a port
  // for certain when the modem is plugged in again.
  if (Run({InForce().udevadm, "control", "--reload-rules"}, nullptr) != 0)
    return fail("The rule is in " + rule.file +
                ", but udev could not be told to reload its rules (" + InForce().udevadm +
                " control --reload-rules failed).");
  // The replay may find the device gone (unplugged meanwhile): not an error of the rule.
  Run({InForce().udevadm, "trigger", "--action=change", "--subsystem-match=tty",
       "--sysname-match=" + BaseName(Resolved(device))},
      nullptr);
  return true;
}

namespace {

// A process named ModemManager whose open files this process cannot see (it runs as root,
// this program as a user).
bool ModemManagerUnseen() {
  DIR* proc = ::opendir("/proc");
  if (!proc) return false;
  bool found = false;
  while (dirent* d = ::readdir(proc)) {
    if (d->d_name[0] < '1' || d->d_name[0] > '9') continue;
    const std::string dir = std::string("/proc/") + d->d_name;
    std::string comm;
    if (!ReadWhole(dir + "/comm", comm, nullptr) ||
        Trimmed(comm.substr(0, comm.find('\n'))) != "ModemManager")
      continue;
    if (::access((dir + "/fd").c_str(), R_OK | X_OK) != 0) {
      found = true;
      break;
    }
  }
  ::closedir(proc);
  return found;
}

}  // namespace

bool HeldByModemManager(const std::string& device) {
  for (const PortHolder& h : FindPortHolders(device))
    if (h.program == "ModemManager") return true;
  // Where its open files are hidden: a busy port while ModemManager runs is taken to be
  // held by it (it opens the ports it probes exclusively).
  if (!ModemManagerUnseen()) return false;
  OpenError error;
  return !OpenSerialPort(device, &error) && error.busy;
}

}  // namespace vyk::modem
