// The event log viewer over a journal directory the test writes with systemd's own journal
// writer (systemd-journal-remote, from the export format, trusted fields included): newest
// first, other sources and forged entries never, new entries on top, the newest lines of the
// capacity kept with one warning per opening; the search and the level narrow the lines,
// selected lines are copied and the shown ones saved.
#include "monitor/event_log_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <string>

#include "support/modal_script.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"
#include "support/ui_support.h"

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
  std::string cmd =
      "/lib/systemd/systemd-journal-remote --output=" + dir + "remote.journal - 2>/dev/null";
  FILE* p = ::popen(cmd.c_str(), "w");
  ASSERT_NE(p, nullptr);
  static long long seq = 0;
  for (const Entry& e : entries) {
    ++second;
    ++seq;
    std::fprintf(
        p,
        "__CURSOR=s=0;i=%lld\n__REALTIME_TIMESTAMP=%lld000000\n__MONOTONIC_TIMESTAMP=%lld\n"
        "_BOOT_ID=0123456789abcdef0123456789abcdef\n%s\nSYSLOG_IDENTIFIER=%s\nPRIORITY=%d\n"
        "MESSAGE=%s\n_SOURCE_REALTIME_TIMESTAMP=%lld000000\n\n",
        seq, second + 5, seq, e.origin, e.identifier, e.priority, e.message.c_str(), second);
  }
  ASSERT_EQ(::pclose(p), 0);
}

QStringList Lines(EventLogWindow& w) { return w.ShownLines(); }

// Types a file name into a file dialog as the user would. (selectFile() races with the
// dialog's own reading of its directory, which may put the default name back meanwhile.)
void TypeFileName(QFileDialog* dialog, const QString& path) {
  auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(name, nullptr);
  name->setText(path);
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

TEST(EventLogWindow, KeepsTheNewestLinesOfItsCapacityGoesOnFollowingAndWarnsOncePerOpening) {
  test::ScriptedInteraction port;
  ScopedUi scoped(port);
  test::TempDir dir;
  long long second = 1700000000;
  std::vector<Entry> many;
  for (int i = 0; i < 10005; ++i) many.push_back({"VykSMS", 6, "entry " + std::to_string(i)});
  WriteJournal(dir.path(), many, second);
  EventLogWindow w(nullptr, std::make_unique<monitor::EventLogReader>(dir.path()));
  EXPECT_EQ(w.LineCount(), 10000);
  EXPECT_TRUE(Lines(w).front().endsWith("entry 10004"));  // the newest kept
  EXPECT_TRUE(Lines(w).back().endsWith("entry 5"));
  ASSERT_EQ(port.messages.size(), 1u);
  EXPECT_EQ(port.messages[0].text, monitor::kTooManyEvents);
  EXPECT_EQ(port.messages[0].title, "Warning");
  EXPECT_EQ(port.messages[0].icon, Icon::None);
  // Full, it goes on following: one more comes on top and the oldest goes.
  WriteJournal(dir.path(), {{"VykSMS", 6, "one more"}}, second);
  w.Refresh();
  EXPECT_EQ(w.LineCount(), 10000);
  EXPECT_TRUE(Lines(w).front().endsWith("Info: one more"));
  EXPECT_TRUE(Lines(w).back().endsWith("entry 6"));
  EXPECT_EQ(port.messages.size(), 1u);  // not again while open
}

TEST(EventLogWindow, SearchAndLevelNarrowTheLinesAndNewOnesStillComeOnTop) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  test::ScriptedInteraction port;
  ScopedUi scoped(port);
  test::TempDir dir;
  long long second = 1700000000;
  WriteJournal(dir.path(),
               {{"VykSMS", 6, "Modem ready"},
                {"VykSMS", 4, "Web port busy"},
                {"VykSMS", 3, "Modem lost"},
                {"VykSMS", 6, "SMPP client connected"}},
               second);
  EventLogWindow w(nullptr, std::make_unique<monitor::EventLogReader>(dir.path()));
  w.show();
  auto* search = test::Find<QLineEdit>(&w, "searchEdit");
  auto* level = test::Find<QComboBox>(&w, "levelCombo");
  ASSERT_EQ(level->count(), 3);
  EXPECT_EQ(level->itemText(0), "All");
  EXPECT_EQ(level->itemText(1), "Errors");
  EXPECT_EQ(level->itemText(2), "Warnings and errors");
  EXPECT_EQ(Lines(w).size(), 4);

  struct Case {
    const char* typed;
    int level;
    std::vector<const char*> shown;  // the lines' ends, newest first
  } cases[] = {
      {"modem", 0, {"Error: Modem lost", "Info: Modem ready"}},  // letter case ignored
      {"", 1, {"Error: Modem lost"}},
      {"", 2, {"Error: Modem lost", "Warning: Web port busy"}},
      {"port", 2, {"Warning: Web port busy"}},
      {"nothing like it", 0, {}},
      {"",
       0,
       {"Info: SMPP client connected", "Error: Modem lost", "Warning: Web port busy",
        "Info: Modem ready"}},
  };
  for (const Case& c : cases) {
    search->clear();
    QTest::keyClicks(search, c.typed);
    level->setCurrentIndex(c.level);
    QStringList lines = Lines(w);
    ASSERT_EQ(static_cast<std::size_t>(lines.size()), c.shown.size()) << c.typed << " " << c.level;
    for (std::size_t i = 0; i < c.shown.size(); ++i)
      EXPECT_TRUE(lines[static_cast<qsizetype>(i)].endsWith(c.shown[i]))
          << lines[static_cast<qsizetype>(i)].toStdString();
  }

  // Filtered, new entries still arrive: the matching ones on top, the others held unseen.
  QTest::keyClicks(search, "modem");
  WriteJournal(dir.path(), {{"VykSMS", 6, "Modem back"}, {"VykSMS", 6, "Web started"}}, second);
  w.Refresh();
  ASSERT_EQ(Lines(w).size(), 3);
  EXPECT_TRUE(Lines(w).front().endsWith("Info: Modem back"));
  EXPECT_EQ(w.LineCount(), 6);
  EXPECT_TRUE(port.messages.empty());
}

