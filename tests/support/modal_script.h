// Drives the modal dialogs a page opens with exec(): each handler in turn gets the next
// modal dialog shown (after the one before it has closed or was handed on). A modal dialog
// with no handler left fails the test and is rejected, so a test never hangs on it.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace vyk::test {

class ModalScript {
 public:
  using Handler = std::function<void(QDialog*)>;

  ModalScript() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }
  ~ModalScript() { timer_.stop(); }

  // The next modal dialog goes to `handler` (cast it to the expected class).
  void Then(Handler handler) { handlers_.push_back(std::move(handler)); }
  int Seen() const { return seen_; }
  bool Done() const { return handlers_.empty(); }

 private:
  void Poll() {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) {
      unhandled_.invalidate();
      return;
    }
    if (dialog == last_) {
      // The same dialog stays open after its handler (a refused OK): wait for another
      // handler, but not for ever.
      if (handlers_.empty()) {
        if (!unhandled_.isValid()) unhandled_.start();
        if (unhandled_.elapsed() > 3000) {
          ADD_FAILURE() << "modal dialog " << dialog->objectName().toStdString() << " left open";
          dialog->reject();
        }
        return;
      }
    }
    if (handlers_.empty()) {
      ADD_FAILURE() << "unexpected modal dialog " << dialog->objectName().toStdString();
      dialog->reject();
      return;
    }
    last_ = dialog;
    ++seen_;
    Handler h = std::move(handlers_.front());
    handlers_.pop_front();
    h(dialog);
  }

  QTimer timer_;
  std::deque<Handler> handlers_;
  QPointer<QDialog> last_;
  QElapsedTimer unhandled_;
  int seen_ = 0;
};

}  // namespace vyk::test
