// Bringing a modem on a serial port into a known state: the speed cascade, the reset
// commands, and the recovery of a modem that answers at no speed.
//
// Each operation takes the SIM PIN of its test (modem/sim_pin.h), so that the PIN is entered
// only when the SIM asks for it and a refused PIN is never sent twice, however often the
// port is initialised; the forms taking a PIN text start a PIN of their own. Every operation
// ends early, without a message, when this thread's operation is cancelled (modem/cancel.h).
#pragma once

#include <memory>
#include <string>

#include "modem/port.h"
#include "modem/sim_pin.h"

namespace vyk::modem {

// The direct form of a modem name on this platform is a device path ("/dev/ttyUSB0", a
// pseudo-terminal): such a name is opened with the speed cascade.
bool IsDevicePathName(const std::string& name);

// Sets the speed and sends "\r", the PIN when the SIM asks for it, and "ATE0V1\r"; true
// when the modem answered the echo-off command positively. Shows "Initialised modem at %u
// bps" then.
bool InitModemAtSpeed(Port& port, unsigned bitsPerSecond, SimPin& pin);
bool InitModemAtSpeed(Port& port, unsigned bitsPerSecond, const std::string& pin);

// Opens a device-path name at the first speed of the cascade at which the modem answers,
// recovering the modem once when it answers at none. Null on failure (after a message).
std::unique_ptr<Port> OpenComPort(const std::string& name, SimPin& pin);
std::unique_ptr<Port> OpenComPort(const std::string& name, const std::string& pin);

// Opens the port a listed modem name maps to (`path`, the name's link, which is resolved
// anew at every open, so a modem that comes back under another device after its reset is
// still found) with the speed cascade. When it cannot be opened or answers at no speed,
// the port is recovered (escape, reset, pause) and opened once more; only that second pass
// shows why it cannot be opened. Null on failure.
std::unique_ptr<Port> OpenMappedPort(const std::string& path, SimPin& pin);

// Revives a modem that answers at no speed: escapes from data mode, finds its speed, resets
// it and, after a pause, finds its speed again. True when it answered at some speed.
bool RecoverModemPort(const std::string& portName, SimPin& pin);
bool RecoverModemPort(const std::string& portName, const std::string& pin);

// Tries the reset commands in turn; true when one was accepted.
bool HardResetModem(Port& port);

// The 15-second pause after a reset, in milliseconds.
inline constexpr long kResetPauseMs = 15000;

}  // namespace vyk::modem
