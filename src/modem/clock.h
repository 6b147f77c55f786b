// The clock of the modem dialogue. Every read time-out, pause and elapsed-time test of the
// modem code goes through it, so that tests can run the long waits (30-second reads,
// 15-second reset pause) against a clock of their own or at a fraction of real time.
#pragma once

#include <cstdint>

namespace vyk::modem {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds on this clock (any fixed origin).
  virtual std::int64_t NowMs() = 0;
  // Pauses for `ms` milliseconds of this clock.
  virtual void SleepMs(std::int64_t ms) = 0;
  // How long a blocking wait of `ms` clock milliseconds takes in real time.
  virtual std::int64_t RealMs(std::int64_t ms) { return ms; }
};

// Real time divided by `divisor`: a wait of N milliseconds of this clock takes N/divisor
// real milliseconds, and the clock runs `divisor` times faster than the wall.
class ScaledClock final : public Clock {
 public:
  explicit ScaledClock(int divisor = 1) : divisor_(divisor < 1 ? 1 : divisor) {}
  std::int64_t NowMs() override;
  void SleepMs(std::int64_t ms) override;
  std::int64_t RealMs(std::int64_t ms) override { return (ms + divisor_ - 1) / divisor_; }

 private:
  int divisor_;
};

// The clock in use: real time unless a test set another.
Clock& ModemClock();
void SetModemClockForTests(Clock* clock);  // null: back to real time

}  // namespace vyk::modem
