// What the window tests inside the systemd container share: a shell command's output, and
// the two units taken away before and after each test.
#pragma once

#include <string>

namespace vyk::test {

// Runs a shell command; its standard output without the final line breaks.
std::string Shell(const std::string& command);

// Stops, disables and removes VykSMS.service and VykMMSC.service with their drop-ins.
void RemoveServiceUnits();

}  // namespace vyk::test
