// The event log viewer: the gateway's journal entries, newest first, new ones added at the
// top every five seconds (the newest 10 000 kept); a search field and a level filter narrow
// what is shown, several lines can be selected and copied, "Save As…" writes the shown lines
// to a text file, and "Clear Event Log" empties the journal.
#pragma once

#include <QDialog>

#include <memory>

#include "interaction/interaction.h"
#include "monitor/event_log.h"

class QComboBox;
class QLineEdit;
class QListView;
class QMenu;
class QTimer;

namespace vyk::ui {

class EventLineFilter;
class EventLineModel;

class EventLogWindow : public QDialog {
  Q_OBJECT
 public:
  // `reader` empty: the system journal.
  explicit EventLogWindow(QWidget* owner,
                          std::unique_ptr<monitor::EventLogReader> reader = nullptr);

  // One refresh (the timer's tick; tests call it directly).
  void Refresh();
  QListView* List() const { return list_; }
  // The lines shown (through the search and the level), newest first.
  QStringList ShownLines() const;
  // Every line the viewer holds, shown or not.
  int LineCount() const;

  // The selected lines, in the order shown, one a line; empty without a selection.
  QString SelectedText() const;
  // Puts SelectedText on the clipboard (Ctrl+C and the context menu's "Copy").
  void CopySelected();
  // Writes the shown lines to `path` (newest first, one a line, UTF-8), replacing the file
  // whole; false, with the reason in `error`, when it could not.
  bool SaveShownLines(const QString& path, QString* error = nullptr);
  // The context menu of the list: "Copy" and "Save As…".
  std::unique_ptr<QMenu> ContextMenu();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ClearClicked();
  void SaveAsClicked();
  // Shows a box of the viewer's own with the timer paused, so a failing journal shows one
  // box at a time, not one per tick.
  void ShowPaused(const Message& message);

  std::unique_ptr<monitor::EventLogReader> reader_;
  EventLineModel* lines_;
  EventLineFilter* filter_;
  QLineEdit* search_;
  QComboBox* level_;
  QListView* list_;
  QTimer* timer_;
  bool warned_ = false;  // "Too many events" said in this opening
};

// Opens the viewer modally, owned by `owner`.
void ShowEventLog(QWidget* owner);

}  // namespace vyk::ui
