// The modem test on a line that gives the input's replies (modem_replies_port.h): the
// answers to +CFUN, +COPS, +CPMS, +CPIN, +CSMS and +CMGF as a modem might give them, in any
// order and shape. Byte 0 chooses whether the test has a PIN; the rest is the script.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/text.h"
#include "interaction/interaction.h"
#include "modem/modem_test.h"
#include "modem/sim_pin.h"
#include "modem_replies_port.h"

namespace {

using vyk::modem::fuzz::Exchange;
using vyk::modem::fuzz::WithoutNul;

// Keeps every box and the wait cursor's depth; the boxes have one button and answer OK.
class RecordingInteraction final : public vyk::Interaction {
 public:
  vyk::Answer Show(const vyk::Message& m) override {
    messages.push_back(m);
    return vyk::Answer::Ok;
  }
  void BeginWaitCursor() override { ++depth; }
  void EndWaitCursor() override {
    if (--depth < 0) __builtin_trap();
  }
  void ShowWaitDialog(std::string_view, std::string_view) override {}
  void CloseWaitDialog() override {}
  bool OpenInViewer(const std::string&) override { return false; }
  bool OpenWithSystem(const std::string&, const std::string&) override { return false; }
  void ShowMmsDetails(const std::string&) override {}

  std::vector<vyk::Message> messages;
  int depth = 0;
};

// "+NAME:" in an answer and the text after it and the spaces that follow; npos-free view
// or nothing.
bool After(std::string_view answer, std::string_view tag, std::string_view& rest) {
  std::size_t at = answer.find(tag);
  if (at == std::string_view::npos) return false;
  rest = vyk::config::SkipBlanks(answer.substr(at + tag.size()));
  return true;
}

// The modem reported full functionality: "+CFUN: 1".
bool FullyOn(std::string_view answer) {
  std::string_view level;
  return After(answer, "+CFUN:", level) && !level.empty() && level.front() == '1';
}

// The modem reported an operator: "+COPS: <mode>,…".
bool Registered(std::string_view answer) {
  std::string_view rest;
  if (!After(answer, "+COPS:", rest)) return false;
  while (!rest.empty() && rest.front() >= '0' && rest.front() <= '9') rest.remove_prefix(1);
  rest = vyk::config::SkipBlanks(rest);
  return !rest.empty() && rest.front() == ',';
}

bool Positive(const Exchange& e) { return e.answered && vyk::modem::ResponseHasOk(e.answer); }

bool Is(const Exchange& e, std::string_view command) { return e.command == command; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool withPin = data[0] & 1;
  const std::string_view script(reinterpret_cast<const char*>(data) + 1, size - 1);

  vyk::modem::fuzz::ScopedManualClock clock;
  const std::int64_t start = clock.clock.now;
  vyk::modem::fuzz::RepliesPort port(clock.clock, vyk::modem::fuzz::SplitReplies(script));
  vyk::modem::SimPin pin(withPin ? "1234" : "");
  RecordingInteraction ui;
  vyk::ScopedUi scopedUi(ui);
  vyk::modem::fuzz::DialogueLog log;
  const vyk::modem::TestOutcome outcome = vyk::modem::RunModemTestOnPort(port, pin);
  const std::vector<Exchange>& x = log.exchanges;

  // One box, owned, with the icon of the outcome; the cursor is down again; the test ends
  // after a bounded dialogue.
  if (outcome == vyk::modem::TestOutcome::Cancelled || ui.messages.size() != 1 || ui.depth != 0)
    __builtin_trap();
  const vyk::Message& box = ui.messages[0];
  const bool passed = outcome == vyk::modem::TestOutcome::Passed;
  if (box.icon != (passed ? vyk::Icon::Information : vyk::Icon::Error) || !box.owned ||
      box.text.size() >= 500)
    __builtin_trap();
  if (port.commands > 200 || clock.clock.now - start > 3 * 3600 * 1000LL) __builtin_trap();
  // The checks below read the answers from the transcript, which hides whatever follows
  // "+CPIN=" on a line (the PIN's echo; NUL bytes are dropped from answers before): a reply holding
  // it reads differently there.
  if (vyk::config::FindNoCase(WithoutNul(script), "+CPIN=") != std::string_view::npos) return 0;

  int pinSends = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const Exchange* before = i > 0 ? &x[i - 1] : nullptr;
    // A modem is switched on only after it said it was not fully on.
    if (Is(x[i], "AT+CFUN=1\r") &&
        (!before || !Is(*before, "AT+CFUN?\r") || !before->answered || FullyOn(before->answer)))
      __builtin_trap();
    // The message storage is asked about only once an operator was reported.
    if (Is(x[i], "AT+CPMS?\r")) {
      std::size_t k = i;
      while (k > 0 && !Is(x[k - 1], "AT+COPS?\r")) --k;
      if (k == 0 || !Registered(x[k - 1].answer)) __builtin_trap();
    }
    // The PIN goes out only when the SIM asked for it, and once.
    if (x[i].command.rfind("AT+CPIN=", 0) == 0) {
      ++pinSends;
      if (!withPin || !before || !Is(*before, "AT+CPIN?\r") ||
          vyk::modem::ParseSimState(before->answer) != vyk::modem::SimState::PinWanted)
        __builtin_trap();
    }
  }
  if (pinSends > 1) __builtin_trap();

  // Passing needs the SMS service and a message format confirmed by the modem.
  bool smsService = false;
  const Exchange* format = nullptr;
  for (const Exchange& e : x) {
    if ((Is(e, "AT+CSMS=0\r") || Is(e, "AT+CSMS=128\r")) && Positive(e)) smsService = true;
    if (Is(e, "AT+CSMS?\r") && Positive(e) &&
        vyk::config::FindNoCase(e.answer, "+CSMS:") != std::string::npos)
      smsService = true;
    if (Is(e, "AT+CMGF=0\r") || Is(e, "AT+CMGF=1\r")) format = &e;
  }
  if (passed && (!smsService || !format || !Positive(*format))) __builtin_trap();
  if (box.text.rfind("Modem does not support SMS --", 0) == 0 && smsService) __builtin_trap();
  if (passed &&
      (box.text.find("text messages only") != std::string::npos) != Is(*format, "AT+CMGF=1\r"))
    __builtin_trap();
  return 0;
}
