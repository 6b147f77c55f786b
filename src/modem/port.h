// The byte stream under the AT dialogue: the five port operations (open, set speed, write,
// read, close) of a serial modem port. The dialogue needs nothing else, so it runs over a
// terminal device, a pseudo-terminal or an in-memory stream alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vyk::modem {

// Port time-outs in milliseconds.
struct PortTimeouts {
  int readIntervalMs;
  int readTotalMultiplier;
  int readTotalConstantMs;
  int writeTotalMultiplier;
  int writeTotalConstantMs;
};

// When a port is opened.
inline constexpr PortTimeouts kOpenTimeouts{200, 0, 1000, 0, 2000};
// During the modem test.
inline constexpr PortTimeouts kTestTimeouts{200, 0, 1000, 0, 15000};

// The known line speeds, in the order the opening cascade tries them.
inline constexpr unsigned kCascadeSpeeds[] = {115200, 57600, 38400, 19200, 9600, 2400};

class Port {
 public:
  virtual ~Port() = default;

  // The name the port was opened by.
  virtual const std::string& Name() const = 0;

  // Sets "baud=<bps> parity=N data=8 stop=1" on top of the current settings. False when
  // the speed cannot be expressed; a failure to apply a valid setting is ignored.
  virtual bool SetLine(unsigned bitsPerSecond) = 0;

  virtual void SetTimeouts(const PortTimeouts& timeouts) = 0;

  // Writes all of `data`. False on a write error (the line is gone); a write that does not
  // finish within the write time-out still counts as done.
  virtual bool Write(std::string_view data) = 0;

  // Reads what has arrived, at most `room` bytes. Waits for the first byte no longer than
  // `waitMs` and the port's total read time-out; returns as soon as bytes are there.
  // Returns the count, 0 when nothing came, -1 on a read error (the line hung up).
  virtual long Read(char* buffer, std::size_t room, long waitMs) = 0;
};

}  // namespace vyk::modem
