// The event log viewer over a journal directory the test writes with systemd's own journal
// writer (systemd-journal-remote, from the export format, trusted fields included): newest
// first, other sources and forged entries never, new entries on top, at most the list's
// capacity with one warning per opening.
#include "monitor/event_log_window.h"

#include <QListWidget>

#include <cstdio>
#include <string>

#include "support/scripted_interaction.h"
#include "support/temp_dir.h"
#include "ui_support.h"

namespace vyk::ui {
namespace {

struct Entry {
  const char* identifier;
  int priority;
  std::string message;
  // The journal's own fields of the sender: by default the gateway's unit.
  const char* origin = "_SYSTEMD_UNIT=VykSMS.service\n_UID=997";
};

// Appends entries to the directory's journal file; seconds count on from `second`.
void WriteJournal(const std::string& dir, const std::vector<Entry>& entries, long long& second) {
  std::string cmd = "/lib/systemd/systemd-journal-remote --output=" + dir + "remote.journal - 2>/dev/null";
  FILE* p = ::popen(cmd.c_str(), "w");
  ASSERT_NE(p, nullptr);
  static long long seq = 0;
  for (const Entry& e : entries) {
    ++second;
    ++seq;
    std::fprintf(p,
                 "__CURSOR=s=0;i=%lld\n__REALTIME_TIMESTAMP=%lld000000\n__MONOTONIC_TIMESTAMP=%lld\n"
                 "_BOOT_ID=0123456789abcdef0123456789abcdef\n%s\nSYSLOG_IDENTIFIER=%s\nPRIORITY=%d\n"
                 "MESSAGE=%s\n_SOURCE_REALTIME_TIMESTAMP=%lld000000\n\n",
                 seq, second + 5, seq, e.origin, e.identifier, e.priority, e.message.c_str(), second);
  }
  ASSERT_EQ(::pclose(p), 0);
}

QStringList Lines(EventLogWindow& w) {
  QStringList out;
  for (int i = 0; i < w.List()->count(); ++i) out << w.List()->item(i)->text();
  return out;
}

TEST(EventLogWindow, NewestFirstOtherSourcesNeverNewOnesOnTop) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  test::ScriptedInteraction port;
  ScopedUi scoped(port);
  test::TempDir dir;
  long long second = 1700000000;
  WriteJournal(dir.path(),
               {{"VykSMS", 6, "started"},
                {"sshd", 3, "other", "_SYSTEMD_UNIT=ssh.service\n_UID=0"},
                {"VykSMS", 3, "forged", "_SYSTEMD_UNIT=session-2.scope\n_UID=1000"},
                {"vyksms", 4, "Web port busy", "_UID=0"}},
               second);
  EventLogWindow w(nullptr, std::make_unique<monitor::EventLogReader>(dir.path()));
  QStringList lines = Lines(w);
  ASSERT_EQ(lines.size(), 2) << lines.join("|").toStdString();
  // The time shown is when the service generated the entry, not when it was stored.
  EXPECT_EQ(lines[0], "2023-11-14 22:13:24 - Warning: Web port busy");
  EXPECT_EQ(lines[1], "2023-11-14 22:13:21 - Info: started");

  WriteJournal(dir.path(), {{"VykSMS", 2, "modem lost"}}, second);
  w.Refresh();
  lines = Lines(w);
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], "2023-11-14 22:13:25 - Error: modem lost");
  EXPECT_TRUE(port.messages.empty());
}

TEST(EventLogWindow, HoldsAtMostTheCapacityAndWarnsOncePerOpening) {
  test::ScriptedInteraction port;
  ScopedUi scoped(port);
  test::TempDir dir;
  long long second = 1700000000;
  std::vector<Entry> many;
  for (int i = 0; i < 10005; ++i) many.push_back({"VykSMS", 6, "entry " + std::to_string(i)});
  WriteJournal(dir.path(), many, second);
  EventLogWindow w(nullptr, std::make_unique<monitor::EventLogReader>(dir.path()));
  EXPECT_EQ(w.List()->count(), 10000);
  EXPECT_TRUE(w.List()->item(0)->text().endsWith("entry 10004"));  // the newest kept
  ASSERT_EQ(port.messages.size(), 1u);
  EXPECT_EQ(port.messages[0].text, monitor::kTooManyEvents);
  EXPECT_EQ(port.messages[0].title, "Warning");
  EXPECT_EQ(port.messages[0].icon, Icon::None);
  WriteJournal(dir.path(), {{"VykSMS", 6, "one more"}}, second);
  w.Refresh();
  EXPECT_EQ(w.List()->count(), 10000);
  EXPECT_EQ(port.messages.size(), 1u);  // not again while open
}

TEST(EventLogWindow, AJournalThatCannotBeOpenedIsSaid) {
  test::ScriptedInteraction port;
  ScopedUi scoped(port);
  EventLogWindow w(nullptr, std::make_unique<monitor::EventLogReader>("/nonexistent/journal/"));
  ASSERT_EQ(port.Texts(), std::vector<std::string>{monitor::kUnableToOpenEventLog});
  EXPECT_EQ(port.messages[0].icon, Icon::Error);
  EXPECT_EQ(w.List()->count(), 0);
}

}  // namespace
}  // namespace vyk::ui