TEST(EventLogWindow, CopiesTheSelectedLinesAndSavesTheShownOnes) {
  test::ScriptedInteraction port;
  ScopedUi scoped(port);
  test::TempDir dir;
  long long second = 1700000000;
  WriteJournal(dir.path(),
               {{"VykSMS", 6, "first"}, {"VykSMS", 4, "second"}, {"VykSMS", 3, "third"}}, second);
  EventLogWindow w(nullptr, std::make_unique<monitor::EventLogReader>(dir.path()));
  w.show();
  QStringList lines = Lines(w);
  ASSERT_EQ(lines.size(), 3);

  // Two lines selected, the second one first: copied in the order shown, Ctrl+C and the menu.
  QListView* list = w.List();
  list->selectionModel()->select(list->model()->index(2, 0), QItemSelectionModel::Select);
  list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::Select);
  QApplication::clipboard()->clear();
  QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), lines[0] + "\n" + lines[2] + "\n");
  QApplication::clipboard()->clear();
  std::unique_ptr<QMenu> menu = w.ContextMenu();
  auto* copy = menu->findChild<QAction*>("copyAction");
  ASSERT_NE(copy, nullptr);
  ASSERT_TRUE(copy->isEnabled());
  copy->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), lines[0] + "\n" + lines[2] + "\n");

  // Save As writes the lines shown (the level filter on), through the file dialog.
  test::Find<QComboBox>(&w, "levelCombo")->setCurrentIndex(2);
  std::string saved = dir / "shown.txt";
  test::ModalScript modal;
  modal.Then([&](QDialog* d) {
    auto* files = qobject_cast<QFileDialog*>(d);
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->objectName(), "saveEventLogDialog");
    EXPECT_EQ(files->acceptMode(), QFileDialog::AcceptSave);
    TypeFileName(files, QString::fromStdString(saved));
    d->accept();  // QFileDialog::accept, which checks the name
  });
  test::Find<QPushButton>(&w, "saveAsButton")->click();
  EXPECT_TRUE(modal.Done());
  EXPECT_EQ(test::ReadFile(saved), (lines[0] + "\n" + lines[1] + "\n").toStdString());

  // A file that cannot be written is said, with the reason.
  modal.Then([](QDialog* d) {
    auto* files = static_cast<QFileDialog*>(d);
    TypeFileName(files, "/proc/event-log.txt");
    d->accept();  // QFileDialog::accept, which checks the name
  });
  test::Find<QPushButton>(&w, "saveAsButton")->click();
  EXPECT_TRUE(modal.Done());
  ASSERT_EQ(port.messages.size(), 1u);
  EXPECT_EQ(port.messages[0].text.rfind(
                "The event log could not be saved to /proc/event-log.txt.\r\n\r\n", 0),
            0u)
      << port.messages[0].text;
  EXPECT_EQ(port.messages[0].icon, Icon::Error);
}

TEST(EventLogWindow, AJournalThatCannotBeOpenedIsSaid) {
  test::ScriptedInteraction port;
  ScopedUi scoped(port);
  EventLogWindow w(nullptr, std::make_unique<monitor::EventLogReader>("/nonexistent/journal/"));
  ASSERT_EQ(port.Texts(), std::vector<std::string>{monitor::kUnableToOpenEventLog});
  EXPECT_EQ(port.messages[0].icon, Icon::Error);
  EXPECT_EQ(w.LineCount(), 0);
}

}  // namespace
}  // namespace vyk::ui
