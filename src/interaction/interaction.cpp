/*
 * Routes the core's boxes and detached starts through one process-wide port: a port that has been
 * set wins, otherwise a terminal port made on first use serves. ScopedUi swaps the pointer and
 * puts back the one it found, so nested scopes must end in reverse order.
 */
#include "interaction/interaction.h"

#include <vector>

#include "process/process.h"

namespace vyk {

namespace {
Interaction* g_port = nullptr;

Interaction& TerminalPort() {
  // Made once, on the first call with no port set, and kept for the life of the process.
  static std::unique_ptr<Interaction> port = MakeTerminalInteraction();
  return *port;
}

Answer ShowBox(std::string_view text, Icon icon, Buttons buttons, bool foreground,
               bool owned = false) {
  // Title and default button keep Message's defaults: the product title and the first button.
  Message m;
  m.text = std::string(text);
  m.icon = icon;
  m.buttons = buttons;
  m.foreground = foreground;
  m.owned = owned;
  return Ui().Show(m);
}
}  // namespace

Interaction& Ui() { return g_port ? *g_port : TerminalPort(); }
void SetUi(Interaction* port) { g_port = port; }

ScopedUi::ScopedUi(Interaction& port) : previous_(g_port) { g_port = &port; }
ScopedUi::~ScopedUi() { g_port = previous_; }

Answer ShowError(std::string_view text, bool foreground) {
  return ShowBox(text, Icon::Error, Buttons::Ok, foreground);
}
Answer ShowInfo(std::string_view text, bool foreground) {
  return ShowBox(text, Icon::Information, Buttons::Ok, foreground);
}
Answer Ask(std::string_view text, Buttons buttons, bool foreground) {
  return ShowBox(text, Icon::Question, buttons, foreground);
}
Answer ShowOwned(std::string_view text, Icon icon, Buttons buttons) {
  return ShowBox(text, icon, buttons, false, true);
}

bool StartDetached(const std::string& program, const std::string& argument,
                   const std::string& workingDirectory) {
  // The program goes first, so the vector is {program, argument}.
  return StartDetached(std::vector<std::string>{program, argument}, workingDirectory);
}

bool StartDetached(const std::vector<std::string>& arguments, const std::string& workingDirectory) {
  return process::StartDetached(arguments, workingDirectory);
}

}  // namespace vyk
