// Self-elevation: the Console's own executable run through pkexec with one switch, waited
// for at most the elevation wait, its relayed boxes shown here afterwards.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "companion/directories.h"
#include "interaction/interaction.h"
#include "service/admin.h"
#include "service/relay.h"
#include "service/services.h"

extern char** environ;

namespace vyk::service {

namespace {

constexpr const char* kElevationQuestion =
    "Administrator rights are required for service installation or modification.\r\n\r\n"
    "If you continue, the system will ask you to confirm that you will allow this application "
    "to assume administrator rights to perform this task.\r\n\r\nDo you wish to continue?";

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

// Reads what is there without blocking; false at end of file or on an error.
bool ReadSome(int fd, std::string& into) {
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      if (into.size() < kRelayLimit) into.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

// A copy still running when the wait ends is left to finish; a thread keeps its pipe
// drained (so that its last boxes do not block it) and collects its exit, so that no
// zombie stays behind.
void ReapLater(pid_t pid, int fd) {
  std::thread([pid, fd] {
    std::string discarded;
    int status = 0;
    for (;;) {
      pid_t r = ::waitpid(pid, &status, WNOHANG);
      if (r == pid || (r < 0 && errno != EINTR)) break;
      pollfd p{fd, POLLIN, 0};
      if (fd >= 0 && ::poll(&p, 1, 200) > 0) {
        if (!ReadSome(fd, discarded)) {
          // End of the pipe: nothing more to drain; wait for the exit itself.
          ::close(fd);
          ::waitpid(pid, &status, 0);
          return;
        }
        discarded.clear();
      } else if (fd < 0) {
        ::waitpid(pid, &status, 0);
        break;
      }
    }
    if (fd >= 0) ::close(fd);
  }).detach();
}

}  // namespace

std::vector<std::string> ElevatedCommand(const std::string& switchText) {
  return ElevatedCommand(switchText, {});
}

std::vector<std::string> ElevatedCommand(const std::string& switchText,
                                         const std::vector<std::string>& arguments) {
  const ServiceSetup& s = CurrentServiceSetup();
  std::vector<std::string> command = {OwnExecutable(), "--data-dir",
                                      s.dataDirectory.empty() ? companion::ProgramDataDirectory()
                                                              : s.dataDirectory};
  if (s.userManager) command.push_back("--user-services");
  command.push_back("--relay-messages");
  command.push_back(switchText);
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

bool OfferElevation(int elevated, const char* switchText) {
  const ServiceSetup& setup = CurrentServiceSetup();
  if (elevated != 0 || !IsVistaOrLater() || setup.userManager) return false;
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

ElevatedRun RunElevatedCopy(const std::string& switchText, const std::vector<std::string>& arguments,
                            std::chrono::milliseconds wait) {
  const ServiceSetup& setup = CurrentServiceSetup();
  ElevatedRun run;
  std::vector<std::string> argv = ElevatedCommand(switchText, arguments);
  argv.insert(argv.begin(), setup.elevationProgram);
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);

  // The copy's standard output comes back through a pipe: its relayed boxes.
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ShowElevationError("Could not start " + setup.elevationProgram + ": " + std::strerror(errno));
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  pid_t pid = 0;
  int error = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (error != 0) {
    ::close(out[0]);
    ShowElevationError("Could not start " + setup.elevationProgram + " to obtain administrator rights: " +
              std::strerror(error));
    return run;
  }
  ::fcntl(out[0], F_SETFL, O_NONBLOCK);

  // Wait for the copy, at most the elevation wait, collecting what it relays. Its end is
  // its exit, not the end of the pipe: a program it started may hold the pipe open.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::string relayed;
  bool pipeOpen = true;
  bool ended = false;
  int status = 0;
  for (;;) {
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) {
      ended = r == pid;
      break;
    }
    const auto rest = deadline - std::chrono::steady_clock::now();
    if (rest <= std::chrono::steady_clock::duration::zero()) break;
    // Rounded up, so that the wait is never cut short.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(rest);
    if (pipeOpen) {
      pollfd p{out[0], POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 50))) > 0)
        pipeOpen = ReadSome(out[0], relayed);
    } else {
      std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(20)));
    }
  }
  if (pipeOpen) ReadSome(out[0], relayed);
  if (ended) {
    ::close(out[0]);
  } else {
    ReapLater(pid, pipeOpen ? out[0] : -1);
    if (!pipeOpen) ::close(out[0]);
  }

  std::vector<Message> boxes = ParseRelayed(relayed);
  for (Message& m : boxes) Ui().Show(m);
  run.boxes = boxes.size();
  run.ended = ended;
  if (ended) run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (ended && WIFEXITED(status)) {
    if (WEXITSTATUS(status) == kElevationDismissed) return run;
    if (WEXITSTATUS(status) == kElevationFailed) {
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
