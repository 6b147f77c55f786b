// The modem test and the GPRS connection test as the pages run them, in one place, and the
// modem test's dialogue made readable for its live transcript.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "modem/at_dialogue.h"
#include "modem/cancel.h"
#include "modem/gprs_test.h"

namespace vyk::pages {

// True when `pin` may be used: empty (no PIN) or 4 to 8 digits; otherwise false after an
// error box over the current window saying what a PIN must be.
bool CheckModemPin(const std::string& pin);

// The modem test of a named modem (Add Modem dialog, the wizard's Select Modem step), with
// every command and answer passed to `transcript` as it happens. Cancel() on `cancel`, from
// any thread, abandons the test without a message.
modem::TestOutcome TestModemForPage(const std::string& modemName, const std::string& pin,
                                    const modem::TranscriptSink& transcript,
                                    const modem::CancelToken* cancel = nullptr);

// Runs a long operation (the windows pass RunLong; elsewhere it is simply called).
using LongRunner = std::function<void(const std::function<void()>&)>;

// After a failed modem test: when ModemManager holds the modem's port, asks whether to
// write the udev rule that makes it leave the modem alone (showing the rule and its file)
// and on Yes writes it under `runLong`: itself when it runs as root, else through the
// elevated copy ("--ignore-modem-for-modemmanager DEVICE"). Success and failure are
// reported in a box. True when the rule was written; false when nothing was offered, the
// offer was declined or the write failed.
bool OfferModemManagerRule(const std::string& modemName, const LongRunner& runLong);

// The texts of the offer.
std::string ModemManagerRuleQuestion(const std::string& device, const std::string& line,
                                     const std::string& file);
inline constexpr const char* kModemRuleWritten =
    "The rule is written; unplug the modem and plug it in again, then test it again.";

// The Modem page's "Test Connection": true when the test instance reported success.
bool TestConnectionForPage(const modem::GprsTestInput& input, const modem::GprsTestHooks& hooks);

// One transcript line as shown: the direction and the text with its line ends taken out.
struct TranscriptLine {
  enum Kind { Sent, Received, Note } kind;
  std::string text;
};

// The lines of one piece of the dialogue: a command as one line, an answer split at its line
// ends (blank lines dropped), a failed read as a note. A line holding "+CME ERROR" or
// "+CMS ERROR" is followed by a note with the code's meaning when it is known.
std::vector<TranscriptLine> TranscriptLines(modem::TranscriptKind kind, std::string_view text);

}  // namespace vyk::pages
