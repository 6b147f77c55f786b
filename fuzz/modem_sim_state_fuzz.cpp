// The SIM state in the answer to "AT+CPIN?", and the PIN entry that follows it over a line
// that gives the input's replies (modem_replies_port.h): the first reply answers the
// question, the next ones whatever the PIN entry sends.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/text.h"
#include "modem/sim_pin.h"
#include "modem_replies_port.h"

namespace {

using vyk::modem::SimState;
using vyk::modem::fuzz::DialogueLog;
using vyk::modem::fuzz::RepliesPort;
using vyk::modem::fuzz::ScopedManualClock;
using vyk::modem::fuzz::WithoutNul;

std::string Cased(std::string_view text, bool upper) {
  std::string out(text);
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool Has(std::string_view text, std::string_view word) {
  return vyk::config::FindNoCase(text, word) != std::string_view::npos;
}

// The PIN command, and what the transcript shows of it: the PIN itself never appears there.
constexpr std::string_view kPinCommand = "AT+CPIN=\"1234\"\r";
constexpr std::string_view kLoggedPinCommand = "AT+CPIN=\"****\"\r";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view script(reinterpret_cast<const char*>(data), size);
  const std::string_view answer = script.substr(0, script.find('\x1f'));

  // The state does not depend on letter case, on the command's echo before the answer or
  // on the final result code after it; each state rests on its own words.
  const SimState state = vyk::modem::ParseSimState(answer);
  if (vyk::modem::ParseSimState(Cased(answer, true)) != state ||
      vyk::modem::ParseSimState(Cased(answer, false)) != state ||
      vyk::modem::ParseSimState("AT+CPIN?\r" + std::string(answer) + "\r\nOK\r\n") != state)
    __builtin_trap();
  if ((state == SimState::Ready) != Has(answer, "READY")) __builtin_trap();
  if (state == SimState::PinWanted && !Has(answer, "SIM PIN")) __builtin_trap();
  if (state == SimState::PukWanted && !Has(answer, "SIM PUK")) __builtin_trap();

  // The checks below read the answer from the transcript, which hides whatever follows
  // "+CPIN=" on a line (the PIN's echo; NUL bytes are dropped from answers before): an answer
  // holding it reads differently there.
  if (Has(WithoutNul(answer), "+CPIN=")) return 0;

  // The PIN goes out exactly when the answer the dialogue read asks for it, and once.
  ScopedManualClock clock;
  RepliesPort port(clock.clock, vyk::modem::fuzz::SplitReplies(script));
  vyk::modem::SimPin pin("1234");
  DialogueLog log;
  pin.EnterIfAsked(port);
  if (log.exchanges.empty() || log.exchanges[0].command != "AT+CPIN?\r") __builtin_trap();
  const bool asked = vyk::modem::ParseSimState(log.exchanges[0].answer) == SimState::PinWanted;
  const bool sent = log.exchanges.size() > 1;
  if (asked != sent || pin.Sends() != (sent ? 1 : 0) || log.exchanges.size() > 2) __builtin_trap();
  if (sent) {
    if (log.exchanges[1].command != kLoggedPinCommand) __builtin_trap();
    if (!log.exchanges[1].answered) return 0;  // the line was gone: nothing was read
    // Past the PIN's own echo, "+CPIN=" in the answer hides the rest of its line there.
    const std::vector<std::string> replies = vyk::modem::fuzz::SplitReplies(script);
    std::string second = replies.size() > 1 ? WithoutNul(replies[1]) : std::string();
    if (second.rfind(kPinCommand, 0) == 0) second.erase(0, kPinCommand.size());
    if (Has(second, "+CPIN=")) return 0;
    // Refused unless the answer to the PIN was positive; a refused PIN is never sent again.
    const bool positive = vyk::modem::ResponseHasOk(log.exchanges[1].answer);
    if (pin.Refused() == positive) __builtin_trap();
    if (pin.Refused()) {
      char response[vyk::modem::kResponseCapacity];
      if (pin.Enter(port, response, 5) || pin.Sends() != 1 || log.exchanges.size() != 2)
        __builtin_trap();
      // The refusal keeps the answer without the command's echo in front of it.
      const std::string& echoed = log.exchanges[1].answer;
      if (replies.size() > 1 && replies[1].rfind(kPinCommand, 0) == 0 &&
          echoed.substr(0, kLoggedPinCommand.size()) == kLoggedPinCommand &&
          pin.Refusal() != echoed.substr(kLoggedPinCommand.size()))
        __builtin_trap();
    }
  }
  return 0;
}
