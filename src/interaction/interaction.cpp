#include "interaction/interaction.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

extern char** environ;

namespace vyk {

namespace {
Interaction* g_port = nullptr;

Interaction& TerminalPort() {
  static std::unique_ptr<Interaction> port = MakeTerminalInteraction();
  return *port;
}

Answer ShowBox(std::string_view text, Icon icon, Buttons buttons, bool foreground, bool owned = false) {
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
  return StartDetached(std::vector<std::string>{program, argument}, workingDirectory);
}

bool StartDetached(const std::vector<std::string>& arguments, const std::string& workingDirectory) {
  if (arguments.empty()) return false;
  // A double fork leaves no child to reap: the grandchild is adopted by init. The
  // grandchild reports a failed chdir or exec through a pipe that closes by itself on a
  // successful exec, so the caller learns whether the program started.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return false;
  pid_t child = ::fork();
  if (child < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return false;
  }
  if (child == 0) {
    ::close(report[0]);
    ::setsid();
    pid_t grandchild = ::fork();
    if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
    auto fail = [&]() {
      int error = errno;
      ssize_t ignored = ::write(report[1], &error, sizeof error);
      (void)ignored;
      ::_exit(127);
    };
    if (!workingDirectory.empty() && ::chdir(workingDirectory.c_str()) != 0) fail();
    int devnull = ::open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      ::dup2(devnull, 0);
      ::dup2(devnull, 1);
      ::dup2(devnull, 2);
    }
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    fail();
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  bool forked = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  // End of file without a word: the program runs. The grandchild of a failed fork never
  // existed, and the child's copy of the write end closed when it exited.
  int error = 0;
  ssize_t n;
  while ((n = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  return forked && n == 0;
}

}  // namespace vyk
