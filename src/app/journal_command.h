// "--clear-journal": the event log viewer's Clear Event Log, run as the elevated one-shot
// copy (pkexec) when the user has no rights to clear the system journal.
#pragma once

#include <string>
#include <vector>

namespace vyk::app {

// Rotates and vacuums the system journal. Exit code 0 when cleared, 1 when it failed, 4
// without administrator rights, 2 for an unexpected argument.
int RunClearJournalCommand(const std::vector<std::string>& args);

}  // namespace vyk::app
