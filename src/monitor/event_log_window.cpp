/*
 * Shows the gateway's journal in a QListWidget inside a dialog, fed by an EventLogReader. The
 * constructor resets the reader and fills the list at once. After that, a five-second timer calls
 * Refresh, which asks the reader for at most the room left under kEventListCapacity and puts what
 * comes above the older lines. Boxes about a journal that cannot be opened or holds too many
 * events go through ShowPaused. ClearClicked also stops the timer while the user is asked, so no
 * refresh runs in between.
 */
#include "monitor/event_log_window.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "interaction/interaction.h"
#include "interaction/long_operation.h"
#include "interaction/named_widgets.h"

namespace vyk::ui {

EventLogWindow::EventLogWindow(QWidget* owner, std::unique_ptr<monitor::EventLogReader> reader)
    : QDialog(owner), reader_(reader ? std::move(reader) : std::make_unique<monitor::EventLogReader>()) {
  setObjectName("eventLogWindow");
  setWindowTitle("Event Log");
  list_ = Named(new QListWidget(this), "eventList");
  list_->setAccessibleName("Events");
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  list_->setUniformItemSizes(true);
  list_->setMinimumSize(640, 320);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  if (monitor::SeesOnlyOwnJournalEntries()) {
    QLabel* note = Label(this, monitor::kOwnEntriesOnlyNote, "ownEntriesNoteLabel");
    note->setWordWrap(true);
    layout->addWidget(note);
  }
  auto* row = new QHBoxLayout();
  QPushButton* clear = PageButton(this, "Clear Event Log", "clearEventLogButton");
  auto* buttons = Named(new QDialogButtonBox(this), "dialogButtons");
  QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
  ok->setObjectName("okButton");
  QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
  cancel->setObjectName("cancelButton");
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(clear, &QPushButton::clicked, this, &EventLogWindow::ClearClicked);
  row->addWidget(clear);
  row->addStretch();
  row->addWidget(buttons);
  layout->addLayout(row);

  timer_ = new QTimer(this);
  timer_->setInterval(5000);
  connect(timer_, &QTimer::timeout, this, [this] {
    // Refresh runs here only when DeferWhileLongOperation returns false; otherwise the call is
    // left to it.
    if (!DeferWhileLongOperation(this, [this] { Refresh(); })) Refresh();
  });
  timer_->start();
  // The first fill happens here rather than at the first tick five seconds later.
  reader_->Reset();
  Refresh();
}

void EventLogWindow::ShowPaused(const Message& message) {
  // Only a timer that was running is restarted, so a box shown while it is stopped does not start
  // it.
  bool running = timer_->isActive();
  timer_->stop();
  Ui().Show(message);
  if (running) timer_->start();
}

void EventLogWindow::Refresh() {
  std::size_t shown = static_cast<std::size_t>(list_->count());
  // When the list already holds the capacity or more, room is 0 rather than the unsigned
  // subtraction wrapping to a huge value.
  std::size_t room = shown < monitor::kEventListCapacity ? monitor::kEventListCapacity - shown : 0;
  monitor::EventRefresh r = reader_->Refresh(room);
  // A journal that cannot be opened adds nothing, and the too-many warning is not looked at on
  // that tick.
  if (!r.opened) {
    Message m;
    m.text = monitor::kUnableToOpenEventLog;
    m.icon = Icon::Error;
    m.owned = true;
    ShowPaused(m);
    return;
  }
  if (!r.lines.empty()) {
    // The reader's lines go in as one block in their own order, so they must arrive newest first.
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(r.lines.size()));
    for (const std::string& line : r.lines) lines << QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    list_->insertItems(0, lines);  // the newest ends up on top
  }
  if (r.warnTooMany) {
    Message m;
    m.text = monitor::kTooManyEvents;
    m.title = monitor::kTooManyEventsTitle;
    m.owned = true;
    ShowPaused(m);
  }
}

void EventLogWindow::ClearClicked() {
  timer_->stop();
  bool cleared = monitor::ClearEventLogAsked(*reader_);
  timer_->start();
  if (!cleared) return;
  list_->clear();
  // The list is refilled from the event loop right after clearing, rather than at the next tick.
  QTimer::singleShot(0, this, &EventLogWindow::Refresh);
}

void ShowEventLog(QWidget* owner) {
  // The window lives on the stack: exec returns when it closes, and the timer and reader go with
  // it.
  EventLogWindow window(owner);
  window.exec();
}

}  // namespace vyk::ui
