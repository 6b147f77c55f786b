/*
 * Reads per-day counters from one file per counter and year, each day of the year being a
 * little-endian 32-bit entry. It totals them for today, 7 days and 30 days, or lays them out as
 * 30-day series, reaching into the previous year's file when the window crosses into the previous
 * year. DayIndex maps a date to its entry, CounterPath names the file under STATS/, and
 * ReadCounterFile loads it once per call. kRows ties each shown row to one or two counter names
 * whose counts are added together.
 */
#include "monitor/counters.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "companion/directories.h"
#include "config/safe_files.h"

namespace vyk::monitor {

namespace {

// Days before each month in a year of 365 days; DayIndex adds the leap day itself.
constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// One year's file, read once; entries past the end of a short file are 0.
struct CounterFile {
  std::array<std::uint32_t, kCounterEntries> entry{};
  bool opened = false;
};

// A file that cannot be opened gives all zeros with opened false. Reading stops when the buffer is
// full, at end of file or on an error, keeping what came.
CounterFile ReadCounterFile(const std::string& path) {
  CounterFile file;
  // Never blocking and never through a link; only the first kCounterFileBytes are read.
  int fd = config::OpenFileForReading(path, config::kNoSizeCap);
  if (fd < 0) return file;
  file.opened = true;
  unsigned char bytes[kCounterFileBytes] = {};
  std::size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = ::read(fd, bytes + got, sizeof bytes - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // Only whole entries count; the rest of a short file stays 0.
  for (std::size_t k = 0; k < got / 4; ++k) {
    const unsigned char* p = bytes + 4 * k;
    // Bytes 01 02 00 00 give 0x0201 = 513.
    file.entry[k] = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                    std::uint32_t(p[3]) << 24;
  }
  return file;
}

// Sum of entries d, d-1, ..., down to d-(days-1) or entry 0.
std::uint32_t SumBack(const CounterFile& f, int from, int days) {
  std::uint32_t sum = 0;
  // Stops at entry 0: SumBack(f, 2, 7) adds only entries 2, 1 and 0.
  for (int k = from; k >= 0 && k > from - days; --k) sum += f.entry[static_cast<std::size_t>(k)];
  return sum;
}

}  // namespace

bool IsCounterLeapYear(int year) { return year % 4 == 0; }

// Month is clamped to 1..12 and the result to 0..365. For March 1: 0 + 59 = 59, or 60 in a year
// IsCounterLeapYear accepts.
int DayIndex(const CivilDate& date) {
  int month = date.month < 1 ? 1 : (date.month > 12 ? 12 : date.month);
  int index = date.day - 1 + kDaysBeforeMonth[month - 1];
  if (IsCounterLeapYear(date.year) && month > 2) ++index;
  return index < 0 ? 0 : (index > 365 ? 365 : index);
}

CivilDate LocalToday() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  // tm_year counts from 1900 and tm_mon from 0.
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

// The directory is joined without a separator, so it must end with one. Counter SMSSENT and year Y
// give <dir>STATS/SMSSENT-Y.CTR.
std::string CounterPath(std::string_view name, int year, const std::string& directory) {
  std::string dir = directory.empty() ? companion::PrivateDataDirectory() : directory;
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, "-%u.CTR", static_cast<unsigned>(year));
  return dir + "STATS/" + std::string(name) + suffix;
}

DailyCounts ReadDailyCounter(std::string_view name, const CivilDate& today,
                             const std::string& directory) {
  DailyCounts counts;
  // When the current file cannot be opened, the totals start at 0, but the previous year's days
  // are still added below.
  const int d = DayIndex(today);
  CounterFile current = ReadCounterFile(CounterPath(name, today.year, directory));
  if (current.opened) {
    counts.today = current.entry[static_cast<std::size_t>(d)];
    counts.last7 = SumBack(current, d, 7);
    counts.last30 = SumBack(current, d, 30);
  }
  // On day index 3, the current file gives 4 days to each window; the previous file adds its last
  // 3 days to last7 and its last 26 to last30. last is the index of the previous year's final day,
  // 365 or 364.
  if (d < 29) {
    // The days that fall into the previous year, counted back from its last day.
    CounterFile previous = ReadCounterFile(CounterPath(name, today.year - 1, directory));
    if (previous.opened) {
      const int last = IsCounterLeapYear(today.year - 1) ? 365 : 364;
      if (d < 6) counts.last7 += SumBack(previous, last, 6 - d);
      counts.last30 += SumBack(previous, last, 29 - d);
    }
  }
  return counts;
}

DailyCounts ReadDailyCounter(std::string_view name) { return ReadDailyCounter(name, LocalToday()); }

namespace {
struct RowSpec {
  const char* label;
  const char* key;
  const char* first;
  const char* second;
};
constexpr RowSpec kRows[8] = {
    {"SMS Submitted:", "sms_submitted", "SMSSUBMIT", nullptr},
    {"SMS Sent:", "sms_sent", "SMSSENT", nullptr},
    {"SMS Received:", "sms_received", "SMSRECEIVED", nullptr},
    {"SMS Failed:", "sms_failed", "SMSFAILED", nullptr},
    {"SMS Retried:", "sms_retried", "SMSRETRY", nullptr},
    {"MMS Processed:", "mms_processed", "MMSIN-VASP", "MMSIN-USER"},
    {"MMS Sent:", "mms_sent", "MMSOUT-VASP", "MMSOUT-MMSC"},
    {"MMS Received", "mms_received", "MMSIN-MODEM", nullptr},
};

// Adds the last 30 days of one counter to `days` (oldest first).
void AddSeries(std::string_view name, const CivilDate& today, const std::string& directory,
               DailySeries& days) {
  // days[29] is today. Only as many days as this year holds (d + 1, at most 30) come from the
  // current file; += lets a second counter add onto the same days.
  const int d = DayIndex(today);
  CounterFile current = ReadCounterFile(CounterPath(name, today.year, directory));
  for (int back = 0; back < 30 && back <= d; ++back)
    days[static_cast<std::size_t>(29 - back)] += current.entry[static_cast<std::size_t>(d - back)];
  if (d >= 29) return;
  CounterFile previous = ReadCounterFile(CounterPath(name, today.year - 1, directory));
  const int last = IsCounterLeapYear(today.year - 1) ? 365 : 364;
  // With d = 0, back runs 1..29 and maps to entries last down to last − 28, filling days[28] down
  // to days[0]. An unreadable previous file adds zeros.
  for (int back = d + 1; back < 30; ++back)
    days[static_cast<std::size_t>(29 - back)] +=
        previous.entry[static_cast<std::size_t>(last - (back - d - 1))];
}
}  // namespace

// Every days array starts at zero, and each row adds its first counter and, when given, its
// second.
std::array<CounterSeries, 8> ReadCounterSeries(const CivilDate& today,
                                               const std::string& directory) {
  std::array<CounterSeries, 8> series{};
  for (std::size_t i = 0; i < 8; ++i) {
    series[i].label = kRows[i].label;
    AddSeries(kRows[i].first, today, directory, series[i].days);
    if (kRows[i].second) AddSeries(kRows[i].second, today, directory, series[i].days);
  }
  return series;
}

// Same rows as the series, with totals instead of days. A row with two counters adds each of its
// three totals.
std::array<CounterRow, 8> ReadCounterRows(const CivilDate& today, const std::string& directory) {
  std::array<CounterRow, 8> rows{};
  for (std::size_t i = 0; i < 8; ++i) {
    rows[i].label = kRows[i].label;
    rows[i].key = kRows[i].key;
    rows[i].counts = ReadDailyCounter(kRows[i].first, today, directory);
    if (kRows[i].second) {
      DailyCounts more = ReadDailyCounter(kRows[i].second, today, directory);
      rows[i].counts.today += more.today;
      rows[i].counts.last7 += more.last7;
      rows[i].counts.last30 += more.last30;
    }
  }
  return rows;
}

}  // namespace vyk::monitor
