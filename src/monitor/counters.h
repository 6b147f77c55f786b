// The services' daily traffic counters: one file per counter and year,
// STATS/<name>-<year>.CTR in the private data directory, holding 366 little-endian 32-bit
// counts (entry 0 is 1 January).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vyk::monitor {

struct CivilDate {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
};

struct DailyCounts {
  std::uint32_t today = 0;
  std::uint32_t last7 = 0;
  std::uint32_t last30 = 0;
};

inline constexpr std::size_t kCounterEntries = 366;
inline constexpr std::size_t kCounterFileBytes = kCounterEntries * 4;

// Every year divisible by 4 counts as a leap year (the services count that way too).
bool IsCounterLeapYear(int year);
// 0-based day of the year: day - 1 + days before the month (+1 after February of a leap year).
int DayIndex(const CivilDate& date);
CivilDate LocalToday();

// STATS/<name>-<year>.CTR under `directory` (empty: the private data directory).
std::string CounterPath(std::string_view name, int year, const std::string& directory = {});

// Today, the last 7 days and the last 30 days of one counter, reaching back into the
// previous year's file near the turn of the year. Missing, unreadable or short files count
// as zeros; sums wrap modulo 2^32.
DailyCounts ReadDailyCounter(std::string_view name, const CivilDate& today,
                             const std::string& directory = {});
DailyCounts ReadDailyCounter(std::string_view name);

// The eight counter rows of the Status page, in page order, each the sum of its counters.
struct CounterRow {
  const char* label;  // "SMS Submitted:"
  const char* key;    // a short machine name, "sms_submitted"
  DailyCounts counts;
};
std::array<CounterRow, 8> ReadCounterRows(const CivilDate& today,
                                          const std::string& directory = {});

// The daily values of the last 30 days of each row, oldest first (the last entry is today),
// reaching back into the previous year's files; for the 30-day chart.
using DailySeries = std::array<std::uint32_t, 30>;
struct CounterSeries {
  const char* label;
  DailySeries days;
};
std::array<CounterSeries, 8> ReadCounterSeries(const CivilDate& today,
                                               const std::string& directory = {});

}  // namespace vyk::monitor
