// A program started by a test, with its standard output on a pipe; stopped and reaped when
// the object goes out of scope.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace vyk::test {

struct ChildOptions {
  std::string workingDirectory;                                     // "" keeps the test's
  std::vector<std::string> unsetEnvironment;                        // variables removed
  std::vector<std::pair<std::string, std::string>> setEnvironment;  // variables set
  bool mergeStderr = false;                                         // stderr onto the same pipe
};

class ChildProcess {
 public:
  // Starts argv[0] (searched in PATH when it holds no '/').
  explicit ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // Reads output until a line containing `text` arrives; that line, or "" at end of output
  // or after `timeoutMs`.
  std::string WaitForLine(const std::string& text, int timeoutMs);
  // Reads the rest of the output (until the program closes it, at most `timeoutMs`).
  std::string ReadAll(int timeoutMs);
  // Waits for the program to end; its exit status, or -1 when it did not end normally.
  int Wait();

 private:
  bool ReadSome(int timeoutMs);

  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_;
};

}  // namespace vyk::test
