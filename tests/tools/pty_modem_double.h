// A TEST DOUBLE of a GSM modem on a pseudo-terminal, for the one thing the modem simulator
// does not play yet: accepting a message after the AT+CMGS prompt and answering "+CMGS: n".
// It answers every command line with OK, AT+CMGS with the prompt, and the message body
// (ended by Ctrl-Z) with "+CMGS: <reference>" and OK; it keeps the bodies it took.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vyk::test {

class PtyModemDouble {
 public:
  explicit PtyModemDouble(int reference = 42);
  ~PtyModemDouble();
  PtyModemDouble(const PtyModemDouble&) = delete;
  PtyModemDouble& operator=(const PtyModemDouble&) = delete;

  const std::string& device() const { return device_; }
  std::vector<std::string> Commands() const;
  std::vector<std::string> Bodies() const;

 private:
  void Run();
  int master_ = -1;
  int slave_ = -1;  // kept open so that the master never sees the line hang up
  int reference_;
  std::string device_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> commands_, bodies_;
  std::thread thread_;
};

}  // namespace vyk::test
