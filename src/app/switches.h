// The one-shot switches of the command line.
//
// A switch is present when one whole argument equals one of its texts, ignoring case. (A
// substring search over the whole command line would fire on any path or long option that
// happens to contain "/R" or "-I".) The table is tested in order; the first row with an
// action runs it and gives the exit code.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vyk::app {

enum class Switch {
  Quiet,
  StopService,
  StartService,
  RestartService,
  InstallService,
  RemoveService,
  DeleteDataDir,
  ModemTest,
  Wizard,
};

// The texts of a switch, in the order of the table.
const std::vector<std::string>& SwitchTexts(Switch s);

// True when one of `args` equals one of the switch's texts, ignoring case.
bool HasSwitch(const std::vector<std::string>& args, Switch s);

// Runs the first one-shot switch present and returns its exit code; nothing when no
// one-shot switch is present (the interactive Console runs). The start-up options are
// taken out first (never matched as switches); with --relay-messages every box of the
// action goes to standard output as a relay line (service/relay.h) instead of being shown.
std::optional<int> RunOneShotSwitches(const std::vector<std::string>& args);

// Row 7: asks "Delete Configuration files for VykSMS?" and on Yes removes the private data
// directory; silent when the program directory is that directory (ignoring case) or lies
// inside it. The second form takes both directories (each ending in '/').
void DeleteDataDirectory();
void DeleteDataDirectory(const std::string& privateDir, const std::string& programDir);

}  // namespace vyk::app
