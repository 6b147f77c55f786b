// An in-memory port on a clock the test controls: bytes "arrive" at given times, a read
// without bytes moves the clock on by what it waited, and the written text is kept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modem/clock.h"
#include "modem/port.h"

namespace vyk::modem::test {

class ManualClock final : public Clock {
 public:
  std::int64_t NowMs() override { return now; }
  void SleepMs(std::int64_t ms) override { now += ms > 0 ? ms : 0; }
  std::int64_t now = 1'000'000;
};

class MemoryPort final : public Port {
 public:
  explicit MemoryPort(ManualClock& clock) : clock_(clock) {}

  // `bytes` arrive `afterMs` after the clock's present time.
  void Arrive(std::int64_t afterMs, std::string bytes) {
    arrivals_.push_back({clock_.now + afterMs, std::move(bytes), false});
  }
  // The line hangs up `afterMs` from now.
  void HangUp(std::int64_t afterMs) { arrivals_.push_back({clock_.now + afterMs, {}, true}); }

  const std::string& Name() const override { return name_; }
  bool SetLine(unsigned bps) override {
    speeds.push_back(bps);
    return true;
  }
  void SetTimeouts(const PortTimeouts& t) override { timeouts = t; }
  bool Write(std::string_view data) override {
    written += data;
    return !hungUp_;
  }
  long Read(char* buffer, std::size_t room, long waitMs) override {
    ++reads;
    if (waitMs > timeouts.readTotalConstantMs) waitMs = timeouts.readTotalConstantMs;
    const std::int64_t deadline = clock_.now + waitMs;
    for (;;) {
      for (std::size_t i = 0; i < arrivals_.size(); ++i) {
        Arrival& a = arrivals_[i];
        if (a.at > clock_.now) continue;
        if (a.hangup) {
          hungUp_ = true;
          return -1;
        }
        std::size_t n = a.bytes.size() < room ? a.bytes.size() : room;
        a.bytes.copy(buffer, n);
        a.bytes.erase(0, n);
        if (a.bytes.empty()) arrivals_.erase(arrivals_.begin() + static_cast<long>(i));
        return static_cast<long>(n);
      }
      if (clock_.now >= deadline) return 0;
      std::int64_t next = deadline;
      for (const Arrival& a : arrivals_)
        if (a.at < next) next = a.at;
      clock_.now = next;
    }
  }

  std::string written;
  std::vector<unsigned> speeds;
  PortTimeouts timeouts = kOpenTimeouts;
  int reads = 0;

 private:
  struct Arrival {
    std::int64_t at;
    std::string bytes;
    bool hangup;
  };
  ManualClock& clock_;
  std::vector<Arrival> arrivals_;
  std::string name_ = "memory";
  bool hungUp_ = false;
};

}  // namespace vyk::modem::test
