// Starting other programs: the one place where this program spawns a child and reaps it.
//
// A program is started from an argument vector (its first element names the program, looked
// up on PATH unless it holds a '/'), never through a shell. Its standard input may be
// inherited, /dev/null or a text written to it; its standard output and error may be
// inherited, thrown away or captured up to a limit (what comes beyond the limit is read and
// dropped, so the program never blocks on a full pipe). Every child is reaped on every path:
// when the caller stops waiting, a background thread drains its pipes and collects its exit.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vyk::process {

enum class Stream {
  Inherit,  // this process's own
  Null,     // /dev/null
  Capture,  // a pipe read by this process (output streams only)
};

inline constexpr std::size_t kDefaultOutputLimit = 1 << 20;

struct Options {
  // Standard input: this process's own unless `input` is given (then the program reads
  // exactly that text, then end of file) or `nullInput` is set.
  std::optional<std::string> input;
  bool nullInput = false;
  Stream output = Stream::Inherit;
  Stream errors = Stream::Inherit;
  // Bytes kept of each captured stream.
  std::size_t outputLimit = kDefaultOutputLimit;
  // Started in this directory (empty: this process's own).
  std::string workingDirectory;
  // Started in a session of its own, away from this process's terminal.
  bool newSession = false;
};

// A started program. Movable, not copyable; one thread uses it at a time.
class Child {
 public:
  Child() = default;
  // Starts the program; Started() tells whether it runs.
  static Child Start(const std::vector<std::string>& argv, const Options& options = {});
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // A program still running is left to finish and reaped in the background.
  ~Child();

  bool Started() const { return pid_ > 0; }
  // Why it could not start (an errno value: the program missing or not executable, the
  // working directory missing, no pipe); 0 when it started.
  int StartError() const { return startError_; }
  pid_t Pid() const { return pid_; }

  // Waits at most `wait` for the program to end, meanwhile writing its input and reading
  // what it captures. True when it has ended (and is reaped).
  bool WaitFor(std::chrono::milliseconds wait);
  // Waits for the end, however long it takes.
  void Wait();
  bool Ended() const { return ended_; }
  // Its exit code once ended; -1 when a signal ended it.
  int ExitCode() const;

  const std::string& Output() const { return output_.text; }
  const std::string& Errors() const { return errors_.text; }
  // More came on standard output than the limit.
  bool OutputCut() const { return output_.cut; }

  // Sends a signal (nothing once it has ended).
  void Signal(int signal);
  // Kills it and reaps it.
  void Kill();
  // Stops waiting: a background thread drains its pipes and reaps it when it ends. The
  // object is empty afterwards.
  void ReapInBackground();

 private:
  struct Captured {
    int fd = -1;
    std::string text;
    bool cut = false;
  };
  bool Poll(int timeoutMs);
  bool Collect(bool block);
  void DrainReady();
  void CloseAll();

  pid_t pid_ = -1;
  int startError_ = 0;
  int inputFd_ = -1;
  std::string input_;
  std::size_t inputSent_ = 0;
  Captured output_;
  Captured errors_;
  std::size_t limit_ = kDefaultOutputLimit;
  bool ended_ = false;
  int status_ = 0;
};

// What Run saw.
struct Result {
  bool started = false;
  int startError = 0;     // as Child::StartError
  bool timedOut = false;  // the time limit ran out: the program was killed and reaped
  int exitCode = -1;      // -1: did not start, was killed, or ended by a signal
  std::string output;
  std::string errors;
  bool outputCut = false;
};

// Runs a program to its end; with a time limit, a program still running when it runs out
// is killed and reaped.
Result Run(const std::vector<std::string>& argv, const Options& options = {},
           std::optional<std::chrono::milliseconds> timeLimit = std::nullopt);

// Starts a program that is not waited for (a viewer, a helper that lives on): in a session
// of its own, its standard streams on /dev/null, in `workingDirectory` when given; reaped in
// the background when it ends. False when it could not be started.
bool StartDetached(const std::vector<std::string>& argv, const std::string& workingDirectory = {});

}  // namespace vyk::process
