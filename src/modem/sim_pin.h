// The SIM PIN of one modem test. A SIM blocks itself after three wrong PINs, so the PIN is
// sent only when the SIM asks for it ("+CPIN: SIM PIN"), and a PIN the SIM has refused is
// never sent again in the same test: a wrong PIN costs the SIM exactly one attempt. A PIN
// the SIM accepted may be entered again when the SIM asks again (after a modem reset).
//
// A PIN is 4 to 8 decimal digits, nothing else: it goes into a command line to the modem,
// so anything that is no PIN (a quote or a semicolon would start a command of its own) is
// refused wherever a PIN is entered or read, and is never sent.
#pragma once

#include <string>
#include <string_view>

#include "modem/port.h"

namespace vyk::modem {

// True for a PIN: 4 to 8 decimal digits.
bool IsValidPin(std::string_view pin);
// True for what a PIN field or key may hold: empty (no PIN) or a PIN.
bool IsAcceptablePin(std::string_view pin);
// What is said when a PIN is refused.
inline constexpr const char* kPinRefused =
    "The modem PIN must be 4 to 8 digits (0-9), or empty when the SIM asks for none.";

// `text` with the argument of every "+CPIN=" up to the end of its line shown as "****"
// (AT+CPIN="1234" becomes AT+CPIN="****"): the form in which a dialogue with the modem,
// the modem's echo of a command included, is shown or kept.
std::string HidePin(std::string_view text);

// What the answer to "AT+CPIN?" says.
enum class SimState {
  Unknown,    // no answer, an error, or a state the PIN cannot help with
  Ready,      // "READY" anywhere in the answer (letter case ignored)
  PinWanted,  // "+CPIN: SIM PIN" (not SIM PIN2)
  PukWanted,  // "+CPIN: SIM PUK": blocked after wrong PINs
};
SimState ParseSimState(std::string_view answer);

class SimPin {
 public:
  explicit SimPin(std::string pin = {}) : pin_(std::move(pin)) {}

  const std::string& Text() const { return pin_; }
  bool Empty() const { return pin_.empty(); }
  // The SIM refused the PIN once; it is not sent again.
  bool Refused() const { return refused_; }
  // The SIM's answer to the refused PIN.
  const std::string& Refusal() const { return refusal_; }
  // How many times the PIN was sent.
  int Sends() const { return sends_; }

  // Sends "AT+CPIN="<pin>"\r" and reads `timeoutSeconds` into `response` (of
  // kResponseCapacity). False without sending when the PIN is empty, is not a PIN
  // (IsValidPin) or was refused; false when the send fails or the answer is not positive
  // (or does not come), which marks the PIN refused: the SIM may have counted the attempt.
  bool Enter(Port& port, char* response, int timeoutSeconds);

  // Asks "AT+CPIN?" (5 s) and enters the PIN (5 s) only when the SIM wants it. Nothing is
  // sent for an empty PIN or one that is not a PIN.
  void EnterIfAsked(Port& port);

 private:
  std::string pin_;
  bool refused_ = false;
  std::string refusal_;
  int sends_ = 0;
};

}  // namespace vyk::modem
