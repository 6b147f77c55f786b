// The narrow door of the elevated copy. Under pkexec the Console runs as root on behalf of
// any member of the group vyksms, so it accepts only what the windows ask of it:
//   - one of the five service switches (stop, start, restart, install, remove; in any of the
//     table's spellings), optionally with the quiet switch;
//   - "/MODEMTEST" (the GPRS test), or "/DELETEDATADIR";
//   - the command "--clear-journal", or "--ignore-modem-for-modemmanager DEVICE" (a device
//     under /dev/);
// each with "--data-dir DIR" (an absolute path) and "--relay-messages", both required, once
// each, before a command: the copy works on the directory the Console named, and relays its
// boxes instead of asking anything on a terminal (a question gets its safe answer). Anything
// else (no operation at all, which would open the windows as root; "/WIZARD"; any other
// option; an extra argument; two operations) is refused before any file is touched.
#pragma once

#include <string>
#include <vector>

namespace vyk::app {

// Empty when the elevated copy accepts `args` (the command line after the program name);
// otherwise why not, in one line.
std::string ElevatedRefusal(const std::vector<std::string>& args);

// Exit code of a refused command line.
inline constexpr int kElevatedRefusedExitCode = 2;

}  // namespace vyk::app
