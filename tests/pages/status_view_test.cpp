// What the Status page shows from one tick: counter texts, the service controls.
#include "pages/status_view.h"

#include <gtest/gtest.h>

namespace vyk::pages {
namespace {

// Each case gives the four ServiceStates fields positionally; with the first false, nothing is
// checked or enabled even though the last two are true.
TEST(StatusView, ServiceControlsFollowInstalledAndActive) {
  struct Case {
    service::ServiceStates s;
    bool checked, start, stop;
  } cases[] = {
      {{false, false, true, true}, false, false, false},  // gateway not installed
      {{true, true, true, true}, true, false, true},
      {{true, true, true, false}, true, true, false},  // one stopped: Start
      {{true, false, true, false}, true, true, false},
  };
  for (const Case& c : cases) {
    StatusTick tick;
    tick.services = c.s;
    StatusView v = ComputeStatusView(tick);
    EXPECT_EQ(v.installed, c.checked);
    EXPECT_EQ(v.startEnabled, c.start);
    EXPECT_EQ(v.stopEnabled, c.stop);
  }
}

TEST(StatusView, ZeroCountersShowNothing) {
  StatusTick tick;
  // Zero yields an empty text, and the largest 32-bit count, 4294967295, is written out unsigned
  // and in full.
  tick.counters[1].counts = {0, 12, 4294967295u};
  StatusView v = ComputeStatusView(tick);
  EXPECT_EQ(v.counters[1][0], "");
  EXPECT_EQ(v.counters[1][1], "12");
  EXPECT_EQ(v.counters[1][2], "4294967295");
  // counters[0] is never set, so its default zero also shows as empty.
  EXPECT_EQ(v.counters[0][0], "");
}

TEST(StatusView, QueuesAreCountedAtMostEveryTenSeconds) {
  std::time_t last = 0;
  // last moves only when due: 1000 sets it to 1000, 1009 is 9 seconds on and not due, 1010 reaches
  // ten and sets 1010.
  EXPECT_TRUE(QueueCountDue(1000, last));
  EXPECT_FALSE(QueueCountDue(1009, last));
  EXPECT_TRUE(QueueCountDue(1010, last));
  EXPECT_EQ(last, 1010);
}

}  // namespace
}  // namespace vyk::pages
