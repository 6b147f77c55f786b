// The headless modem commands of the Console: listing the modems and testing one from a
// terminal (over SSH, say).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vyk::modem {

// "--list-modems": one line per modem name, with the device it maps to.
int RunListModemsCommand(const std::vector<std::string>& args);

// "--test-modem NAME [--pin PIN|-]": runs the modem test with the terminal, printing the
// dialogue as it happens (the PIN shown as "****"); exit code 0 only when the modem passed,
// 130 when interrupted (Ctrl+C abandons the test and releases the port), 2 for a wrong
// command line or a PIN that is not 4 to 8 digits. With "--pin -" the PIN is one line of
// standard input, asked for without echo on a terminal: a PIN among the arguments can be
// read by every user of the machine.
int RunTestModemCommand(const std::vector<std::string>& args);

// The dialogue text made readable on one line: CR, LF, ESC and other controls escaped.
std::string VisibleText(std::string_view text);

}  // namespace vyk::modem
