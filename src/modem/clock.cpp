/*
 * A steady clock scaled by a divisor, plus a process-wide override for tests.
 */
#include "modem/clock.h"

#include <chrono>
#include <thread>

namespace vyk::modem {

namespace {
Clock* g_clock = nullptr;
}

std::int64_t ScaledClock::NowMs() {
  using namespace std::chrono;
  // Multiplying by the divisor makes the clock run fast: at divisor 10, one real second reads
  // 10000 ms.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() * divisor_;
}

void ScaledClock::SleepMs(std::int64_t ms) {
  // Converting to microseconds before dividing keeps short waits: 5 ms at divisor 10 sleeps 500
  // µs, not 0.
  if (ms > 0) std::this_thread::sleep_for(std::chrono::microseconds(ms * 1000 / divisor_));
}

Clock& ModemClock() {
  static ScaledClock real(1);
  return g_clock ? *g_clock : real;
}

void SetModemClockForTests(Clock* clock) { g_clock = clock; }

}  // namespace vyk::modem
