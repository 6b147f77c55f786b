#include "interaction/long_operation_qt.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "interaction/interaction_qt.h"

namespace vyk::ui {

namespace {

// Drops user input aimed at the windows that existed when it was made.
class InputBlocker : public QObject {
 public:
  InputBlocker() {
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
      case QEvent::Close: break;
      default: return false;
    }
    auto* widget = qobject_cast<QWidget*>(target);
    if (!widget) return false;
    QWidget* window = widget->window();
    for (const QPointer<QWidget>& w : blocked_)
      if (w == window) return true;
    return false;
  }

 private:
  std::vector<QPointer<QWidget>> blocked_;
};

// The operations running now (nested ones included), and how deep the GUI thread is in
// work their workers asked for. Both change on the GUI thread only.
std::atomic<int> g_depth{0};
int g_serving = 0;

// The ticks that were skipped meanwhile, to be run once when the outermost operation ends.
struct CatchUp {
  QPointer<QObject> receiver;
  std::function<void()> run;
};
std::vector<CatchUp>& PendingCatchUps() {
  static std::vector<CatchUp> pending;
  return pending;
}

void RunCatchUps() {
  std::vector<CatchUp> due;
  due.swap(PendingCatchUps());
  // Queued: they run after the code that waited for the operation has gone on.
  for (CatchUp& c : due)
    if (c.receiver)
      QMetaObject::invokeMethod(c.receiver.data(), std::move(c.run), Qt::QueuedConnection);
}

}  // namespace

ServingLongOperation::ServingLongOperation() { ++g_serving; }
ServingLongOperation::~ServingLongOperation() { --g_serving; }

bool LongOperationRunning() { return g_depth.load() > 0; }

bool DeferWhileLongOperation(QObject* receiver, std::function<void()> catchUp) {
  if (!LongOperationRunning()) return false;
  std::vector<CatchUp>& pending = PendingCatchUps();
  for (const CatchUp& c : pending)
    if (c.receiver == receiver) return true;
  pending.push_back({receiver, std::move(catchUp)});
  return true;
}

bool RunLong(const std::function<void()>& operation, bool waitCursor) {
  if (!qApp || !IsGuiThread()) {
    operation();
    return true;
  }
  // Another operation inside this one only when this one asked for it.
  if (LongOperationRunning() && g_serving == 0) return false;
  ++g_depth;
  // Within this operation's own wait, only what its worker asks for counts as its request.
  const int serving = std::exchange(g_serving, 0);
  {
    InputBlocker blocker;
    if (waitCursor) QApplication::setOverrideCursor(Qt::WaitCursor);
    QEventLoop loop;
    std::thread worker([&] {
      operation();
      QMetaObject::invokeMethod(
          &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    if (waitCursor) QApplication::restoreOverrideCursor();
  }
  g_serving = serving;
  if (--g_depth == 0) RunCatchUps();
  return true;
}

}  // namespace vyk::ui
