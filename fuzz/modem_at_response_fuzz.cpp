// ReadAtResponse over an in-memory line whose bytes arrive in pieces at chosen times.
//
// Input: byte 0 is the time-out in seconds (modulo 31), byte 1 the buffer size (0: the
// response capacity, otherwise that many characters), then the bytes of the line. A 0x1F
// byte ends a piece; the byte after it is the pause before the next piece in tenths of a
// second, or 0xFF to hang the line up there.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "memory_port.h"
#include "modem/at_dialogue.h"
#include "modem/clock.h"

namespace {

using vyk::modem::test::ManualClock;
using vyk::modem::test::MemoryPort;

bool HasEndToken(std::string_view text) {
  return text.find("\nOK") != std::string_view::npos ||
         text.find("\rOK") != std::string_view::npos ||
         text.find("ERROR") != std::string_view::npos;
}

std::string WithoutNul(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '\0') out += c;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int timeout = data[0] % 31;
  const std::size_t capacity = data[1] == 0 ? vyk::modem::kResponseCapacity : data[1];
  std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);

  ManualClock clock;
  vyk::modem::SetModemClockForTests(&clock);
  MemoryPort port(clock);
  const std::int64_t start = clock.now;
  const std::int64_t deadline = start + (timeout + 1) * 1000LL;

  // What arrives before the read's deadline and before any hang-up, in order. Pieces come
  // 50 ms past a tenth of a second, never at the very moment the read gives up.
  std::string inTime;
  bool hangUpInTime = false;
  std::int64_t at = 0;
  bool hungUp = false;
  while (!hungUp) {
    std::size_t cut = rest.find('\x1f');
    std::string_view piece = rest.substr(0, cut);
    if (!piece.empty()) {
      port.Arrive(at + 50, std::string(piece));
      if (start + at + 50 < deadline) inTime += piece;
    }
    if (cut == std::string_view::npos || cut + 1 >= rest.size()) break;
    const unsigned char pause = static_cast<unsigned char>(rest[cut + 1]);
    rest.remove_prefix(cut + 2);
    if (pause == 0xFF) {
      port.HangUp(at + 50);
      hangUpInTime = start + at + 50 < deadline;
      hungUp = true;
    } else {
      at += pause * 100;
    }
  }

  std::vector<char> buffer(capacity + 1, '\x7f');
  const std::size_t n = vyk::modem::ReadAtResponse(port, buffer.data(), capacity, timeout);
  const std::int64_t took = clock.now - start;
  vyk::modem::SetModemClockForTests(nullptr);

  // The buffer is terminated within its size and never written beyond it.
  if (buffer[capacity] != '\x7f' || std::memchr(buffer.data(), '\0', capacity) == nullptr)
    __builtin_trap();
  const std::string_view text(buffer.data());
  if (n >= capacity || (n > 0 && text.size() != n)) __builtin_trap();

  // The text holds the newest characters that arrived, NULs left out: the whole of them
  // while they fit, otherwise a window as large as the buffer.
  const std::string arrived = WithoutNul(inTime);
  bool placed = text.empty();
  for (std::size_t p = arrived.find(text); !placed && p != std::string::npos;
       p = arrived.find(text, p + 1))
    placed = p == 0 || text.size() == capacity - 1;
  if (!placed) __builtin_trap();

  // The read never outlasts its time-out and ends early only on a final result code or a
  // hang-up; a hang-up without a final result code before it gives 0.
  const std::int64_t whole = deadline - start;
  const bool ended = HasEndToken(text);
  if (took > whole) __builtin_trap();
  if (n > 0 && !ended && took != whole) __builtin_trap();
  if (hangUpInTime && !ended && n != 0) __builtin_trap();
  if (capacity == vyk::modem::kResponseCapacity) {
    // With the product's buffer a final result code that arrived in time is always seen,
    // and otherwise everything that arrived is the answer.
    if (HasEndToken(arrived)) {
      if (n == 0 || !ended) __builtin_trap();
    } else if (!hangUpInTime) {
      const std::size_t expected = arrived.size() < capacity ? arrived.size() : capacity - 1;
      if (n != expected || took != whole) __builtin_trap();
    }
  }
  return 0;
}
