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
  // `log` receives the dialogue record's lines, `sent` one line per message sent.
  ModemModel(const Scenario& scenario, std::function<void(const std::string&)> log,
             std::function<void(const std::string&)> sent = {});

  // Takes bytes that arrived while the line was set to `speed`; returns the replies.
  std::vector<Reply> Feed(std::string_view bytes, unsigned speed);

  // Stores a received message at the lowest free index; -1 when the memory is full.
  int Store(const std::string& sender, const std::string& text);
  // Whether new messages are announced (+CNMI <mt> not 0).
  bool Announces() const { return cnmiMt_ != 0; }
  // Not in the middle of a command line, a message entry or data mode.
  bool Idle() const { return line_.empty() && !messageEntry_ && !dataMode_; }
  // The client has sent a command the modem answered.
  bool Spoken() const { return answered_ > 0; }

 private:
  struct Stored {
    std::string sender;
    std::string text;
    std::string time;  // "yyMMddhhmmss"
    bool read = false;
  };
  std::string Execute(const std::string& command);
  std::string SimBlocked() const;
  std::string Pin(const std::string& command);
  std::string FinishMessage();
  std::string ReadMessage(int index, bool list);
  std::string List(const std::string& which);
  std::string Delete(const std::string& args);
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
  std::function<void(const std::string&)> sent_;
  // SIM
  std::string currentPin_;
  int pinLeft_;
  bool pukLocked_ = false;
  // Messages
  bool textMode_ = false;
  std::string cscs_ = "GSM";
  int cnmiMt_ = 1;
  bool entryText_ = false;  // the entry is text mode (else a PDU)
  std::string entryDestination_;
  int entryLength_ = 0;
  std::string entry_;
  int nextReference_ = 0;
  std::map<int, Stored> storage_;
};

// The capacity of the simulated SIM message memory.
inline constexpr int kStorageSize = 30;

// A text for one field of a record line: backslash, tab, CR and LF escaped.
std::string RecordField(std::string_view text);

// The text made readable on one line (CR, LF and other controls escaped).
std::string Visible(std::string_view text);

}  // namespace modemsim
