// The simulated modem's command interpreter: bytes in (with the line speed the client set),
// replies out. No I/O here; the pseudo-terminal loop writes the replies.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "scenario.h"

namespace modemsim {

struct Reply {
  std::string command;  // the command line answered (without "\r")
  std::string echo;     // echoed text, sent at once
  std::string answer;   // the answer, sent after the scenario's delay (may be empty)
  bool hangup = false;  // send half of the answer, then hang up
};

class ModemModel {
 public:
  ModemModel(const Scenario& scenario, std::function<void(const std::string&)> log);

  // Takes bytes that arrived while the line was set to `speed`; returns the replies.
  std::vector<Reply> Feed(std::string_view bytes, unsigned speed);

 private:
  std::string Execute(const std::string& command);
  std::string Ok(const std::string& info = {}) const;
  std::string Error() const { return "\r\nERROR\r\n"; }
  void Reset();
  bool SpeedAllowed(unsigned speed) const;

  const Scenario& s_;
  std::function<void(const std::string&)> log_;
  std::string line_;
  bool echo_;
  bool dataMode_;
  bool messageEntry_ = false;
  bool pinLocked_;
  int cfun_;
  int csmsRefusals_;
  int copsWait_;
  std::size_t plusRun_ = 0;  // '+' characters in a row while in data mode
  bool hungUp_ = false;
  int answered_ = 0;
  std::map<std::string, std::size_t> overrideUses_;  // answers given per overridden command
};

// The text made readable on one line (CR, LF and other controls escaped).
std::string Visible(std::string_view text);

}  // namespace modemsim
