// A modem made of scripted replies for the modem fuzzers: every AT command written to it
// brings the next reply of the script onto the line a moment later. The script is the
// fuzzer's input, replies separated by 0x1F bytes; a reply of the single byte 0x04 hangs
// the line up instead. When the script runs out the modem stays silent. Runs on a manual
// clock, so that every time-out and pause passes at once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "memory_port.h"
#include "modem/at_dialogue.h"
#include "modem/clock.h"

namespace vyk::modem::fuzz {

// The text without its NUL bytes, as the response reader keeps an answer.
inline std::string WithoutNul(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '\0') out += c;
  return out;
}

// The replies of a script.
inline std::vector<std::string> SplitReplies(std::string_view script) {
  std::vector<std::string> replies;
  for (;;) {
    std::size_t cut = script.find('\x1f');
    replies.emplace_back(script.substr(0, cut));
    if (cut == std::string_view::npos) return replies;
    script.remove_prefix(cut + 1);
  }
}

class RepliesPort final : public Port {
 public:
  RepliesPort(test::ManualClock& clock, std::vector<std::string> replies)
      : line_(clock), replies_(std::move(replies)) {}

  const std::string& Name() const override { return line_.Name(); }
  bool SetLine(unsigned bps) override { return line_.SetLine(bps); }
  void SetTimeouts(const PortTimeouts& t) override { line_.SetTimeouts(t); }
  bool Write(std::string_view data) override {
    const bool ok = line_.Write(data);
    if (ok && data.substr(0, 2) == "AT") {
      ++commands;
      if (next_ < replies_.size()) {
        const std::string& reply = replies_[next_++];
        if (reply == "\x04") line_.HangUp(20);
        else if (!reply.empty()) line_.Arrive(20, reply);
      }
    }
    return ok;
  }
  long Read(char* buffer, std::size_t room, long waitMs) override {
    return line_.Read(buffer, room, waitMs);
  }

  // Every AT command written so far.
  int commands = 0;

 private:
  test::MemoryPort line_;
  std::vector<std::string> replies_;
  std::size_t next_ = 0;
};

// The dialogue as the code saw it: each command sent and the text it read back.
struct Exchange {
  std::string command;
  std::string answer;
  bool answered = false;  // a response was read (it may be empty when the read failed)
};

class DialogueLog {
 public:
  DialogueLog()
      : scope_([this](TranscriptKind kind, std::string_view text) {
          if (kind == TranscriptKind::Sent) {
            exchanges.push_back({std::string(text), {}, false});
          } else if (!exchanges.empty()) {
            exchanges.back().answer = std::string(text);
            exchanges.back().answered = true;
          }
        }) {}
  std::vector<Exchange> exchanges;

 private:
  ScopedTranscript scope_;
};

// Puts a manual clock in place of the modem clock for the life of the object.
class ScopedManualClock {
 public:
  ScopedManualClock() { SetModemClockForTests(&clock); }
  ~ScopedManualClock() { SetModemClockForTests(nullptr); }
  ScopedManualClock(const ScopedManualClock&) = delete;
  ScopedManualClock& operator=(const ScopedManualClock&) = delete;
  test::ManualClock clock;
};

}  // namespace vyk::modem::fuzz
