/*
 * Runs the Qt event loop from test code in slices of up to 20 ms with 5 ms sleeps between them. It
 * runs once even for 0 ms, or until a condition holds.
 */
#include "support/ui_support.h"

#include <QAbstractButton>
#include <QLabel>
#include <QThread>

namespace vyk::test {

void ProcessEvents(int ms) {
  QElapsedTimer t;
  t.start();
  do {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (ms > 0) QThread::msleep(5);
  } while (t.elapsed() < ms);
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  QElapsedTimer t;
  t.start();
  while (!condition()) {
    if (t.elapsed() > limit.count()) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

QString VisibleText(QWidget* control) {
  QString text;
  if (auto* b = qobject_cast<QAbstractButton*>(control)) text = b->text();
  else if (auto* l = qobject_cast<QLabel*>(control)) text = l->text();
  // Every '&' is removed, so "&Save" reads "Save". Widgets that are neither buttons nor labels
  // give "".
  return text.remove('&');
}

}  // namespace vyk::test
