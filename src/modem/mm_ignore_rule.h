// The udev rule that makes ModemManager leave a modem alone: ModemManager probes every
// serial port it is not told to ignore and keeps it open meanwhile, so the modem test (and
// the gateway service) find the port busy. A device given the udev property
// ID_MM_DEVICE_IGNORE=1 is not touched. The rule matches the modem by its serial identity
// (ID_SERIAL, the by-id name's source) when udev knows it, else by its kernel name, and
// goes into one file of the system's rules directory; writing it needs root.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace vyk::modem {

inline constexpr const char* kUdevRulesDirectory = "/etc/udev/rules.d/";
inline constexpr const char* kModemRuleFileName = "70-vyksms-modem.rules";

// Where the rule goes and how udev is asked; tests point them at their own directory and a
// stand-in for udevadm. Under pkexec the setup in force is always this default one: the
// elevated copy writes into /etc/udev/rules.d/ and nowhere else.
struct UdevSetup {
  std::string rulesDirectory = kUdevRulesDirectory;
  std::string udevadm = "udevadm";  // looked up on PATH unless it holds a '/'
  // Whether this process writes the rule itself: -1 when its effective user is root,
  // 0 never (the elevated copy writes it), 1 always.
  int writeDirectly = -1;
};
const UdevSetup& CurrentUdevSetup();
void SetUdevSetup(UdevSetup setup);
bool WritesRuleDirectly();

using UdevProperties = std::map<std::string, std::string>;

// The KEY=VALUE lines of "udevadm info --query=property"; other lines are skipped.
UdevProperties ParseUdevProperties(std::string_view text);

// The properties udev holds for `device`; empty when udevadm is missing or knows nothing.
UdevProperties ReadUdevProperties(const std::string& device);

// The rule line for `device` with its udev properties: matched by ENV{ID_SERIAL} when that
// is present and made of safe characters, else by KERNEL== the device's name. Empty when
// neither can be put into a rule safely (quotes, blanks, control characters).
std::string IgnoreRuleLine(const std::string& device, const UdevProperties& properties);

// The rule file's full path in the setup's rules directory.
std::string ModemRuleFile();

// The rule for `device` as it would be written (its properties read from udev).
struct IgnoreRule {
  std::string line;  // empty when the device cannot be matched
  std::string file;
};
IgnoreRule ModemIgnoreRule(const std::string& device);

// `content` with `line` added as a line of its own, unless a line equal to it (blanks at the
// ends aside) is there already; every other line is kept as it stands.
std::string WithRuleLine(std::string_view content, const std::string& line);

// Writes the rule for `device` into the rule file (atomically; a new file is 0644 and owned
// by this process's user, as udev's rule files are), then has udev reload its rules and
// replay the device's events. True on success; otherwise false with one line in `error`.
bool WriteModemIgnoreRule(const std::string& device, std::string* error);

// True when a program named ModemManager holds `device` open: seen among the device's
// holders, or, where ModemManager's open files cannot be seen (it runs as root, the Console
// does not), the device is busy while ModemManager runs.
bool HeldByModemManager(const std::string& device);

}  // namespace vyk::modem
