// Daily counter files: the day index, sums over 7 and 30 days across the turn of the year.
#include "monitor/counters.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/simulator_process.h"
#include "support/temp_dir.h"

namespace vyk::monitor {
namespace {

TEST(DayIndex, EveryFourthYearIsLeapWithoutCenturyRule) {
  struct Case {
    CivilDate date;
    int index;
  } cases[] = {
      {{2010, 1, 1}, 0},     {{2012, 3, 3}, 62},    {{2011, 3, 3}, 61}, {{2012, 2, 29}, 59},
      {{2011, 12, 31}, 364}, {{2012, 12, 31}, 365}, {{2100, 3, 1}, 60}, {{1900, 12, 31}, 365},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DayIndex(c.date), c.index) << c.date.year << "-" << c.date.month << "-" << c.date.day;
  EXPECT_TRUE(IsCounterLeapYear(2100));
  EXPECT_FALSE(IsCounterLeapYear(2011));
}

class Counters : public ::testing::Test {
 protected:
  void SetUp() override { ::mkdir((dir / "STATS").c_str(), 0700); }
  // Entry k = base + k for every k < entries; the file holds `bytes` bytes.
  void File(const std::string& name, int year, std::uint32_t base,
            std::size_t bytes = kCounterFileBytes) {
    std::string data;
    for (std::size_t k = 0; k < kCounterEntries; ++k) {
      std::uint32_t v = base + static_cast<std::uint32_t>(k);
      for (int b = 0; b < 4; ++b) data += static_cast<char>(v >> (8 * b));
    }
    data.resize(bytes);
    test::WriteFile(CounterPath(name, year, dir.path()), data);
  }
  // Sum of base + k for k in [from, to].
  static std::uint32_t Sum(std::uint32_t base, int from, int to) {
    std::uint32_t s = 0;
    for (int k = from; k <= to; ++k) s += base + static_cast<std::uint32_t>(k);
    return s;
  }
  test::TempDir dir;
};

TEST_F(Counters, PathNamesCounterAndYear) {
  EXPECT_EQ(CounterPath("SMSSENT", 2010, dir.path()), dir / "STATS/SMSSENT-2010.CTR");
}

TEST_F(Counters, MidYearSumsStayInOneFile) {
  File("SMSSENT", 2011, 1000);
  File("SMSSENT", 2010, 5000000);  // not reached from 3 March
  DailyCounts c = ReadDailyCounter("SMSSENT", {2011, 3, 3}, dir.path());  // index 61
  EXPECT_EQ(c.today, 1061u);
  EXPECT_EQ(c.last7, Sum(1000, 55, 61));
  EXPECT_EQ(c.last30, Sum(1000, 32, 61));
}

TEST_F(Counters, FirstOfJanuaryReachesIntoACommonPreviousYear) {
  File("SMSSENT", 2011, 100);
  File("SMSSENT", 2010, 10000);
  DailyCounts c = ReadDailyCounter("SMSSENT", {2011, 1, 1}, dir.path());
  EXPECT_EQ(c.today, 100u);
  EXPECT_EQ(c.last7, 100u + Sum(10000, 359, 364));  // entry 365 of 2010 is not read
  EXPECT_EQ(c.last30, 100u + Sum(10000, 336, 364));
}

TEST_F(Counters, LeapPreviousYearContributesItsEntry365First) {
  File("SMSSENT", 2013, 0);
  File("SMSSENT", 2012, 10000);
  DailyCounts c = ReadDailyCounter("SMSSENT", {2013, 1, 3}, dir.path());  // index 2
  EXPECT_EQ(c.today, 2u);
  EXPECT_EQ(c.last7, Sum(0, 0, 2) + Sum(10000, 362, 365));
  EXPECT_EQ(c.last30, Sum(0, 0, 2) + Sum(10000, 339, 365));
  // From index 6 on, only the last 30 days reach back.
  c = ReadDailyCounter("SMSSENT", {2013, 1, 10}, dir.path());  // index 9
  EXPECT_EQ(c.last7, Sum(0, 3, 9));
  EXPECT_EQ(c.last30, Sum(0, 0, 9) + Sum(10000, 346, 365));
  c = ReadDailyCounter("SMSSENT", {2013, 1, 30}, dir.path());  // index 29: no carry
  EXPECT_EQ(c.last30, Sum(0, 0, 29));
}

TEST_F(Counters, MissingFilesAndDirectoryReadAsZero) {
  File("SMSSENT", 2010, 7);  // only the previous year is there
  DailyCounts c = ReadDailyCounter("SMSSENT", {2011, 1, 1}, dir.path());
  EXPECT_EQ(c.today, 0u);
  EXPECT_EQ(c.last7, Sum(7, 359, 364));
  test::TempDir empty;  // no STATS directory at all
  c = ReadDailyCounter("SMSSENT", {2011, 6, 1}, empty.path());
  EXPECT_EQ(c.today + c.last7 + c.last30, 0u);
}

TEST_F(Counters, ShortFileGivesZeroFromItsEnd) {
  File("SMSFAILED", 2011, 1, 400);                                                  // entries 0..99
  EXPECT_EQ(ReadDailyCounter("SMSFAILED", {2011, 4, 10}, dir.path()).today, 100u);  // index 99
  DailyCounts c = ReadDailyCounter("SMSFAILED", {2011, 4, 11}, dir.path());         // index 100
  EXPECT_EQ(c.today, 0u);
  EXPECT_EQ(c.last7, Sum(1, 94, 99));
  File("SMSFAILED", 2011, 1, 402);  // a partial entry counts as absent
  EXPECT_EQ(ReadDailyCounter("SMSFAILED", {2011, 4, 11}, dir.path()).today, 0u);
}

TEST_F(Counters, SumsWrapModulo2To32) {
  File("SMSRETRY", 2011, 0xFFFFFFF0u);
  DailyCounts c = ReadDailyCounter("SMSRETRY", {2011, 2, 1}, dir.path());  // index 31
  std::uint64_t exact = 0;
  for (int k = 25; k <= 31; ++k) exact += 0xFFFFFFF0ull + static_cast<unsigned>(k);
  EXPECT_EQ(c.last7, static_cast<std::uint32_t>(exact));
}

TEST_F(Counters, RowsAddTheirTwoCountersAndReadWhatTheSimulatorWrote) {
  ASSERT_EQ(test::RunSimulatorOnce(
                "gatesvc",
                {"--counter", "MMSIN-VASP:2012-03-01=5", "--counter", "MMSIN-USER:2012-02-28=7",
                 "--counter", "MMSIN-USER:2012-03-01=1", "--counter", "SMSSENT:2012-03-01=9"},
                dir.path()),
            0);
  auto rows = ReadCounterRows({2012, 3, 1}, dir.path());
  EXPECT_STREQ(rows[5].label, "MMS Processed:");
  EXPECT_EQ(rows[5].counts.today, 6u);
  EXPECT_EQ(rows[5].counts.last7, 13u);
  EXPECT_STREQ(rows[1].label, "SMS Sent:");
  EXPECT_EQ(rows[1].counts.last30, 9u);
  EXPECT_STREQ(rows[7].label, "MMS Received");
  EXPECT_EQ(rows[7].counts.last30, 0u);
}

TEST_F(Counters, ThirtyDaySeriesReachesIntoThePreviousYearAndAddsTheRowsCounters) {
  File("MMSOUT-VASP", 2011, 1000);  // entry k = 1000 + k (2011 is not leap: last day 364)
  File("MMSOUT-VASP", 2012, 0);     // entry k = k
  File("MMSOUT-MMSC", 2012, 100);
  auto series = ReadCounterSeries({2012, 1, 3}, dir.path());
  const DailySeries& sent = series[6].days;  // "MMS Sent:"
  EXPECT_STREQ(series[6].label, "MMS Sent:");
  EXPECT_EQ(sent[29], 2u + 102u);                           // 3 January: entries 2 of both files
  EXPECT_EQ(sent[27], 0u + 100u);                           // 1 January
  EXPECT_EQ(sent[26], 1000u + 364u);                        // 31 December of the previous year
  EXPECT_EQ(sent[0], 1000u + 364u - 26u);                   // 29 days before 3 January
  for (std::uint32_t v : series[0].days) EXPECT_EQ(v, 0u);  // no files: zeros
}

}  // namespace
}  // namespace vyk::monitor
