// "--ignore-modem-for-modemmanager DEVICE": writes the udev rule that makes ModemManager
// leave the modem on DEVICE alone (modem/mm_ignore_rule.h). Needs root; the Add Modem
// dialog and the wizard run it as the elevated copy when a modem test found ModemManager
// holding the port.
#pragma once

#include <string>
#include <vector>

namespace vyk::app {

// Arguments: DEVICE [--rules-dir DIR] (DIR instead of /etc/udev/rules.d/). Exit code 0 when
// the rule is in place and udev reloaded its rules, 1 when that failed (an error box says
// why), 2 for wrong arguments.
int RunModemRuleCommand(const std::vector<std::string>& args);

}  // namespace vyk::app
