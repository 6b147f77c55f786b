// The journal reader against a real journald (inside the test container): entries of the
// gateway source appear, newest first and only once; other sources never, nor entries that an
// ordinary user forged with the gateway's identifier; clearing empties.
#include <sys/wait.h>
#include <systemd/sd-journal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "config/fileops.h"
#include "monitor/event_log.h"
#include "support/simulator_process.h"
#include "support/temp_dir.h"

namespace vyk::monitor {
namespace {

using namespace std::chrono_literals;

std::string Unique() {
  static int n = 0;
  return std::to_string(::getpid()) + "-" + std::to_string(++n) + "-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
}

void Send(const char* identifier, int priority, const std::string& message) {
  sd_journal_send("MESSAGE=%s", message.c_str(), "PRIORITY=%d", priority, "SYSLOG_IDENTIFIER=%s",
                  identifier, nullptr);
}

// Refreshes until `count` lines have come (or 10 s pass); the lines in the order the
// viewer would show them, newest first.
std::vector<std::string> Collect(EventLogReader& reader, std::size_t count) {
  std::vector<std::string> shown;
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (shown.size() < count && std::chrono::steady_clock::now() < deadline) {
    std::vector<std::string> lines;
    EXPECT_TRUE(reader.Refresh(lines));
    shown.insert(shown.begin(), lines.begin(), lines.end());
    if (shown.size() < count) std::this_thread::sleep_for(100ms);
  }
  return shown;
}

bool Contains(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

// Refreshes until a line holding `part` has come (or 10 s pass); every line shown.
std::vector<std::string> CollectUntil(EventLogReader& reader, const std::string& part) {
  std::vector<std::string> shown;
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!Contains(shown, part) && std::chrono::steady_clock::now() < deadline) {
    std::vector<std::string> lines;
    EXPECT_TRUE(reader.Refresh(lines));
    shown.insert(shown.begin(), lines.begin(), lines.end());
    std::this_thread::sleep_for(50ms);
  }
  return shown;
}

class Journal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config::FileExists("/run/systemd/journal/socket"))
        << "needs journald: run inside the test container (scripts/test-container)";
  }
};

TEST_F(Journal, GatewayEntriesNewestFirstOtherSourcesNever) {
  EventLogReader reader;
  const std::string u = Unique();
  // Everything up to a marker entry is read first, so only this test's entries follow.
  Send("VykSMS", 6, "sync-" + u);
  ASSERT_TRUE(Contains(CollectUntil(reader, "sync-" + u), "sync-" + u));
  Send("OtherApp", 3, "other-before-" + u);
  test::TempDir data;
  ASSERT_EQ(test::RunSimulatorOnce(
                "gatesvc",
                {"--journal", "3:err-" + u, "--journal", "4:warn-" + u, "--journal", "6:info-" + u},
                data.path()),
            0);
  Send("OtherApp", 4, "other-between-" + u);
  Send("vyksms", 5, "lower-" + u);  // the source matches ignoring case
  Send("VykSMSx", 3, "near-miss-" + u);
  std::vector<std::string> shown = Collect(reader, 4);
  ASSERT_EQ(shown.size(), 4u);
  const std::string stamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d - )";
  EXPECT_TRUE(std::regex_match(shown[0], std::regex(stamp + "Info: lower-" + u))) << shown[0];
  EXPECT_TRUE(std::regex_match(shown[1], std::regex(stamp + "Info: info-" + u))) << shown[1];
  EXPECT_TRUE(std::regex_match(shown[2], std::regex(stamp + "Warning: warn-" + u))) << shown[2];
  EXPECT_TRUE(std::regex_match(shown[3], std::regex(stamp + "Error: err-" + u))) << shown[3];

  // Only what is new comes next time; other sources still never.
  Send("OtherApp", 3, "other-after-" + u);
  Send("VykSMS", 2, "crit-" + u);
  shown = Collect(reader, 1);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(std::regex_match(shown[0], std::regex(stamp + "Error: crit-" + u))) << shown[0];
  std::this_thread::sleep_for(300ms);
  std::vector<std::string> none;
  ASSERT_TRUE(reader.Refresh(none));
  EXPECT_TRUE(none.empty()) << none[0];

  // A fresh reader starts at the oldest entry and sees them all again, no other source.
  EventLogReader fresh;
  std::vector<std::string> all;
  ASSERT_TRUE(fresh.Refresh(all));
  EXPECT_TRUE(Contains(all, "err-" + u) && Contains(all, "crit-" + u));
  EXPECT_FALSE(Contains(all, "other-"));
  EXPECT_FALSE(Contains(all, "near-miss-"));
}

