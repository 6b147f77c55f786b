/*
 * Reads a device and an optional rules directory from the arguments. When a directory is given,
 * the udev setup is pointed at it. Then the ignore rule is written and the file it went to is
 * printed.
 */
#include "app/modem_rule_command.h"

#include <cstdio>

#include "interaction/interaction.h"
#include "modem/mm_ignore_rule.h"

namespace vyk::app {

int RunModemRuleCommand(const std::vector<std::string>& args) {
  std::string device;
  std::string rulesDirectory;
  // The first argument starting with '/' becomes the device. A second such argument, an empty
  // argument or a trailing --rules-dir clears the device, so the usage is printed. /dev/ttyUSB0
  // --rules-dir /tmp/r passes, while /dev/a /dev/b fails.
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--rules-dir" && i + 1 < args.size()) {
      rulesDirectory = args[++i];
    } else if (device.empty() && !args[i].empty() && args[i][0] == '/') {
      device = args[i];
    } else {
      device.clear();
      break;
    }
  }
  if (device.empty()) {
    std::fprintf(stderr,
                 "vyksms-console: --ignore-modem-for-modemmanager takes a device path "
                 "(/dev/ttyUSB0) and optionally --rules-dir DIR\n");
    return 2;
  }
  if (!rulesDirectory.empty()) {
    // Only the rules directory of the current setup is replaced; the rest of the setup is kept.
    modem::UdevSetup setup = modem::CurrentUdevSetup();
    setup.rulesDirectory = rulesDirectory;
    modem::SetUdevSetup(setup);
  }
  std::string error;
  if (!modem::WriteModemIgnoreRule(device, &error)) {
    ShowError(error);
    return 1;
  }
  std::printf("ModemManager will leave %s alone: the rule is in %s\n", device.c_str(),
              modem::ModemRuleFile().c_str());
  // Flushed so the message is out before the exit code is returned.
  std::fflush(stdout);
  return 0;
}

}  // namespace vyk::app
