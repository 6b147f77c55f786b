// vyksms-console: the interactive Console and its own one-shot (elevated) copy.
#include <clocale>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/console_windows.h"
#include "app/startup.h"
#include "app/switches.h"

int main(int argc, char** argv) {
  // Sorting and case folding follow the user's locale; numbers keep the C form.
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  std::vector<std::string> args(argv + 1, argv + argc);

  if (auto code = vyk::app::RunCommand(args)) return *code;

  vyk::app::StartupState startup = vyk::app::PrepareConfiguration();
  if (auto code = vyk::app::RunOneShotSwitches(args)) return *code;

  // The windows see the command line without the start-up options (already applied).
  vyk::app::StartupOptions options;
  std::string error;
  vyk::app::TakeStartupOptions(args, options, error);
  return vyk::ui::RunWindows(argc, argv, args, startup);
}
