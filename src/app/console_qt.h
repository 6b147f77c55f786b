// The interactive Console on Qt: the application object, the Qt interaction port, the
// wizard and the main sheet around the start-up steps.
#pragma once

#include <string>
#include <vector>

#include "app/startup.h"

namespace vyk::ui {

// True when a display is there to open windows on (or a Qt platform is named).
bool DisplayAvailable();

// Hooks the windows that pages and the interaction port open: the message list windows of
// the Status page's View buttons and the MMS details dialog.
void RegisterWindowOpeners();

// Runs the interactive Console; returns the exit code.
int RunWindows(int& argc, char** argv, const std::vector<std::string>& args,
               const app::StartupState& startup);

}  // namespace vyk::ui
