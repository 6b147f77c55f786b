/*
 * Checks the command line of the copy running under pkexec against a fixed set of accepted forms,
 * and returns the first reason to refuse it or an empty string. ElevatedRefusal walks the
 * arguments once. It counts data directory options, relay flags, quiet switches and operations,
 * and refuses a malformed value as soon as it meets one. Only after the walk are the counts
 * judged. Quoted makes any argument it cites printable, and IsDevicePath checks the one device the
 * modem rule command takes.
 */
#include "app/elevated_arguments.h"

#include <initializer_list>
#include <string_view>

#include "app/switches.h"

namespace vyk::app {

namespace {

constexpr std::string_view kDataDir = "--data-dir";
constexpr std::string_view kRelay = "--relay-messages";
constexpr std::string_view kClearJournal = "--clear-journal";
constexpr std::string_view kModemRule = "--ignore-modem-for-modemmanager";

// An argument as it may be quoted back: control characters escaped, cut to 80 bytes.
std::string Quoted(std::string_view text) {
  // Each byte below 32 and DEL becomes \x with two lowercase hex digits, so a newline shows as
  // \x0a. Only the first 80 bytes are copied; an 85-byte text gets its first 80 bytes and then ...
  // inside the closing quote.
  std::string out = "'";
  for (std::size_t i = 0; i < text.size() && i < 80; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 32 || c == 127) {
      static const char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (text.size() > 80) out += "...";
  return out + "'";
}

// Wraps the single argument in a list of its own so HasSwitch judges it alone, and is true at the
// first switch that matches.
bool IsAny(const std::string& arg, std::initializer_list<Switch> switches) {
  for (Switch s : switches)
    if (HasSwitch({arg}, s)) return true;
  return false;
}

// A device path as the windows give it: below /dev/, no "." or ".." step, no control
// characters.
bool IsDevicePath(std::string_view device) {
  // Needs at least one byte after /dev/ and at most 200 bytes in all.
  if (device.substr(0, 5) != "/dev/" || device.size() == 5 || device.size() > 200) return false;
  for (char c : device)
    if (static_cast<unsigned char>(c) < 32 || c == 127) return false;
  // Splits after the leading slash at each '/': /dev/ttyUSB0 gives the steps dev and ttyUSB0. The
  // loop runs while start <= size, so /dev/x/ ends with an empty step and is refused, as is a
  // doubled slash.
  std::size_t start = 1;
  while (start <= device.size()) {
    std::size_t end = device.find('/', start);
    if (end == std::string_view::npos) end = device.size();
    std::string_view step = device.substr(start, end - start);
    if (step.empty() || step == "." || step == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

std::string ElevatedRefusal(const std::vector<std::string>& args) {
  int dataDirs = 0;
  int relays = 0;
  int quiets = 0;
  int operations = 0;
  bool serviceSwitch = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string directory;
    // Both --data-dir DIR and --data-dir=DIR are taken. The separate form consumes the next
    // argument, so that argument is never read as a switch of its own. Every occurrence is
    // counted, and a repeat is caught after the walk.
    if (a == kDataDir || a.rfind(std::string(kDataDir) + "=", 0) == 0) {
      if (a == kDataDir) {
        if (i + 1 >= args.size()) return "--data-dir needs a directory";
        directory = args[++i];
      } else {
        directory = a.substr(kDataDir.size() + 1);
      }
      if (directory.empty() || directory.front() != '/')
        return "the data directory must be an absolute path, not " + Quoted(directory);
      ++dataDirs;
    } else if (a == kRelay) {
      ++relays;
    } else if (a == kClearJournal) {
      ++operations;
      // The command must be the last argument, so the data directory and relay options have to
      // come before it.
      if (i + 1 != args.size()) return "--clear-journal takes no argument";
    } else if (a == kModemRule) {
      ++operations;
      // Exactly one argument, the device, must follow; ++i then skips it so it is not read as an
      // option.
      if (i + 2 != args.size())
        return "--ignore-modem-for-modemmanager takes one device and nothing after it";
      if (!IsDevicePath(args[i + 1]))
        return "--ignore-modem-for-modemmanager needs a device under /dev/, not " +
               Quoted(args[i + 1]);
      ++i;
    } else if (IsAny(a, {Switch::Quiet})) {
      ++quiets;
    } else if (IsAny(a, {Switch::StopService, Switch::StartService, Switch::RestartService,
                         Switch::InstallService, Switch::RemoveService})) {
      ++operations;
      serviceSwitch = true;
    } else if (IsAny(a, {Switch::DeleteDataDir, Switch::ModemTest})) {
      ++operations;
    } else {
      return Quoted(a) + " is not accepted with administrator rights";
    }
  }
  // The order of these checks decides the message. A line with no operation gets this answer
  // before anything is said about the data directory or the relay flag.
  if (operations == 0)
    return "no operation given: the windows are never opened with administrator rights";
  if (operations > 1) return "one operation at a time";
  // The quiet switch is accepted once, and only when the operation was one of the service
  // switches.
  if (quiets > 1 || (quiets == 1 && !serviceSwitch))
    return "the quiet switch goes once, with a service switch only";
  if (dataDirs != 1) return "--data-dir DIR is required, once";
  if (relays != 1) return "--relay-messages is required, once";
  return {};
}

}  // namespace vyk::app
