// vyksms-console: the interactive Console and its own one-shot (elevated) copy.
#include <cstdio>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/startup.h"
#include "app/switches.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);

  if (auto code = vyk::app::RunCommand(args)) return *code;

  vyk::app::PrepareConfiguration();
  if (auto code = vyk::app::RunOneShotSwitches(args)) return *code;

  std::fprintf(stderr,
               "vyksms-console: the windows (setup wizard and main sheet) are not part of this "
               "build.\nUse a one-shot switch or a command; see 'vyksms-console --help'.\n");
  return 3;
}
