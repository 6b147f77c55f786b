// A serial modem port on a terminal device (a real port or a pseudo-terminal): raw 8N1,
// exclusive use (TIOCEXCL and a non-blocking flock), read time-outs by poll.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "modem/port.h"

namespace vyk::modem {

struct OpenError {
  int code = 0;             // errno; EBUSY when another program holds the device
  bool busy = false;        // held by another program (TIOCEXCL refused or lock taken)
  bool noTerminal = false;  // opened, but it is not a terminal (its settings cannot be read)
};

// Opens `path` for reading and writing, exclusively, raw 8N1, with the open-time time-outs.
// Null on failure, with the reason in `error`. A device that opens but is no terminal is
// returned null with noTerminal set.
std::unique_ptr<Port> OpenSerialPort(const std::string& path, OpenError* error);

// "Unable to access modem at %s -- Error %X -- " with the system's text for the error, and
// for a busy device the "Another application is already using this device." line plus, when
// the holder can be found, a line naming it (and the way to make ModemManager let go).
std::string AccessErrorText(const std::string& name, const OpenError& error);

// The programs other than this one that hold `path` open, as "name (process N)" entries
// with the program's short name; empty when none can be seen.
struct PortHolder {
  std::string program;
  int pid = 0;
};
std::vector<PortHolder> FindPortHolders(const std::string& path);

}  // namespace vyk::modem
