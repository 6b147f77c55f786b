// vyksms-console: the interactive Console and its own one-shot (elevated) copy.
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/console_qt.h"
#include "app/elevated_arguments.h"
#include "app/startup.h"
#include "app/switches.h"
#include "process/pkexec.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // The elevated copy (root under pkexec) does only what the windows ask of it; anything
  // else ends here, before any file or directory is looked at.
  const bool elevatedCopy = vyk::process::RunningUnderPkexec();
  if (elevatedCopy) {
    if (std::string refusal = vyk::app::ElevatedRefusal(args); !refusal.empty()) {
      std::fprintf(stderr, "vyksms-console: refused under pkexec: %s\n", refusal.c_str());
      return vyk::app::kElevatedRefusedExitCode;
    }
  }

  // Sorting and case folding follow the user's locale; numbers keep the C form.
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");

  if (auto code = vyk::app::RunCommand(args)) return *code;

  vyk::app::StartupState startup = vyk::app::PrepareConfiguration();
  if (auto code = vyk::app::RunOneShotSwitches(args)) return *code;
  if (elevatedCopy) return vyk::app::kElevatedRefusedExitCode;  // never the windows as root

  // The windows see the command line without the start-up options (already applied).
  vyk::app::StartupOptions options;
  std::string error;
  vyk::app::TakeStartupOptions(args, options, error);
  return vyk::ui::RunWindows(argc, argv, args, startup);
}
