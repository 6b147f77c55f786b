// The interactive half of start-up: the wizard when no modem is configured (or on request),
// the main sheet, and the questions asked when it closes. The windows are given as an
// interface so that these steps run, and are tested, without a display.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vyk::app {

class ConsoleWindows {
 public:
  virtual ~ConsoleWindows() = default;
  // Runs the setup wizard modally; its result (< 1: cancelled or failed).
  virtual int RunWizard() = 0;
  // Runs the main sheet modally until it closes.
  virtual void RunMainSheet() = 0;
  // Runs a long operation (service control) so the windows keep painting; returns when done.
  virtual void RunLong(const std::function<void()>& operation) = 0;
};

// True when the wizard runs first: Modem1 is empty or the wizard switch is present.
bool WizardWanted(const std::vector<std::string>& args);

// Stops running services under the wait dialog and turns on the debug logs of the three
// configuration files (what happens before the wizard opens).
void PrepareForWizard(ConsoleWindows& windows);

// The questions after the main sheet has closed: restart when a restart is pending and a
// service runs; activate when the services are not both running and a modem is configured.
void ClosingQuestions(ConsoleWindows& windows);

// Steps 6 to 10 of start-up after the switches; returns the exit code.
int RunInteractive(const std::vector<std::string>& args, ConsoleWindows& windows);

}  // namespace vyk::app
