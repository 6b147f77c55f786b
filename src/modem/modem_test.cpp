/*
 * Runs the modem test: opens the modem with the PIN, then checks echo-off setup, SMS service
 * selection, and PDU or text message mode, ending with one result message. RunModemTest installs
 * the transcript and cancel token for its scope and refuses an unacceptable PIN before opening
 * anything. It then hands the port to RunTest, which walks the AT steps and returns through
 * TestRun, so each outcome lowers the wait cursor before its message. Cancellation turns any pass
 * or failure into Cancelled with no message. EnsureFullFunctionality and WaitForNetworkAndStorage
 * can also be called from outside this file.
 */
#include "modem/modem_test.h"

#include <string_view>

#include "config/text.h"
#include "interaction/interaction.h"
#include "modem/discovery.h"
#include "modem/sim_pin.h"

namespace vyk::modem {

namespace {

// The bound for a failure text with the modem's answer appended to it.
constexpr std::size_t kMessageCapacity = 500;

bool Contains(std::string_view text, std::string_view token) {
  return text.find(token) != std::string_view::npos;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The wait cursor of the test: up while the modem works, down before every message box.
class TestCursor {
 public:
  TestCursor() { Begin(); }
  ~TestCursor() { End(); }
  // `up_` makes Begin and End idempotent, so the destructor never ends a cursor twice and End
  // before a message pairs with a later Begin.
  void Begin() {
    if (!up_) Ui().BeginWaitCursor();
    up_ = true;
  }
  void End() {
    if (up_) Ui().EndWaitCursor();
    up_ = false;
  }

 private:
  bool up_ = false;
};

class TestRun {
 public:
  TestRun(TestCursor& cursor, bool owned) : cursor_(cursor), owned_(owned) {}

  // Shows a failure; a cancelled test shows nothing.
  TestOutcome Fail(std::string_view text, const char* answer = nullptr) {
    // Cancellation is checked first, so a cancelled test returns Cancelled whatever failed.
    if (CancelRequested()) return TestOutcome::Cancelled;
    std::string message(text);
    if (answer) config::AppendBounded(message, answer, kMessageCapacity);
    Show(message, Icon::Error);
    return TestOutcome::Failed;
  }
  // A test cancelled at its very end is still cancelled: nothing may be taken from it.
  TestOutcome Pass(std::string_view text) {
    if (CancelRequested()) return TestOutcome::Cancelled;
    Show(text, Icon::Information);
    return TestOutcome::Passed;
  }

 private:
  void Show(std::string_view text, Icon icon) {
    cursor_.End();
    Message m;
    m.text = std::string(text);
    m.icon = icon;
    m.owned = owned_;
    Ui().Show(m);
  }
  TestCursor& cursor_;
  bool owned_;
};

// One exchange of the test with its two failure texts.
enum class Step { Ok, SendFailed, NothingRead };
// A send failure and an empty answer are kept apart so that each step can pick its own text;
// whether the answer is positive is judged by the caller.
Step Exchange(Port& port, const char* command, char* response, int timeoutSeconds) {
  if (!SendAtCommand(port, command)) return Step::SendFailed;
  if (ReadAtResponse(port, response, kResponseCapacity, timeoutSeconds) == 0)
    return Step::NothingRead;
  return Step::Ok;
}

// Each attempt pauses 5 seconds, then tries CSMS=0 and CSMS=128. Failing those, it accepts a query
// answered OK that contains "+CSMS:" in any letter case.
bool CsmsAttempt(Port& port, char* response) {
  PauseMs(5000);
  if (Exchange(port, "AT+CSMS=0\r", response, 30) != Step::Ok) return false;
  if (ResponseHasOk(response)) return true;
  if (Exchange(port, "AT+CSMS=128\r", response, 30) != Step::Ok) return false;
  if (ResponseHasOk(response)) return true;
  if (Exchange(port, "AT+CSMS?\r", response, 30) != Step::Ok) return false;
  return ResponseHasOk(response) && config::FindNoCase(response, "+CSMS:") != std::string::npos;
}

TestOutcome RunTest(Port& port, SimPin& pin, TestRun& run) {
  char response[kResponseCapacity] = {};
  SetTestTimeouts(port);

  // Full functionality comes first; the test waits for network and storage only when the level had
  // to be raised.
  if (EnsureFullFunctionality(port)) WaitForNetworkAndStorage(port);

  // An empty PIN skips the SIM check entirely.
  if (!pin.Empty()) {
    // The PIN goes to the SIM only when it asks for it, and at most once when wrong.
    SendAtCommand(port, "AT+CPIN?\r");
    ReadAtResponse(port, response, sizeof response, 5);
    switch (ParseSimState(response)) {
      case SimState::Ready:
      case SimState::Unknown: break;
      case SimState::PukWanted:
        // Blocked by wrong PINs before: no PIN can help.
        return run.Fail("Invalid PIN --\r\n\r\n", response);
      case SimState::PinWanted:
        // A PIN already refused through this SimPin, for instance while the port was opened, is
        // not sent again; the stored refusal is shown instead.
        if (pin.Refused()) return run.Fail("Invalid PIN --\r\n\r\n", pin.Refusal().c_str());
        if (!pin.Enter(port, response, 30)) {
          // HidePin keeps the PIN out of the answer shown with the failure.
          if (pin.Refused()) return run.Fail("Invalid PIN --\r\n\r\n", HidePin(response).c_str());
          break;  // the send failed: on to the next step, as the line decides
        }
        // The state is queried again with up to 25 seconds for the answer, which is not judged.
        SendAtCommand(port, "AT+CPIN?\r");
        ReadAtResponse(port, response, sizeof response, 25);
        break;
    }
  }

  // ATE0V1 is sent twice, each time with its own failure texts, and both replies must contain OK.
  switch (Exchange(port, "ATE0V1\r", response, 30)) {
    case Step::SendFailed: return run.Fail("Unable to send initialization command to modem");
    case Step::NothingRead: return run.Fail("Error waiting for initialization response from modem");
    case Step::Ok: break;
  }
  if (!ResponseHasOk(response)) return run.Fail("Error initializing modem --\r\n\r\n", response);
  switch (Exchange(port, "ATE0V1\r", response, 30)) {
    case Step::SendFailed: return run.Fail("Unable to send initial command to modem");
    case Step::NothingRead: return run.Fail("Error waiting for initial response from modem");
    case Step::Ok: break;
  }
  if (!ResponseHasOk(response)) return run.Fail("Error initialising modem --\r\n\r\n", response);

  bool accepted = false;
  // CSMS=0 is tried, then CSMS=128; an unsent command or empty answer ends the test, while a
  // negative answer moves on to the next command.
  for (const char* command : {"AT+CSMS=0\r", "AT+CSMS=128\r"}) {
    switch (Exchange(port, command, response, 30)) {
      case Step::SendFailed: return run.Fail("Unable to send SMS initialization command to modem");
      case Step::NothingRead:
        return run.Fail("Error waiting for SMS initialization response from modem");
      case Step::Ok: break;
    }
    if (ResponseHasOk(response)) {
      accepted = true;
      break;
    }
  }
  if (!accepted) {
    // The modem may still be starting.
    if (EnsureFullFunctionality(port)) WaitForNetworkAndStorage(port);
    // Up to 8 attempts, each with its own 5-second pause.
    for (int attempt = 0; attempt < 8 && !accepted; ++attempt)
      accepted = CsmsAttempt(port, response);
    if (!accepted) return run.Fail("Modem does not support SMS --\r\n\r\n", response);
  }

  switch (Exchange(port, "AT+CMGF=0\r", response, 30)) {
    case Step::SendFailed:
      return run.Fail("Unable to send SMS PDU mode initialization command to modem");
    case Step::NothingRead:
      return run.Fail("Error waiting for SMS PDU mode initialization response from modem");
    case Step::Ok: break;
  }
  if (ResponseHasOk(response)) {
    // With PDU mode set, AT+CMGS=86 should open message entry; a plain OK answer fails the test
    // because entry was not opened.
    if (!SendAtCommand(port, "AT+CMGS=86\r"))
      return run.Fail("Unable to send SMS message command to modem");
    if (ReadAtResponse(port, response, sizeof response, 5) > 0 && ResponseHasOk(response))
      return run.Fail("Modem does not properly support command for sending SMS (AT+CMGS)");
    // A prompt, an error or nothing: leave the message entry.
    SendAtCommand(port, "\x1b");
    PauseMs(100);
    SendAtCommand(port, "\r");
    PauseMs(100);
    SendAtCommand(port, "AT\r");
    ReadAtResponse(port, response, sizeof response, 5);
    return run.Pass("Modem successfully tested!");
  }

  // Text mode is tried only when PDU mode was answered without OK.
  switch (Exchange(port, "AT+CMGF=1\r", response, 30)) {
    case Step::SendFailed:
      return run.Fail("Unable to send SMS text mode initialization command to modem");
    case Step::NothingRead:
      return run.Fail("Error waiting for SMS text mode initialization response from modem");
    case Step::Ok: break;
  }
  if (ResponseHasOk(response))
    return run.Pass("Modem successfully tested!\r\n\r\nModem supports text messages only.");
  return run.Fail("Modem does not support SMS text or PDU mode commands --\r\n\r\n", response);
}

}  // namespace

// True only when the level was not 1 and AT+CFUN=1 was accepted. Example: "+CFUN: 1" gives false
// without sending anything, and "+CFUN: 0" sends CFUN=1, giving true on OK.
bool EnsureFullFunctionality(Port& port) {
  char response[kResponseCapacity];
  if (Exchange(port, "AT+CFUN?\r", response, 10) != Step::Ok) return false;
  std::string_view text(response);
  std::size_t at = text.find("+CFUN:");
  if (at == std::string_view::npos) return false;
  std::string_view level = config::SkipBlanks(text.substr(at + 6));
  if (!level.empty() && level.front() == '1') return false;
  if (Exchange(port, "AT+CFUN=1\r", response, 10) != Step::Ok) return false;
  return ResponseHasOk(response);
}

bool WaitForNetworkAndStorage(Port& port) {
  EnsureFullFunctionality(port);
  char response[kResponseCapacity];
  // Up to 18 COPS queries. "+COPS: 0" with no operator part pauses 5 seconds and asks again, while
  // an answer lacking "+COPS:" is retried without a pause. "+COPS: 0,0" counts as registered.
  for (int attempt = 0; attempt < 18; ++attempt) {
    if (Exchange(port, "AT+COPS?\r", response, 10) != Step::Ok) return false;
    std::string_view text(response);
    std::size_t at = text.find("+COPS:");
    if (at == std::string_view::npos) continue;
    std::string_view rest = config::SkipBlanks(text.substr(at + 6));
    while (!rest.empty() && IsDigit(rest.front())) rest.remove_prefix(1);
    rest = config::SkipBlanks(rest);
    if (rest.empty() || rest.front() != ',') {
      PauseMs(5000);
      continue;
    }
    // Registered: wait until the message storage answers without error.
    for (int query = 0; query < 10; ++query) {
      if (Exchange(port, "AT+CPMS?\r", response, 10) != Step::Ok) return false;
      if (!Contains(response, "+CMS ERROR")) return true;
      PauseMs(2000);
    }
    return false;
  }
  return false;
}

TestOutcome RunModemTest(const std::string& modemName, const std::string& pin,
                         const ModemTestOptions& options) {
  ScopedTranscript transcript(options.transcript);
  ScopedCancel cancel(options.cancel);
  // The PIN is checked before any port is opened, so a bad one never reaches a device.
  if (!IsAcceptablePin(pin)) {
    // Not a PIN: it never reaches the modem, which is not even opened.
    Message m;
    m.text = kPinRefused;
    m.icon = Icon::Error;
    m.owned = options.owned;
    Ui().Show(m);
    return TestOutcome::Failed;
  }
  SimPin simPin(pin);
  TestCursor cursor;
  std::unique_ptr<Port> port = OpenModem(modemName, simPin);
  // The cursor stays up during the open and is lowered before any message; it is raised again only
  // for the AT steps.
  cursor.End();
  TestRun run(cursor, options.owned);
  if (!port)
    return run.Fail(
        "Unable to access modem, ensure that it is powered on and passes diagnostic tests.");
  cursor.Begin();
  TestOutcome result = RunTest(*port, simPin, run);
  port.reset();  // released on every path
  return result;
}

// Runs the steps on a port and PIN the caller already holds, leaving the port open; no transcript
// or cancel token is installed here.
TestOutcome RunModemTestOnPort(Port& port, SimPin& pin, bool owned) {
  TestCursor cursor;
  TestRun run(cursor, owned);
  return RunTest(port, pin, run);
}

int TestModem(const std::string& modemName, const std::string& pin,
              const ModemTestOptions& options) {
  // Only Passed maps to 1; Failed and Cancelled both give 0.
  return RunModemTest(modemName, pin, options) == TestOutcome::Passed ? 1 : 0;
}

}  // namespace vyk::modem
