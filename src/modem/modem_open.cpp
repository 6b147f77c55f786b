/*
 * Brings a serial modem into a known state by trying line speeds until "ATE0V1" is answered OK,
 * and revives a modem that answers at none. OpenComPort and OpenMappedPort open the port and run
 * the cascade. On failure they call RecoverModemPort once, which reopens the port, escapes data
 * mode at each speed, issues a hard reset, pauses and tries again; then they open the port a final
 * time. Every loop checks CancelRequested between steps and returns without a message once it is
 * set. The same SimPin is passed down through all of them, so its state survives each reopen.
 */
#include "modem/modem_open.h"

#include <cstdio>

#include "config/text.h"
#include "interaction/interaction.h"
#include "modem/at_dialogue.h"
#include "modem/cancel.h"
#include "modem/serial_port.h"

namespace vyk::modem {

namespace {

void ShowAccessError(const std::string& name, const OpenError& error) {
  Message m;
  m.text = AccessErrorText(name, error);
  m.icon = Icon::Error;
  m.foreground = true;
  Ui().Show(m);
}

void ShowPlain(const char* text) {
  Message m;
  m.text = text;
  Ui().Show(m);
}

// Sends a command and reads its answer; true when both worked and the answer is positive.
bool Positive(Port& port, const char* command, char* response, int timeoutSeconds) {
  if (!SendAtCommand(port, command)) return false;
  if (ReadAtResponse(port, response, kResponseCapacity, timeoutSeconds) == 0) return false;
  return ResponseHasOk(response);
}

// "+CFUN: (list)," : the modem takes a reset parameter after the functionality level.
bool CfunTakesResetParameter(std::string_view answer) {
  // Example: "+CFUN: (0-1,4),(0-1)" has a ',' after the first ')' and gives true; "+CFUN: (0,1)"
  // has nothing there and gives false.
  std::size_t at = answer.find("+CFUN:");
  if (at == std::string_view::npos) return false;
  // 6 is the length of "+CFUN:".
  std::string_view rest = config::SkipBlanks(answer.substr(at + 6));
  if (rest.empty() || rest.front() != '(') return false;
  std::size_t close = rest.find(')');
  if (close == std::string_view::npos) return false;
  rest = config::SkipBlanks(rest.substr(close + 1));
  return !rest.empty() && rest.front() == ',';
}

// The modem's first answering speed of the cascade; false when it answers at none.
bool RunCascade(Port& port, SimPin& pin) {
  // The timeouts are set once for the whole cascade; cancellation is checked before each speed, so
  // a cancelled open does not wait out another speed's reads.
  port.SetTimeouts(kOpenTimeouts);
  for (unsigned speed : kCascadeSpeeds) {
    if (CancelRequested()) return false;
    if (InitModemAtSpeed(port, speed, pin)) return true;
  }
  return false;
}

}  // namespace

bool IsDevicePathName(const std::string& name) { return !name.empty() && name.front() == '/'; }

bool InitModemAtSpeed(Port& port, unsigned bitsPerSecond, SimPin& pin) {
  if (!port.SetLine(bitsPerSecond)) return false;
  char response[kResponseCapacity];
  // A bare carriage return goes first; its answer is read for up to a second and ignored, so only
  // the ATE0V1 reply below decides the result.
  SendAtCommand(port, "\r");
  ReadAtResponse(port, response, sizeof response, 1);
  pin.EnterIfAsked(port);
  SendAtCommand(port, "ATE0V1\r");
  if (ReadAtResponse(port, response, sizeof response, 5) == 0) return false;
  // A cancellation noticed after a positive answer still counts as failure, so no "Initialised"
  // message appears for a cancelled operation.
  if (!ResponseHasOk(response) || CancelRequested()) return false;
  char text[64];
  std::snprintf(text, sizeof text, "Initialised modem at %u bps", bitsPerSecond);
  Message m;
  m.text = text;
  m.icon = Icon::Information;
  Ui().Show(m);
  return true;
}

// The SimPin made here lives only for this call, so a refusal is remembered only within it.
bool InitModemAtSpeed(Port& port, unsigned bitsPerSecond, const std::string& pin) {
  SimPin own(pin);
  return InitModemAtSpeed(port, bitsPerSecond, own);
}

// CFUN=1,1 is sent only when the test form lists a reset parameter, and E2RESET only when its test
// form is accepted. AT!RESET is tried after those, and plain AT+CFUN=1 comes last. Each waits up
// to 10 seconds and reuses one buffer.
bool HardResetModem(Port& port) {
  char response[kResponseCapacity];
  if (Positive(port, "AT+CFUN=?\r", response, 10) && CfunTakesResetParameter(response) &&
      Positive(port, "AT+CFUN=1,1\r", response, 10))
    return true;
  if (Positive(port, "AT*E2RESET=?\r", response, 10) &&
      Positive(port, "AT*E2RESET\r", response, 10))
    return true;
  if (Positive(port, "AT!RESET\r", response, 10)) return true;
  return Positive(port, "AT+CFUN=1\r", response, 10);
}

// The name is used whole: a device path or a link under /dev/serial/by-id/ may be longer
// than a port name of old, and a cut path would open another device or none.
bool RecoverModemPort(const std::string& name, SimPin& pin) {
  // `initialised` records whether any pass found a speed; `reset` allows one hard reset, so the
  // loop runs at most twice.
  bool initialised = false;
  bool reset = false;
  for (;;) {
    if (CancelRequested()) return false;
    OpenError error;
    std::unique_ptr<Port> port = OpenSerialPort(name, &error);
    if (!port) {
      // Open errors flagged noTerminal, and any open failure after cancellation, show nothing; the
      // result is whether an earlier pass found a speed.
      if (!error.noTerminal && !CancelRequested()) ShowAccessError(name, error);
      return initialised;
    }
    port->SetTimeouts(kOpenTimeouts);
    // "+++" and ATH0 go in one write; the answer is read for up to a second and ignored.
    auto escape = [&] {
      char response[kResponseCapacity];
      SendAtCommand(*port, "+++ATH0\r");
      ReadAtResponse(*port, response, sizeof response, 1);
    };
    bool ok = InitModemAtSpeed(*port, 115200, pin);
    // Trace: 115200 is tried plain above; in the loop its plain retry is skipped, an escape is
    // sent and 115200 is tried again. Then 57600 is tried plain, escaped, tried again, and so on
    // down to 9600: at most two tries per speed.
    for (unsigned speed : {115200u, 57600u, 38400u, 19200u, 9600u}) {
      if (ok || CancelRequested()) break;
      if (speed != 115200) ok = InitModemAtSpeed(*port, speed, pin);
      if (ok) break;
      escape();
      ok = InitModemAtSpeed(*port, speed, pin);
    }
    if (CancelRequested()) return false;
    if (ok) initialised = true;
    if (ok && !reset) {
      reset = true;
      // After an accepted reset the port is closed before the pause and opened again by name at
      // the top of the loop; a refused reset returns at once.
      if (HardResetModem(*port)) {
        port.reset();
        PauseMs(kResetPauseMs);
        continue;
      }
    }
    return initialised;
  }
}

bool RecoverModemPort(const std::string& portName, const std::string& pin) {
  SimPin own(pin);
  return RecoverModemPort(portName, own);
}

std::unique_ptr<Port> OpenComPort(const std::string& name, SimPin& pin) {
  // At most two open attempts, with recovery only between them; even after a successful recovery
  // the port is reopened and the cascade run again.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (CancelRequested()) return nullptr;
    OpenError error;
    std::unique_ptr<Port> port = OpenSerialPort(name, &error);
    if (!port) {
      // A noTerminal open error shows the fixed "GetCommState Failed" text; any other error shows
      // the access error text for the name.
      if (error.noTerminal) ShowPlain("GetCommState Failed");
      else ShowAccessError(name, error);
      return nullptr;
    }
    if (RunCascade(*port, pin)) return port;
    port.reset();
    // The second failed cascade returns null without a further recovery.
    if (attempt > 0 || CancelRequested() || !RecoverModemPort(name, pin)) return nullptr;
  }
  return nullptr;
}

std::unique_ptr<Port> OpenComPort(const std::string& name, const std::string& pin) {
  SimPin own(pin);
  return OpenComPort(name, own);
}

// Unlike OpenComPort, a port that cannot be opened on the first pass still goes to recovery, which
// reopens the path itself.
std::unique_ptr<Port> OpenMappedPort(const std::string& path, SimPin& pin) {
  for (int pass = 0; pass < 2; ++pass) {
    if (CancelRequested()) return nullptr;
    OpenError error;
    std::unique_ptr<Port> port = OpenSerialPort(path, &error);
    if (port) {
      if (RunCascade(*port, pin)) return port;
      port.reset();
    } else if (pass > 0 && !CancelRequested()) {
      // The second pass says why the port cannot be opened; the first leads silently to
      // the recovery, which says it itself.
      if (error.noTerminal) ShowPlain("GetCommState Failed");
      else ShowAccessError(path, error);
    }
    if (pass > 0 || CancelRequested() || !RecoverModemPort(path, pin)) return nullptr;
  }
  return nullptr;
}

}  // namespace vyk::modem
