// The modem test: opens a modem, switches it fully on, enters the SIM PIN, checks the SMS
// service and a message format and probes the send command, speaking to the user through
// message boxes.
#pragma once

#include <string>

#include "modem/at_dialogue.h"
#include "modem/cancel.h"
#include "modem/port.h"

namespace vyk::modem {

class SimPin;

struct ModemTestOptions {
  // Message boxes are shown over the caller's window.
  bool owned = true;
  // Receives every command and answer as it happens (may be empty), on the test's thread.
  TranscriptSink transcript;
  // When given, Cancel() on it from any thread abandons the test within about a second:
  // the port is released, no message is shown and the outcome is Cancelled.
  const CancelToken* cancel = nullptr;
};

// Passed when the modem passed (in PDU mode, or in text mode only). Every failure shows
// exactly one message of its own; a cancelled test shows none. The port is released on
// every path. The PIN is entered only when the SIM asks for it, and a PIN the SIM refused is
// not sent again within the test. A PIN that is not 4 to 8 digits fails the test at once
// with kPinRefused, before the modem is opened.
TestOutcome RunModemTest(const std::string& modemName, const std::string& pin,
                         const ModemTestOptions& options = {});

// The test's steps on a port that is open already, with the PIN its opening used: what
// RunModemTest does once the modem is open (cursor, messages and outcome alike).
TestOutcome RunModemTestOnPort(Port& port, SimPin& pin, bool owned = true);

// 1 when the modem passed, 0 otherwise (failed or cancelled).
int TestModem(const std::string& modemName, const std::string& pin,
              const ModemTestOptions& options = {});

// True only when the modem was found below full functionality and was switched on.
bool EnsureFullFunctionality(Port& port);

// A bounded wait until the modem reports an operator and its message storage answers.
bool WaitForNetworkAndStorage(Port& port);

}  // namespace vyk::modem
