#include "modem/modem_open.h"

#include <cstdio>

#include "interaction/interaction.h"
#include "config/text.h"
#include "modem/at_dialogue.h"
#include "modem/serial_port.h"

namespace vyk::modem {

namespace {

constexpr std::size_t kNameCapacity = 100;  // port names: at most 99 characters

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
  std::size_t at = answer.find("+CFUN:");
  if (at == std::string_view::npos) return false;
  std::string_view rest = config::SkipBlanks(answer.substr(at + 6));
  if (rest.empty() || rest.front() != '(') return false;
  std::size_t close = rest.find(')');
  if (close == std::string_view::npos) return false;
  rest = config::SkipBlanks(rest.substr(close + 1));
  return !rest.empty() && rest.front() == ',';
}

std::string Bounded(const std::string& name) {
  return name.size() < kNameCapacity ? name : name.substr(0, kNameCapacity - 1);
}

}  // namespace

bool IsDevicePathName(const std::string& name) { return !name.empty() && name.front() == '/'; }

bool InitModemAtSpeed(Port& port, unsigned bitsPerSecond, const std::string& pin) {
  if (!port.SetLine(bitsPerSecond)) return false;
  char response[kResponseCapacity];
  SendAtCommand(port, "\r");
  ReadAtResponse(port, response, sizeof response, 1);
  if (!pin.empty()) {
    std::string command = "AT+CPIN=\"" + pin + "\"\r";
    SendAtCommand(port, command);
    ReadAtResponse(port, response, sizeof response, 5);
  }
  SendAtCommand(port, "ATE0V1\r");
  if (ReadAtResponse(port, response, sizeof response, 5) == 0) return false;
  if (!ResponseHasOk(response)) return false;
  char text[64];
  std::snprintf(text, sizeof text, "Initialised modem at %u bps", bitsPerSecond);
  Message m;
  m.text = text;
  m.icon = Icon::Information;
  Ui().Show(m);
  return true;
}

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

bool RecoverModemPort(const std::string& portName, const std::string& pin) {
  const std::string name = Bounded(portName);
  bool initialised = false;
  bool reset = false;
  for (;;) {
    OpenError error;
    std::unique_ptr<Port> port = OpenSerialPort(name, &error);
    if (!port) {
      if (!error.noTerminal) ShowAccessError(name, error);
      return initialised;
    }
    port->SetTimeouts(kOpenTimeouts);
    auto escape = [&] {
      char response[kResponseCapacity];
      SendAtCommand(*port, "+++ATH0\r");
      ReadAtResponse(*port, response, sizeof response, 1);
    };
    bool ok = InitModemAtSpeed(*port, 115200, pin);
    for (unsigned speed : {115200u, 57600u, 38400u, 19200u, 9600u}) {
      if (ok) break;
      if (speed != 115200) ok = InitModemAtSpeed(*port, speed, pin);
      if (ok) break;
      escape();
      ok = InitModemAtSpeed(*port, speed, pin);
    }
    if (ok) initialised = true;
    if (ok && !reset) {
      reset = true;
      if (HardResetModem(*port)) {
        port.reset();
        PauseMs(kResetPauseMs);
        continue;
      }
    }
    return initialised;
  }
}

std::unique_ptr<Port> OpenComPort(const std::string& name, const std::string& pin) {
  const std::string known = Bounded(name);
  for (int attempt = 0; attempt < 2; ++attempt) {
    OpenError error;
    std::unique_ptr<Port> port = OpenSerialPort(name, &error);
    if (!port) {
      if (error.noTerminal)
        ShowPlain("GetCommState Failed");
      else
        ShowAccessError(name, error);
      return nullptr;
    }
    port->SetTimeouts(kOpenTimeouts);
    for (unsigned speed : kCascadeSpeeds)
      if (InitModemAtSpeed(*port, speed, pin)) return port;
    port.reset();
    if (attempt > 0 || !RecoverModemPort(known, pin)) return nullptr;
  }
  return nullptr;
}

}  // namespace vyk::modem
