// "--status [--json]": the Status page's figures for runs without a display.
#pragma once

#include <string>
#include <vector>

namespace vyk::app {

// Prints the status (plain text, or one JSON object with "--json"); exit code 0 when the
// gateway service is installed and active, 1 otherwise, 2 for an unknown argument.
int RunStatusCommand(const std::vector<std::string>& args);

}  // namespace vyk::app
