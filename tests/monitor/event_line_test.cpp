// The display line of a journal entry.
#include <stdlib.h>
#include <time.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "monitor/event_log.h"
#include "support/scripted_interaction.h"

namespace vyk::monitor {
namespace {

TEST(EventLine, LocalTimeThenTypeByPriorityThenMessage) {
  const char* saved = std::getenv("TZ");
  std::string previous = saved ? saved : "";
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  const std::uint64_t t = 1262304000ull * 1000000u + 999999u;  // 2010-01-01 00:00:00.999999 UTC
  struct Case {
    int priority;
    const char* type;
  } cases[] = {{0, "Error: "}, {3, "Error: "}, {4, "Warning: "}, {5, "Info: "}, {6, "Info: "},
               {7, "Info: "}, {-1, "Info: "}};
  for (const Case& c : cases)
    EXPECT_EQ(FormatEventLine(t, c.priority, "modem lost"),
              std::string("2010-01-01 00:00:00 - ") + c.type + "modem lost");
  ::setenv("TZ", "Europe/Prague", 1);  // local time, not UTC
  ::tzset();
  EXPECT_EQ(FormatEventLine(t, 4, "x"), "2010-01-01 01:00:00 - Warning: x");
  EXPECT_EQ(FormatEventLine(t, 6, std::string(5000, 'y')).size(), 2047u);
  if (saved)
    ::setenv("TZ", previous.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

TEST(EventLine, LevelIsTheWordAfterTheTimeStamp) {
  struct Case {
    const char* line;
    EventLevel level;
  } cases[] = {
      {"2010-01-01 00:00:00 - Error: modem lost", EventLevel::Error},
      {"2010-01-01 00:00:00 - Warning: Web port busy", EventLevel::Warning},
      {"2010-01-01 00:00:00 - Info: started", EventLevel::Info},
      {"2010-01-01 00:00:00 - Info: Error: in the message only", EventLevel::Info},
      {"Error: without a time stamp", EventLevel::Info},
      {"2010-01-01 00:00:00 - Error:", EventLevel::Info},  // the word without its blank
      {"", EventLevel::Info},
  };
  for (const Case& c : cases) EXPECT_EQ(LevelOfLine(c.line), c.level) << c.line;
  EXPECT_EQ(LevelOfLine(FormatEventLine(0, 2, "x")), EventLevel::Error);
  EXPECT_EQ(LevelOfLine(FormatEventLine(0, 4, "x")), EventLevel::Warning);
}

TEST(EventLogClear, AsksFirstAndReportsAJournalThatCannotBeOpened) {
  test::ScriptedInteraction ui;
  ScopedUi scope(ui);
  EventLogReader missing("/nonexistent/journal");
  std::vector<std::string> lines;
  EXPECT_FALSE(missing.Refresh(lines));
  ui.Script({Answer::No});
  EXPECT_FALSE(ClearEventLogAsked(missing));
  ui.Script({Answer::Yes});
  EXPECT_FALSE(ClearEventLogAsked(missing));
  ASSERT_EQ(ui.messages.size(), 3u);
  EXPECT_EQ(ui.messages[0].text, kClearEventLogQuestion);
  EXPECT_EQ(ui.messages[0].buttons, Buttons::YesNo);
  EXPECT_EQ(ui.messages[0].icon, Icon::Question);
  EXPECT_EQ(ui.messages[2].text, "Unable to open event log");
  EXPECT_EQ(ui.messages[2].icon, Icon::Error);
  EXPECT_EQ(ui.messages[2].title, kProductTitle);
}

TEST(EventLogRights, OwnEntriesOnlyUnlessRootOrAJournalReaderGroup) {
  struct Case {
    unsigned uid;
    std::vector<std::string> groups;
    bool ownOnly;
  } cases[] = {
      {0, {"root"}, false},
      {0, {}, false},
      {1000, {"alice", "cdrom", "sudo"}, true},
      {1000, {}, true},
      {1000, {"alice", "systemd-journal"}, false},
      {1000, {"adm", "alice"}, false},
      {1000, {"Systemd-Journal", "admin", "systemd-journal-remote"}, true},  // exact names only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.groups));
    EXPECT_EQ(SeesOnlyOwnJournalEntries(c.uid, c.groups), c.ownOnly);
  }
  // This process: the same decision from its real credentials.
  if (::geteuid() == 0) {
    EXPECT_FALSE(SeesOnlyOwnJournalEntries());
  }
  EXPECT_NE(std::string(kOwnEntriesOnlyNote).find("systemd-journal"), std::string::npos);
}

TEST(EventLogRights, ClearingTheSystemJournalNeedsElevationOnlyWithoutRootRights) {
  EventLogReader system;
  EXPECT_EQ(system.ClearNeedsElevation(), ::geteuid() != 0);
  EventLogReader directory("/nonexistent/journal");
  EXPECT_FALSE(directory.ClearNeedsElevation()) << "a journal directory is the user's own files";
}

}  // namespace
}  // namespace vyk::monitor