TEST_F(Journal, ReaderOfAJournalDirectory) {
  std::string machine;
  std::ifstream("/etc/machine-id") >> machine;
  std::string dir;
  for (const char* base : {"/var/log/journal/", "/run/log/journal/"})
    if (config::FileExists(base + machine)) dir = base + machine;
  ASSERT_FALSE(dir.empty());
  const std::string u = Unique();
  Send("VykSMS", 6, "dir-" + u);
  EventLogReader reader(dir);
  std::vector<std::string> shown;
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!Contains(shown, "dir-" + u) && std::chrono::steady_clock::now() < deadline) {
    reader.Reset();
    ASSERT_TRUE(reader.Refresh(shown));
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(Contains(shown, "Info: dir-" + u));

  EventLogReader missing("/nonexistent/journal");
  std::vector<std::string> lines;
  EXPECT_FALSE(missing.Refresh(lines));
  EXPECT_EQ(missing.Clear(), ClearResult::CannotOpen);
}

TEST_F(Journal, ClearEmptiesTheJournal) {
  const std::string u = Unique();
  Send("VykSMS", 3, "before-clear-" + u);
  EventLogReader reader;
  ASSERT_TRUE(Contains(CollectUntil(reader, "before-clear-" + u), "before-clear-" + u));
  ASSERT_EQ(reader.Clear(), ClearResult::Cleared);
  EXPECT_TRUE(reader.Cursor().empty());
  std::vector<std::string> lines;
  ASSERT_TRUE(reader.Refresh(lines));
  EXPECT_FALSE(Contains(lines, "before-clear-" + u));
  EXPECT_TRUE(lines.empty()) << lines[0];
  Send("VykSMS", 4, "after-clear-" + u);
  std::vector<std::string> shown = Collect(reader, 1);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("Warning: after-clear-" + u), std::string::npos);
}

// A refresh hands over at most the room it is given: the newest lines, with the warning due
// once per opening; the cursor passes the older ones all the same.
TEST_F(Journal, RefreshKeepsTheNewestLinesThatFitAndWarnsOncePerOpening) {
  EventLogReader reader;
  const std::string u = Unique();
  Send("VykSMS", 6, "sync-" + u);
  ASSERT_TRUE(Contains(CollectUntil(reader, "sync-" + u), "sync-" + u));
  for (int i = 1; i <= 5; ++i) Send("VykSMS", 6, "many-" + std::to_string(i) + "-" + u);
  EventRefresh r;
  auto deadline = std::chrono::steady_clock::now() + 10s;
  // Waits until journald has stored all five, without reading them.
  while (std::chrono::steady_clock::now() < deadline) {
    EventLogReader probe;
    std::vector<std::string> all;
    ASSERT_TRUE(probe.Refresh(all));
    if (Contains(all, "many-5-" + u)) break;
    std::this_thread::sleep_for(100ms);
  }
  r = reader.Refresh(3);
  ASSERT_TRUE(r.opened);
  ASSERT_EQ(r.lines.size(), 3u);
  EXPECT_NE(r.lines[0].find("many-5-" + u), std::string::npos) << r.lines[0];
  EXPECT_NE(r.lines[2].find("many-3-" + u), std::string::npos) << r.lines[2];
  EXPECT_TRUE(r.tooMany);
  EXPECT_TRUE(r.warnTooMany);

  // The list is full (no room): new entries are passed over, the warning is not repeated.
  Send("VykSMS", 6, "more-" + u);
  deadline = std::chrono::steady_clock::now() + 10s;
  do {
    r = reader.Refresh(0);
    std::this_thread::sleep_for(100ms);
  } while (!r.tooMany && std::chrono::steady_clock::now() < deadline);
  EXPECT_TRUE(r.tooMany);
  EXPECT_FALSE(r.warnTooMany);
  EXPECT_TRUE(r.lines.empty());
  r = reader.Refresh(10);
  EXPECT_TRUE(r.lines.empty()) << "passed-over entries do not come back";
  EXPECT_FALSE(r.tooMany);

  // A new opening warns again.
  reader.Reset();
  r = reader.Refresh(1);
  EXPECT_EQ(r.lines.size(), 1u);
  EXPECT_TRUE(r.tooMany && r.warnTooMany);
}

