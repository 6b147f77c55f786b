#include "modem/sim_pin.h"

#include <cctype>

#include "config/text.h"
#include "modem/at_dialogue.h"

namespace vyk::modem {

bool IsValidPin(std::string_view pin) {
  if (pin.size() < 4 || pin.size() > 8) return false;
  for (char c : pin)
    if (c < '0' || c > '9') return false;
  return true;
}

bool IsAcceptablePin(std::string_view pin) { return pin.empty() || IsValidPin(pin); }

std::string HidePin(std::string_view text) {
  std::string out;
  std::size_t from = 0;
  for (;;) {
    std::size_t at = config::FindNoCase(text.substr(from), "+CPIN=");
    if (at == std::string::npos) break;
    at += from + 6;
    out.append(text.substr(from, at - from));
    out += "\"****\"";
    std::size_t end = text.find_first_of("\r\n", at);
    from = end == std::string_view::npos ? text.size() : end;
  }
  out.append(text.substr(from));
  return out;
}

SimState ParseSimState(std::string_view answer) {
  if (config::FindNoCase(answer, "READY") != std::string::npos) return SimState::Ready;
  std::size_t at = config::FindNoCase(answer, "+CPIN:");
  if (at == std::string::npos) return SimState::Unknown;
  std::string_view state = config::SkipBlanks(answer.substr(at + 6));
  auto is = [&](std::string_view word) {
    if (state.size() < word.size() || !config::StartsWithNoCase(state, word)) return false;
    // "SIM PIN2" and "SIM PUK2" are other codes.
    return state.size() == word.size() ||
           !std::isalnum(static_cast<unsigned char>(state[word.size()]));
  };
  if (is("SIM PIN")) return SimState::PinWanted;
  if (is("SIM PUK")) return SimState::PukWanted;
  return SimState::Unknown;
}

bool SimPin::Enter(Port& port, char* response, int timeoutSeconds) {
  response[0] = '\0';
  if (!IsValidPin(pin_) || refused_) return false;
  ++sends_;
  const std::string command = "AT+CPIN=\"" + pin_ + "\"\r";
  if (!SendAtCommand(port, command)) return false;
  if (ReadAtResponse(port, response, kResponseCapacity, timeoutSeconds) > 0 &&
      ResponseHasOk(response))
    return true;
  // Refused, or no answer: either way the SIM may have counted an attempt.
  refused_ = true;
  // Kept without the echo of the command (echo may still be on when the port opens): the
  // PIN itself has no place in a message.
  std::string_view answer(response);
  if (answer.substr(0, command.size()) == command) answer.remove_prefix(command.size());
  refusal_ = HidePin(answer);
  return false;
}

void SimPin::EnterIfAsked(Port& port) {
  if (!IsValidPin(pin_)) return;
  char response[kResponseCapacity];
  if (!SendAtCommand(port, "AT+CPIN?\r")) return;
  ReadAtResponse(port, response, sizeof response, 5);
  if (ParseSimState(response) == SimState::PinWanted) Enter(port, response, 5);
}

}  // namespace vyk::modem
