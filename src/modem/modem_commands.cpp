/*
 * The Console's two headless modem commands, plus the escaping used to print the modem dialogue.
 * The list command prints each name from ListTapiModems with the device FindModemComPort maps it
 * to. The test command parses its arguments, reads a "-" PIN from standard input and checks it. It
 * then runs the shared modem test with a transcript printer and a SIGINT handler that cancels the
 * test through a file-level token. That handler is installed only around RunModemTest, and the
 * previous one is restored afterwards.
 */
#include "modem/modem_commands.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "modem/discovery.h"
#include "modem/modem_test.h"
#include "modem/sim_pin.h"

namespace vyk::modem {

namespace {
// A signal handler takes no context, so the token it cancels lives at file level; it is reset
// before each test so an earlier Ctrl+C cannot cancel a later run.
CancelToken g_interrupt;
void OnInterrupt(int) { g_interrupt.Cancel(); }

// A PIN given as "-": one line of standard input (so that it never stands among the
// process's arguments, which every user of the machine can read). On a terminal it is asked
// for without echo. False when the line is longer than any PIN.
bool ReadPinFromInput(std::string& pin) {
  const bool terminal = ::isatty(STDIN_FILENO) == 1;
  termios saved{};
  // Echo is turned off only when the terminal's settings could be read; the prompt goes to stderr,
  // leaving stdout to the dialogue.
  if (terminal && ::tcgetattr(STDIN_FILENO, &saved) == 0) {
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    std::fputs("Modem PIN: ", stderr);
    std::fflush(stderr);
  }
  pin.clear();
  bool fits = true;
  for (;;) {
    char c = 0;
    ssize_t n = ::read(STDIN_FILENO, &c, 1);
    // A read interrupted by a signal is retried; a read error or end of input ends the PIN just as
    // a newline does.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') break;
    // Past 64 characters the rest of the line is still consumed but dropped, so nothing of an
    // over-long line stays in stdin; `fits` turns false and the caller refuses the PIN.
    if (pin.size() >= 64) fits = false;
    else pin += c;
  }
  // A CRLF line ending leaves '\r' behind, which is removed here.
  if (!pin.empty() && pin.back() == '\r') pin.pop_back();
  // The saved settings bring echo back, and the newline stands in for the Enter the user typed
  // unechoed.
  if (terminal) {
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fputc('\n', stderr);
  }
  return fits;
}
}  // namespace

// Example: "OK\r\n" becomes "OK\\r\\n", byte 0x07 becomes "\\x07", and bytes 128 and up pass
// through unchanged.
std::string VisibleText(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\x1b': out += "<ESC>"; break;
      case '\x1a': out += "<SUB>"; break;
      default:
        if (static_cast<unsigned char>(c) < 32 || c == 127) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
          out += hex;
        } else {
          out += c;
        }
    }
  }
  return out;
}

int RunListModemsCommand(const std::vector<std::string>& args) {
  if (!args.empty()) {
    std::fprintf(stderr, "vyksms-console: --list-modems takes no argument\n");
    return 2;
  }
  // A name whose device cannot be found is still listed, marked "(no device)".
  for (const std::string& name : ListTapiModems()) {
    std::string port;
    FindModemComPort(name, port);
    std::printf("%s\t%s\n", name.c_str(), port.empty() ? "(no device)" : port.c_str());
  }
  return 0;
}

int RunTestModemCommand(const std::vector<std::string>& args) {
  std::string name;
  std::string pin;
  // The first non-option argument is the name, and "--pin" consumes the next argument. A second
  // name, any other option or a trailing "--pin" clears the name, which leads to the usage text.
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--pin" && i + 1 < args.size()) {
      pin = args[++i];
    } else if (args[i].rfind("--", 0) != 0 && name.empty()) {
      name = args[i];
    } else {
      name.clear();
      break;
    }
  }
  if (name.empty()) {
    std::fprintf(stderr,
                 "Usage: vyksms-console --test-modem NAME [--pin PIN|-]\n"
                 "NAME is a name listed by --list-modems or a device path; with --pin - the PIN\n"
                 "is read from standard input.\n");
    return 2;
  }
  // ReadPinFromInput runs only for "-", replacing `pin` with the line read.
  const bool pinFits = pin != "-" || ReadPinFromInput(pin);
  if (!pinFits || !IsAcceptablePin(pin)) {
    std::fprintf(stderr, "vyksms-console: %s\n", kPinRefused);
    return 2;
  }
  ModemTestOptions options;
  options.owned = false;
  // Sent text is marked ">> ", received text "<< ", and any other kind is marked as a failed read;
  // each line is flushed so it appears as the dialogue happens.
  options.transcript = [](TranscriptKind kind, std::string_view text) {
    const char* mark = kind == TranscriptKind::Sent       ? ">> "
                       : kind == TranscriptKind::Received ? "<< "
                                                          : "<< (read failed) ";
    std::printf("%s%s\n", mark, VisibleText(text).c_str());
    std::fflush(stdout);
  };
  // Ctrl+C abandons the test within a second and releases the port.
  g_interrupt.Reset();
  options.cancel = &g_interrupt;
  struct sigaction interrupt {};
  struct sigaction previous {};
  interrupt.sa_handler = OnInterrupt;
  ::sigaction(SIGINT, &interrupt, &previous);
  const TestOutcome outcome = RunModemTest(name, pin, options);
  ::sigaction(SIGINT, &previous, nullptr);
  if (outcome == TestOutcome::Cancelled) {
    std::fprintf(stderr, "vyksms-console: modem test cancelled\n");
    // 130 follows the shell convention of 128 plus the signal number of SIGINT.
    return 130;
  }
  return outcome == TestOutcome::Passed ? 0 : 1;
}

}  // namespace vyk::modem
