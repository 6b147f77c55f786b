// Abandoning a long modem operation (the modem test, the GPRS test) from another thread.
// The operation runs with a token set for its thread; the serial port's reads and writes,
// the response reader and every pause look at it at least every 100 ms, so a test that
// could take twenty minutes against a slow modem ends within about a second of Cancel().
#pragma once

#include <atomic>

namespace vyk::modem {

// How a test ended. Cancelled shows no message and writes nothing.
enum class TestOutcome { Passed, Failed, Cancelled };

class CancelToken {
 public:
  // May be called from any thread (and from a signal handler: the flag is lock-free).
  void Cancel() noexcept { flag_.store(true, std::memory_order_relaxed); }
  void Reset() noexcept { flag_.store(false, std::memory_order_relaxed); }
  bool Cancelled() const noexcept { return flag_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> flag_{false};
};

// True when the token of this thread's operation has been cancelled.
bool CancelRequested();

// Sets the token of this thread for the life of the object (null: none) and restores the
// previous one afterwards.
class ScopedCancel {
 public:
  explicit ScopedCancel(const CancelToken* token);
  ~ScopedCancel();
  ScopedCancel(const ScopedCancel&) = delete;
  ScopedCancel& operator=(const ScopedCancel&) = delete;

 private:
  const CancelToken* previous_;
};

// The longest real-time wait between two looks at the token, in milliseconds.
inline constexpr long kCancelSliceMs = 100;

}  // namespace vyk::modem
