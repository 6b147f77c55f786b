// Modem discovery: the modem names are the entries of /dev/serial/by-id/ (stable across
// reboots, and what the gateway service is given); a name maps to its port by resolving
// that link. A device path is the direct form of a name and is opened with the speed cascade.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "modem/port.h"
#include "modem/sim_pin.h"

namespace vyk::modem {

inline constexpr const char* kSerialByIdDirectory = "/dev/serial/by-id/";

// Where the modem names are looked up; tests point it at a directory of their own ("" goes
// back to /dev/serial/by-id/).
void SetModemDirectory(const std::string& directory);
const std::string& ModemDirectory();

// The modem names, sorted, so that the list is the same from one run to the next.
std::vector<std::string> ListTapiModems();

// The device a listed name is attached to ("/dev/ttyUSB0"); false, with `portName` empty,
// when the name is not listed or its link leads nowhere.
bool FindModemComPort(const std::string& modemName, std::string& portName);

// The device a modem name stands for: a device path as given, a listed name's port; empty
// when a listed name leads nowhere.
std::string ModemDevice(const std::string& modemName);

// Opens a modem by name for the AT dialogue: a device path through OpenComPort, a listed
// name through OpenMappedPort on its link (both with the speed cascade and one recovery of
// the port when the modem does not answer). Null on failure.
std::unique_ptr<Port> OpenModem(const std::string& modemName, SimPin& pin);
std::unique_ptr<Port> OpenModem(const std::string& modemName, const std::string& pin);

}  // namespace vyk::modem
