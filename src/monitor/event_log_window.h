// The event log viewer: the gateway's journal entries, newest first, new ones
// added at the top every five seconds; "Clear Event Log".
#pragma once

#include <QDialog>

#include <memory>

#include "interaction/interaction.h"
#include "monitor/event_log.h"

class QLabel;
class QListWidget;
class QTimer;

namespace vyk::ui {

class EventLogWindow : public QDialog {
  Q_OBJECT
 public:
  // `reader` empty: the system journal.
  explicit EventLogWindow(QWidget* owner, std::unique_ptr<monitor::EventLogReader> reader = nullptr);

  // One refresh (the timer's tick; tests call it directly).
  void Refresh();
  QListWidget* List() const { return list_; }

 private:
  void ClearClicked();
  // Shows a box of the viewer's own with the timer paused, so a failing journal shows one
  // box at a time, not one per tick.
  void ShowPaused(const Message& message);

  std::unique_ptr<monitor::EventLogReader> reader_;
  QListWidget* list_;
  QTimer* timer_;
};

// Opens the viewer modally, owned by `owner`.
void ShowEventLog(QWidget* owner);

}  // namespace vyk::ui
