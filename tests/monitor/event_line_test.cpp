// The display line of a journal entry.
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "monitor/event_log.h"
#include "service/services.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"

namespace vyk::monitor {
namespace {

// FormatEventLine uses local time, so TZ is saved here and restored at the end; tzset makes each
// setenv take effect.
TEST(EventLine, LocalTimeThenTypeByPriorityThenMessage) {
  const char* saved = std::getenv("TZ");
  std::string previous = saved ? saved : "";
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  // The time is in microseconds. The .999999 fraction checks that the seconds are truncated: the
  // expected line still shows 00:00:00.
  const std::uint64_t t = 1262304000ull * 1000000u + 999999u;  // 2010-01-01 00:00:00.999999 UTC
  // Priorities 0 to 3 map to Error, 4 to Warning, and 5 to 7 and any out-of-range value such as -1
  // to Info.
  struct Case {
    int priority;
    const char* type;
  } cases[] = {{0, "Error: "}, {3, "Error: "}, {4, "Warning: "}, {5, "Info: "},
               {6, "Info: "},  {7, "Info: "},  {-1, "Info: "}};
  for (const Case& c : cases)
    EXPECT_EQ(FormatEventLine(t, c.priority, "modem lost"),
              std::string("2010-01-01 00:00:00 - ") + c.type + "modem lost");
  ::setenv("TZ", "Europe/Prague", 1);  // local time, not UTC
  ::tzset();
  // Prague is UTC+1 in January, so the same instant shows as 01:00:00.
  EXPECT_EQ(FormatEventLine(t, 4, "x"), "2010-01-01 01:00:00 - Warning: x");
  // A 5000-character message yields a line capped at 2047 characters.
  EXPECT_EQ(FormatEventLine(t, 6, std::string(5000, 'y')).size(), 2047u);
  if (saved) ::setenv("TZ", previous.c_str(), 1);
  else ::unsetenv("TZ");
  ::tzset();
}

// The level comes only from the word right after "time stamp - ", including its trailing blank;
// the same word later in the message, or with no time stamp before it, gives Info.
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
  // Round trip: priority 2 formats as Error and parses back as Error.
  EXPECT_EQ(LevelOfLine(FormatEventLine(0, 2, "x")), EventLevel::Error);
  EXPECT_EQ(LevelOfLine(FormatEventLine(0, 4, "x")), EventLevel::Warning);
}

// The journal cannot be opened. Answering No ends after the question, and Yes tries the clear and
// reports the failure, so three messages come: two questions, then the error.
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

// Only uid 0 or membership in exactly systemd-journal or adm lifts the limit; names are compared
// case-sensitively.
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
    // Only root's result is certain regardless of the groups the test runs with.
    EXPECT_FALSE(SeesOnlyOwnJournalEntries());
  }
  EXPECT_NE(std::string(kOwnEntriesOnlyNote).find("systemd-journal"), std::string::npos);
}

TEST(EventLogRights, ClearingTheSystemJournalNeedsElevationOnlyWithoutRootRights) {
  EventLogReader system;
  // The system journal needs elevation exactly when the process is not root.
  EXPECT_EQ(system.ClearNeedsElevation(), ::geteuid() != 0);
  EventLogReader directory("/nonexistent/journal");
  EXPECT_FALSE(directory.ClearNeedsElevation()) << "a journal directory is the user's own files";
}

// Whose entries the viewer shows: the journal's trusted fields, never the identifier alone.
TEST(EventLogSource, OnlyTheGatewaysUnitsOrRootAreTrusted) {
  // The fields are the unit, the uid, the user unit, whether the services run under the user's own
  // manager, and the expected verdict.
  struct Case {
    const char* unit;
    const char* uid;
    const char* userUnit;
    bool userManager;
    bool trusted;
  } cases[] = {
      {"VykSMS.service", "0", "", false, true},
      {"VykMMSC.service", "65534", "", false, true},  // the unit, whatever its user
      {"", "0", "", false, true},                     // root (logger -t VykSMS as root)
      {"session-3.scope", "0", "", false, true},
      {"session-3.scope", "1000", "", false, false},  // logger -t VykSMS by a user
      {"", "1000", "", false, false},
      {"", "", "", false, false},                    // no trusted field at all
      {"vyksms.service", "1000", "", false, false},  // unit names are exact
      {"VykSMS.service.d", "1000", "", false, false},
      {"VykSMS", "1000", "", false, false},
      {"user@1000.service", "1000", "VykSMS.service", false, false},
      {"", "00", "", false, false},
      {"", "0 ", "", false, false},
      // With the services on the user's own manager: that user's units of the gateway.
      {"user@1000.service", "1000", "VykSMS.service", true, true},
      {"user@1000.service", "1000", "VykMMSC.service", true, true},
      {"user@1001.service", "1001", "VykSMS.service", true, false},  // another user's
      {"user@1000.service", "1000", "other.service", true, false},
      {"session-3.scope", "1000", "", true, false},
  };
  // The last argument 1000 is the viewer's own uid, so under a user manager only units of
  // user@1000 with a gateway name are trusted.
  for (const Case& c : cases)
    EXPECT_EQ(GatewayEntryTrusted(c.unit, c.uid, c.userUnit, c.userManager, 1000), c.trusted)
        << c.unit << " / " << c.uid << " / " << c.userUnit << " / " << c.userManager;
}

// The elevated clearing is given what every elevated copy is given, and its exit code decides.
TEST(EventLogClear, ElevatedCopyGetsTheDataDirectoryAndTheRelay) {
  test::TempDir dir;
  const std::string standIn = test::WriteFile(
      dir / "pkexec-stand-in", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + dir.path() +
                                   "args'\nexit \"$(cat '" + dir.path() + "code')\"\n");
  ::chmod(standIn.c_str(), 0755);
  service::ServiceSetup s;
  s.elevationProgram = standIn;
  s.dataDirectory = dir / "data/";
  service::SetServiceSetup(s);
  // Exit 0 means Cleared, 126 and 127 mean NoRights, and any other code means Failed.
  struct Case {
    int code;
    ClearResult result;
  } cases[] = {{0, ClearResult::Cleared},
               {126, ClearResult::NoRights},
               {127, ClearResult::NoRights},
               {4, ClearResult::Failed}};
  for (const Case& c : cases) {
    test::WriteFile(dir / "code", std::to_string(c.code) + "\n");
    EXPECT_EQ(ClearJournalElevated("/usr/lib/vyksms/vyksms-console"), c.result) << c.code;
    // Checks that each run passes the program, the data directory, the relay flag and the clear
    // command, in that order.
    EXPECT_EQ(test::ReadFile(dir / "args"), "/usr/lib/vyksms/vyksms-console\n--data-dir\n" +
                                                dir / "data/" +
                                                "\n--relay-messages\n--clear-journal\n");
  }
  service::SetServiceSetup(service::ServiceSetup{});
}

}  // namespace
}  // namespace vyk::monitor
