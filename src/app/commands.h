// The Console's GNU-style long options (--help, --version and the headless commands).
// They are told apart from the one-shot switches by their leading "--", which no switch
// text has.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vyk::app {

struct Command {
  const char* name;     // "--status"
  const char* usage;    // the usage line's argument part, e.g. "[--json]"
  const char* summary;  // one line for --help
  // Runs with the arguments after the command's name; returns the exit code.
  int (*run)(const std::vector<std::string>& args);
};

// Every long command, in the order --help lists them.
const std::vector<Command>& Commands();

// Applies the start-up options (ApplyStartupOptions: --data-dir, --user-services,
// --relay-messages; an exit code when they fail), then runs the long command that follows
// them, if there is one; nothing otherwise. An unknown "--" option prints a short error
// and gives exit code 2. The first call of a run, before the directory library is used.
std::optional<int> RunCommand(const std::vector<std::string>& args);

void PrintUsage();
void PrintVersion();

}  // namespace vyk::app