// The time shown is the generation time the journal keeps for the entry.
TEST_F(Journal, LineTimeIsTheSourceTimeWhenTheEntryHasOne) {
  const std::string u = Unique();
  Send("VykSMS", 6, "stamp-" + u);
  EventLogReader reader;
  std::vector<std::string> shown = CollectUntil(reader, "stamp-" + u);
  ASSERT_TRUE(Contains(shown, "stamp-" + u));
  sd_journal* j = nullptr;
  ASSERT_GE(sd_journal_open(&j, SD_JOURNAL_LOCAL_ONLY), 0);
  const std::string match = "MESSAGE=stamp-" + u;
  ASSERT_GE(sd_journal_add_match(j, match.data(), match.size()), 0);
  ASSERT_GE(sd_journal_seek_head(j), 0);
  ASSERT_GT(sd_journal_next(j), 0);
  std::uint64_t usec = 0;
  const void* data = nullptr;
  std::size_t length = 0;
  if (sd_journal_get_data(j, "_SOURCE_REALTIME_TIMESTAMP", &data, &length) >= 0) {
    std::string field(static_cast<const char*>(data), length);
    usec = std::stoull(field.substr(field.find('=') + 1));
  } else {
    sd_journal_get_realtime_usec(j, &usec);
  }
  sd_journal_close(j);
  std::string expected = FormatEventLine(usec, 6, "stamp-" + u);
  EXPECT_TRUE(Contains(shown, expected)) << expected;
}

// Runs a shell command line; its exit status.
int Shell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// True once the journal holds an entry with this MESSAGE (whatever its origin), within 10 s.
bool InJournal(const std::string& message) {
  const std::string match = "MESSAGE=" + message;
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    sd_journal* j = nullptr;
    if (sd_journal_open(&j, SD_JOURNAL_LOCAL_ONLY) >= 0) {
      sd_journal_add_match(j, match.data(), match.size());
      bool found = sd_journal_seek_head(j) >= 0 && sd_journal_next(j) > 0;
      sd_journal_close(j);
      if (found) return true;
    }
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

// Anyone may log with the gateway's identifier; only what its units or root wrote is shown.
TEST_F(Journal, EntriesForgedByAnOrdinaryUserAreNotShown) {
  EventLogReader reader;
  const std::string u = Unique();
  Send("VykSMS", 6, "sync-" + u);
  ASSERT_TRUE(Contains(CollectUntil(reader, "sync-" + u), "sync-" + u));

  // An ordinary user (nobody) with logger, as anyone on the machine could.
  ASSERT_EQ(Shell("setpriv --reuid=65534 --regid=65534 --clear-groups logger -t VykSMS 'forged-" +
                  u + "'"),
            0);
  ASSERT_EQ(Shell("setpriv --reuid=65534 --regid=65534 --clear-groups logger -t vyksms -p user.err "
                  "'forged-lower-" +
                  u + "'"),
            0);
  // Root with logger, and a unit of the gateway's name running as that same ordinary user
  // (its output goes to the journal with the identifier set by the unit).
  ASSERT_EQ(Shell("logger -t VykSMS 'root-" + u + "'"), 0);
  ASSERT_EQ(Shell("systemd-run --quiet --wait --collect --unit=VykMMSC --uid=65534 --gid=65534 -p "
                  "SyslogIdentifier=VykSMS sh -c 'echo unit-" +
                  u + "; sleep 1'"),
            0);
  Send("VykSMS", 6, "last-" + u);
  // The forged entries are in the journal, with the gateway's identifier ...
  ASSERT_TRUE(InJournal("forged-" + u));
  ASSERT_TRUE(InJournal("forged-lower-" + u));
  // ... but the viewer shows only the others.
  std::vector<std::string> shown = CollectUntil(reader, "last-" + u);
  EXPECT_TRUE(Contains(shown, "Info: root-" + u)) << ::testing::PrintToString(shown);
  EXPECT_TRUE(Contains(shown, "Info: unit-" + u)) << ::testing::PrintToString(shown);
  EXPECT_TRUE(Contains(shown, "last-" + u));
  EXPECT_FALSE(Contains(shown, "forged-")) << ::testing::PrintToString(shown);

  // A fresh reader, which starts from the newest entries backwards, the same.
  EventLogReader fresh;
  std::vector<std::string> all;
  ASSERT_TRUE(fresh.Refresh(all));
  EXPECT_TRUE(Contains(all, "unit-" + u));
  EXPECT_FALSE(Contains(all, "forged-"));
}

}  // namespace
}  // namespace vyk::monitor
