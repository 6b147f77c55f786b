// The event log viewer against the real journal (inside the test container, as root): an
// entry written after opening appears within one tick; Clear empties the list.
#include <systemd/sd-journal.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QTimer>

#include "monitor/event_log_dialog.h"
#include "support/scripted_interaction.h"
#include "support/ui_support.h"

namespace vyk::ui {
namespace {

using namespace std::chrono_literals;

bool Shows(EventLogWindow& w, const QString& part) {
  for (const QString& line : w.ShownLines())
    if (line.contains(part)) return true;
  return false;
}

TEST(EventLogWindowContainer, NewEntryWithinOneTickAndClearEmpties) {
  test::ScriptedInteraction port;
  ScopedUi scoped(port);
  EventLogWindow w(nullptr);
  w.show();
  QString marker = QString("viewer-%1").arg(::getpid());
  sd_journal_send("MESSAGE=%s", marker.toUtf8().constData(), "PRIORITY=4",
                  "SYSLOG_IDENTIFIER=VykSMS", nullptr);
  // The viewer's own five-second timer brings it (journald may take a moment to store it).
  EXPECT_TRUE(test::WaitUntil([&] { return Shows(w, marker); }, 11s));
  ASSERT_FALSE(w.ShownLines().isEmpty());
  EXPECT_TRUE(w.ShownLines().front().contains("Warning: " + marker));

  port.Script({Answer::Yes});
  auto* clear = test::Find<QAbstractButton>(&w, "clearEventLogButton");
  ASSERT_NE(clear, nullptr);
  clear->click();
  test::ProcessEvents(300);
  EXPECT_EQ(port.messages.front().text, monitor::kClearEventLogQuestion);
  EXPECT_FALSE(Shows(w, marker));
}

}  // namespace
}  // namespace vyk::ui
