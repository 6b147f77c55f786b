// Queue counts as the Status page makes them.
#include "monitor/queue_count.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace vyk::monitor {
namespace {

TEST(QueueCount, SmsCountsRequestFilesTwoLevelsDeep) {
  test::TempDir q;
  for (const char* d : {"COM1-", "COM1-/deeper", "x.REQ"}) ::mkdir((q / d).c_str(), 0700);
  for (const char* f : {"a.REQ", "b.req", "c.REQ.bak", "d.IN", "COM1-/e.REQ", "COM1-/f.Req",
                        "COM1-/deeper/g.REQ", "x.REQ/h.REQ"})
    test::WriteFile(q / f, "x");
  // a, b at the top; e, f in COM1-; h in the directory that is itself named *.REQ.
  EXPECT_EQ(CountSmsQueue(q.path()), 5u);
  EXPECT_EQ(CountSmsQueue(q / "missing/"), 0u);
}

TEST(QueueCount, MmsCountsOnlyFilesWithTheirControlFile) {
  test::TempDir q;
  ::mkdir((q / "route").c_str(), 0700);
  for (const char* f : {"a.MMS", "a.INI", "b.MMS", "c.mms", "C.ini", "route/d.MMS", "route/d.INI",
                        "route/e.MMS", "e.INI"})
    test::WriteFile(q / f, "x");
  // a (top), c (control file in another letter case), d (sub-directory); b has none, and
  // e's control file is in another directory.
  EXPECT_EQ(CountMmsQueue(q.path()), 3u);
}

TEST(QueueCount, AlertOnlyAboveANonZeroThreshold) {
  EXPECT_TRUE(QueueAlert(101, 100));
  EXPECT_FALSE(QueueAlert(100, 100));
  EXPECT_FALSE(QueueAlert(100000, 0));
}

}  // namespace
}  // namespace vyk::monitor
