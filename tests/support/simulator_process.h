// Runs the gatesvc / mediasvc simulators (built beside the test programs) as child processes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace vyk::test {

// The directory of the running test program, ending in '/'.
std::string ProgramDirectory();

class SimulatorProcess {
 public:
  // Starts `program` ("gatesvc" or "mediasvc") with `args`, its data directory set to
  // `dataDir` (VYKSMS_DATA_DIR of the child only).
  SimulatorProcess(const std::string& program, const std::vector<std::string>& args,
                   const std::string& dataDir);
  ~SimulatorProcess();  // kills it when still running
  SimulatorProcess(const SimulatorProcess&) = delete;
  SimulatorProcess& operator=(const SimulatorProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  // Sends SIGTERM.
  void Terminate();
  // Waits for the child to end; its exit status, or -1 when it is still running afterwards.
  int WaitExit(std::chrono::milliseconds limit);

 private:
  pid_t pid_ = -1;
};

// Runs a simulator with `--once` and the arguments; its exit status.
int RunSimulatorOnce(const std::string& program, std::vector<std::string> args,
                     const std::string& dataDir);

// Waits until the file exists; false after `limit`.
bool WaitForFile(const std::string& path, std::chrono::milliseconds limit);

}  // namespace vyk::test
