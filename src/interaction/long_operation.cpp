/*
 * Runs an operation on a worker thread while the GUI thread spins a local event loop, so the
 * windows keep painting. An InputBlocker built first drops mouse, key, wheel, shortcut and close
 * events aimed at the windows that existed at that moment. The wait cursor is set around the loop.
 */
#include "interaction/long_operation.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <thread>
#include <vector>

#include "interaction/qt_interaction.h"

namespace vyk::ui {

namespace {

// Drops user input aimed at the windows that existed when it was made.
class InputBlocker : public QObject {
 public:
  InputBlocker() {
    // QPointer entries become null when a window is destroyed, so a window closed meanwhile simply
    // stops matching.
    for (QWidget* w : QApplication::topLevelWidgets()) blocked_.emplace_back(w);
    qApp->installEventFilter(this);
  }
  ~InputBlocker() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Wheel:
      case QEvent::Shortcut:
      case QEvent::Close:
        break;
      default:
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(target);
    if (!widget) return false;
    // Matching the target's top-level window covers every child of a blocked window; windows
    // opened later are not in the list and take input.
    QWidget* window = widget->window();
    for (const QPointer<QWidget>& w : blocked_)
      if (w == window) return true;
    return false;
  }

 private:
  std::vector<QPointer<QWidget>> blocked_;
};

}  // namespace

void RunLong(const std::function<void()>& operation, bool waitCursor) {
  if (!qApp || !IsGuiThread()) {
    operation();
    return;
  }
  InputBlocker blocker;
  if (waitCursor) QApplication::setOverrideCursor(Qt::WaitCursor);
  QEventLoop loop;
  std::thread worker([&] {
    operation();
    // Queued to the loop's thread: if the operation ends before exec starts, the quit waits in the
    // queue and still ends the loop.
    QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
  });
  loop.exec();
  // Joined only after the loop has ended, which happens after the operation has returned.
  worker.join();
  if (waitCursor) QApplication::restoreOverrideCursor();
}

}  // namespace vyk::ui
