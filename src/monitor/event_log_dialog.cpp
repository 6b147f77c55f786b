/*
 * A modal viewer for the gateway's journal lines. Every five seconds it asks its EventLogReader
 * for new lines, puts them on top of a bounded line model, and shows them through a filter model
 * driven by the search box and the level combo. Copy, Save As and the context menu all read the
 * filter's rows, so they act only on what is visible. Message boxes raised by a refresh pause the
 * timer while they are open.
 */
#include "monitor/event_log_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "interaction/interaction.h"
#include "interaction/long_operation_qt.h"
#include "interaction/named_widgets_qt.h"
#include "monitor/event_log_model.h"

namespace vyk::ui {

// With no reader given, the window reads the local system journal.
EventLogWindow::EventLogWindow(QWidget* owner, std::unique_ptr<monitor::EventLogReader> reader)
    : QDialog(owner),
      reader_(reader ? std::move(reader) : std::make_unique<monitor::EventLogReader>()) {
  setObjectName("eventLogWindow");
  setWindowTitle("Event Log");
  // The model holds at most kEventListCapacity lines. Prepend drops the oldest lines beyond that
  // and reports how many it dropped.
  lines_ = new EventLineModel(monitor::kEventListCapacity, this);
  filter_ = new EventLineFilter(this);
  filter_->setSourceModel(lines_);

  search_ = Spoken(Named(new QLineEdit(this), "searchEdit"), "Search events");
  search_->setClearButtonEnabled(true);
  search_->setToolTip("Shows only the lines that contain this text");
  QLabel* searchLabel = Label(this, "&Search:", "searchLabel");
  searchLabel->setBuddy(search_);
  level_ = Named(new QComboBox(this), "levelCombo");
  level_->addItems({"All", "Errors", "Warnings and errors"});
  SpokenCombo(level_, "Levels shown");
  QLabel* levelLabel = Label(this, "Sho&w:", "levelLabel");
  levelLabel->setBuddy(level_);

  list_ = Named(new QListView(this), "eventList");
  list_->setAccessibleName("Events");
  list_->setModel(filter_);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  list_->setUniformItemSizes(true);
  list_->setMinimumSize(640, 320);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  list_->installEventFilter(this);

  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout();
  top->addWidget(searchLabel);
  top->addWidget(search_, 1);
  top->addSpacing(12);
  top->addWidget(levelLabel);
  top->addWidget(level_);
  layout->addLayout(top);
  layout->addWidget(list_, 1);
  if (monitor::SeesOnlyOwnJournalEntries()) {
    QLabel* note = Label(this, monitor::kOwnEntriesOnlyNote, "ownEntriesNoteLabel");
    note->setWordWrap(true);
    layout->addWidget(note);
  }
  auto* row = new QHBoxLayout();
  QPushButton* clear = PageButton(this, "Clear &Event Log", "clearEventLogButton");
  QPushButton* saveAs = PageButton(this, "Save &As…", "saveAsButton");
  saveAs->setToolTip("Writes the lines shown to a text file");
  auto* buttons = Named(new QDialogButtonBox(this), "dialogButtons");
  QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
  ok->setObjectName("okButton");
  QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
  cancel->setObjectName("cancelButton");
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(clear, &QPushButton::clicked, this, &EventLogWindow::ClearClicked);
  connect(saveAs, &QPushButton::clicked, this, &EventLogWindow::SaveAsClicked);
  row->addWidget(clear);
  row->addWidget(saveAs);
  row->addStretch();
  row->addWidget(buttons);
  layout->addLayout(row);

  connect(search_, &QLineEdit::textChanged, filter_, &EventLineFilter::SetSearch);
  // The combo index is cast straight to LevelChoice, so the order of the items added above must
  // stay in step with that enum's values.
  connect(level_, &QComboBox::currentIndexChanged, this,
          [this](int index) { filter_->SetLevel(static_cast<LevelChoice>(index)); });
  connect(list_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { ContextMenu()->exec(list_->viewport()->mapToGlobal(at)); });

  timer_ = new QTimer(this);
  timer_->setInterval(5000);
  connect(timer_, &QTimer::timeout, this, [this] {
    // When DeferWhileLongOperation returns false, the refresh runs at once.
    if (!DeferWhileLongOperation(this, [this] { Refresh(); })) Refresh();
  });
  timer_->start();
  // The reader may be one passed in that was used before. Reset makes the first refresh start at
  // the oldest entries and makes the reader's too-many warning due again.
  reader_->Reset();
  Refresh();
  list_->setFocus(Qt::OtherFocusReason);
}

// The timer is restarted only if it was running, so a stop made by ClearClicked is not undone by a
// box shown in between.
void EventLogWindow::ShowPaused(const Message& message) {
  bool running = timer_->isActive();
  timer_->stop();
  Ui().Show(message);
  if (running) timer_->start();
}

void EventLogWindow::Refresh() {
  // Each refresh asks for the whole capacity, not the room left in the list; overflow against the
  // lines already shown comes back from Prepend as the dropped count.
  monitor::EventRefresh r = reader_->Refresh(monitor::kEventListCapacity);
  if (!r.opened) {
    Message m;
    m.text = monitor::kUnableToOpenEventLog;
    m.icon = Icon::Error;
    m.owned = true;
    ShowPaused(m);
    return;
  }
  // The newest on top; beyond the capacity the oldest go, so the viewer goes on following.
  std::size_t dropped = lines_->Prepend(r.lines);
  // The window keeps its own once-only flag, set either by the reader passing entries over or by
  // the model dropping old lines. For example, with 9,990 lines shown and 20 new ones, Prepend
  // drops 10 and the warning appears.
  if ((r.tooMany || dropped > 0) && !warned_) {
    warned_ = true;
    Message m;
    m.text = monitor::kTooManyEvents;
    m.title = monitor::kTooManyEventsTitle;
    m.owned = true;
    ShowPaused(m);
  }
}

QStringList EventLogWindow::ShownLines() const {
  QStringList lines;
  // Rows come from the filter, so lines hidden by the search text or level are left out.
  for (int row = 0; row < filter_->rowCount(); ++row)
    lines << filter_->index(row, 0).data().toString();
  return lines;
}

int EventLogWindow::LineCount() const { return lines_->rowCount(); }

QString EventLogWindow::SelectedText() const {
  QModelIndexList rows = list_->selectionModel()->selectedRows();
  // selectedRows comes in no fixed order. Sorting by row makes the copied text follow the list
  // from top to bottom.
  std::sort(rows.begin(), rows.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  QStringList lines;
  for (const QModelIndex& index : rows) lines << index.data().toString();
  // Each line ends with a newline. An empty selection yields an empty string, which CopySelected
  // leaves off the clipboard.
  return lines.isEmpty() ? QString() : lines.join('\n') + '\n';
}

void EventLogWindow::CopySelected() {
  QString text = SelectedText();
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

bool EventLogWindow::SaveShownLines(const QString& path, QString* error) {
  QSaveFile file(path);
  QStringList lines = ShownLines();
  // QSaveFile writes to a temporary file and only replaces the target on commit, so a failed write
  // leaves any existing file as it was. With no lines shown, an empty file is written.
  QByteArray bytes = lines.isEmpty() ? QByteArray() : (lines.join('\n') + '\n').toUtf8();
  bool saved =
      file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
  if (!saved && error) *error = file.errorString();
  return saved;
}

std::unique_ptr<QMenu> EventLogWindow::ContextMenu() {
  auto menu = std::make_unique<QMenu>(this);
  menu->setObjectName("eventMenu");
  QAction* copy = menu->addAction(
      "&Copy\t" + QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText), this,
      [this] { CopySelected(); });
  copy->setObjectName("copyAction");
  copy->setEnabled(list_->selectionModel()->hasSelection());
  QAction* save = menu->addAction("Save &As…", this, [this] { SaveAsClicked(); });
  save->setObjectName("saveAsAction");
  return menu;
}

bool EventLogWindow::eventFilter(QObject* watched, QEvent* event) {
  // The platform's copy shortcut on the list is consumed here, so the list view's own copy
  // handling never runs.
  if (watched == list_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
    CopySelected();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void EventLogWindow::SaveAsClicked() {
  QFileDialog dialog(this, "Save Event Log");
  dialog.setObjectName("saveEventLogDialog");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters({"Text Files (*.txt)", "All Files (*)"});
  dialog.setDefaultSuffix("txt");
  dialog.setDirectory(QDir::home());
  dialog.selectFile("event-log.txt");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  QString path = dialog.selectedFiles().first();
  QString error;
  if (!SaveShownLines(path, &error))
    ShowOwned(("The event log could not be saved to " + path + ".\r\n\r\n" + error).toStdString(),
              Icon::Error);
}

void EventLogWindow::ClearClicked() {
  // The timer stays stopped through the question and the clearing, so no refresh runs in between;
  // it is restarted whatever the answer.
  timer_->stop();
  bool cleared = monitor::ClearEventLogAsked(*reader_);
  timer_->start();
  if (!cleared) return;
  lines_->Clear();
  // A zero-delay single shot runs the refresh from the event loop after this slot has returned.
  QTimer::singleShot(0, this, &EventLogWindow::Refresh);
}

void ShowEventLog(QWidget* owner) {
  // The window lives on the stack and is destroyed once exec returns.
  EventLogWindow window(owner);
  window.exec();
}

}  // namespace vyk::ui
