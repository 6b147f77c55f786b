// How a journal entry's fields become a line of the event log viewer. Input: the values of
// PRIORITY, _SOURCE_REALTIME_TIMESTAMP and MESSAGE separated by 0x1F bytes (a missing one
// is empty); the receive time is fixed.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "monitor/event_log.h"

namespace {

constexpr std::uint64_t kReceived = 1264586400000000ull;      // 2010-01-27 10:00:00 UTC
constexpr std::uint64_t kOtherReceived = 946684800000000ull;  // 2000-01-01 00:00:00 UTC

std::string_view Next(std::string_view& rest) {
  const std::size_t cut = rest.find('\x1f');
  const std::string_view field = rest.substr(0, cut);
  rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
  return field;
}

bool Digit(char c) { return c >= '0' && c <= '9'; }

// "YYYY-MM-DD hh:mm:ss - " (the year may be longer) and the length of that stamp.
std::size_t StampLength(std::string_view line) {
  std::size_t y = 0;
  while (y < line.size() && Digit(line[y])) ++y;
  if (y < 4) return 0;
  const std::string_view rest = line.substr(y);
  constexpr std::string_view kShape = "-00-00 00:00:00 - ";
  if (rest.size() < kShape.size()) return 0;
  for (std::size_t i = 0; i < kShape.size(); ++i)
    if (kShape[i] == '0' ? !Digit(rest[i]) : rest[i] != kShape[i]) return 0;
  return y + kShape.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool utc = ::setenv("TZ", "UTC", 1) == 0;
  (void)utc;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string_view priority = Next(rest);
  const std::string_view source = Next(rest);
  const std::string_view message = rest;

  const std::string line = vyk::monitor::EventLineFromFields(priority, source, message, kReceived);
  if (line.size() >= vyk::monitor::kEventLineCapacity) __builtin_trap();

  // The stamp, then the level of the priority, then as much of the message as fits.
  const std::size_t stamp = StampLength(line);
  if (stamp == 0) __builtin_trap();
  const bool oneDigit = priority.size() == 1 && Digit(priority[0]) && priority[0] <= '7';
  const std::string_view level = !oneDigit || priority[0] > '4' ? "Info: "
                                 : priority[0] == '4'           ? "Warning: "
                                                                : "Error: ";
  if (line.compare(stamp, level.size(), level) != 0) __builtin_trap();
  const std::string_view shown = std::string_view(line).substr(stamp + level.size());
  if (message.substr(0, shown.size()) != shown) __builtin_trap();
  if (shown.size() < message.size() && line.size() != vyk::monitor::kEventLineCapacity - 1)
    __builtin_trap();

  // A well-formed source timestamp is the entry's time whatever the receive time; any
  // other source field counts as none.
  bool wellFormed = !source.empty() && source.size() <= 19;
  for (char c : source) wellFormed = wellFormed && Digit(c);
  const std::string otherReceive =
      vyk::monitor::EventLineFromFields(priority, source, message, kOtherReceived);
  if (wellFormed != (otherReceive == line)) __builtin_trap();
  if (!wellFormed && vyk::monitor::EventLineFromFields(priority, "", message, kReceived) != line)
    __builtin_trap();
  if (wellFormed && vyk::monitor::EventLineFromFields(priority, "", message, kReceived) == line &&
      std::stoull(std::string(source)) / 1000000u != kReceived / 1000000u)
    __builtin_trap();
  return 0;
}
