// Self-elevation: the Console's own executable run through pkexec with one switch, waited
// for at most the elevation wait, its relayed boxes shown here afterwards.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "companion/directories.h"
#include "interaction/interaction.h"
#include "process/process.h"
#include "service/admin.h"
#include "service/relay.h"
#include "service/services.h"

namespace vyk::service {

namespace {

constexpr const char* kElevationQuestion =
    "Administrator rights are required for service installation or modification.\r\n\r\n"
    "If you continue, the system will ask you to confirm that you will allow this application to "
    "assume administrator rights to perform this task.\r\n\r\nDo you wish to continue?";

// pkexec's own exit codes: the user dismissed its dialog, or it could not authorise or
// run the program.
constexpr int kElevationDismissed = 126;
constexpr int kElevationFailed = 127;
constexpr std::size_t kRelayLimit = 1 << 20;  // what is kept of the copy's output

void ShowElevationError(const std::string& text) {
  Message m;
  m.text = text;
  m.icon = Icon::Error;
  m.foreground = true;
  Ui().Show(m);
}

}  // namespace

std::vector<std::string> ElevatedCommand(const std::string& switchText) {
  return ElevatedCommand(switchText, {});
}

std::vector<std::string> ElevatedCommand(const std::string& switchText,
                                         const std::vector<std::string>& arguments) {
  const ServiceSetup& s = CurrentServiceSetup();
  std::vector<std::string> command = {
      OwnExecutable(), "--data-dir",
      s.dataDirectory.empty() ? companion::ProgramDataDirectory() : s.dataDirectory};
  // Nothing else: the copy runs as root under pkexec, which takes these two and the
  // operation only (no --user-services: root's own manager is not the user's).
  command.push_back("--relay-messages");
  command.push_back(switchText);
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

bool OfferElevation(bool elevated, const char* switchText) {
  const ServiceSetup& setup = CurrentServiceSetup();
  if (elevated || !IsVistaOrLater() || setup.userManager) return false;
  Message q;
  q.text = kElevationQuestion;  // no icon
  q.buttons = Buttons::YesNoCancel;
  q.taskModal = true;
  q.foreground = true;
  if (Ui().Show(q) != Answer::Yes) return false;
  return RunElevatedCopy(switchText, setup.elevationWait);
}

bool RunElevatedCopy(const std::string& switchText, std::chrono::milliseconds wait) {
  return RunElevatedCopy(switchText, {}, wait).ran;
}

ElevatedRun RunElevatedCopy(const std::string& switchText,
                            const std::vector<std::string>& arguments,
                            std::chrono::milliseconds wait) {
  const ServiceSetup& setup = CurrentServiceSetup();
  ElevatedRun run;
  std::vector<std::string> argv = ElevatedCommand(switchText, arguments);
  argv.insert(argv.begin(), setup.elevationProgram);

  // The copy's standard output comes back through a pipe: its relayed boxes. Its end is
  // its exit, not the end of the pipe: a program it started may hold the pipe open. A copy
  // still running after the wait is left to finish; its pipe is kept drained (so that its
  // last boxes do not block it) and its exit collected in the background.
  process::Options options;
  options.output = process::Stream::Capture;
  options.outputLimit = kRelayLimit;
  process::Child copy = process::Child::Start(argv, options);
  if (!copy.Started()) {
    ShowElevationError("Could not start " + setup.elevationProgram +
                       " to obtain administrator rights: " + std::strerror(copy.StartError()));
    return run;
  }
  const bool ended = copy.WaitFor(wait);
  const std::string relayed = copy.Output();
  const int exitCode = copy.ExitCode();
  if (!ended) copy.ReapInBackground();

  std::vector<Message> boxes = ParseRelayed(relayed);
  for (Message& m : boxes) Ui().Show(m);
  run.boxes = boxes.size();
  run.ended = ended;
  if (ended) run.exitCode = exitCode;
  if (ended) {
    if (exitCode == kElevationDismissed) return run;
    if (exitCode == kElevationFailed) {
      char buf[200];
      std::snprintf(buf, sizeof buf,
                    "%s could not run the Console with administrator rights (exit code %d).",
                    setup.elevationProgram.c_str(), kElevationFailed);
      ShowElevationError(buf);
      return run;
    }
  }
  run.ran = true;
  return run;
}

}  // namespace vyk::service
