// The modem simulator (build/bin/modem-sim) as a real process for one test: it runs on a
// pseudo-terminal of its own, records the dialogue it saw, and is stopped at the end.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "modem/clock.h"

namespace vyk::modem::test {

class SimModem {
 public:
  explicit SimModem(std::vector<std::string> options = {});
  ~SimModem();
  SimModem(const SimModem&) = delete;
  SimModem& operator=(const SimModem&) = delete;

  // The pseudo-terminal device the modem answers on.
  const std::string& device() const { return device_; }
  // Every line of the dialogue record ("RX@115200 ATE0V1", "TX \r\nOK\r\n", ...).
  std::vector<std::string> Record() const;
  // The commands the modem took in (at a speed it answers at), in order.
  std::vector<std::string> Commands() const;
  // The number of answers it sent.
  int Answers() const;
  // Waits until the simulator has ended (after a hang-up); false after `ms`.
  bool WaitExit(int ms);

 private:
  pid_t pid_ = -1;
  std::string device_;
  std::string recordPath_;
};

// Another program holding a port (open, locked and exclusive), running under the name
// ModemManager, until the object goes.
class PortHoldingProcess {
 public:
  explicit PortHoldingProcess(const std::string& device);
  ~PortHoldingProcess();
  PortHoldingProcess(const PortHoldingProcess&) = delete;
  PortHoldingProcess& operator=(const PortHoldingProcess&) = delete;
  int pid() const { return pid_; }

 private:
  std::string dir_;
  pid_t pid_ = -1;
};

// The directory the test programs (and the simulator) were built into.
std::string BinDirectory();

// The modem clock running `divisor` times faster than real time for the life of the object.
class FastClock {
 public:
  explicit FastClock(int divisor) : clock_(divisor) { SetModemClockForTests(&clock_); }
  ~FastClock() { SetModemClockForTests(nullptr); }
  std::int64_t NowMs() { return clock_.NowMs(); }

 private:
  ScaledClock clock_;
};

}  // namespace vyk::modem::test
