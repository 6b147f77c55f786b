// The interaction port on Qt: boxes on the GUI thread and from a worker, the wait dialog, the
// wait cursor, and long operations that leave the event loop running.
#include "interaction/interaction_qt.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>

#include "interaction/long_operation_qt.h"
#include "support/ui_support.h"

namespace vyk::ui {
namespace {

QMessageBox* VisibleBox() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
  return nullptr;
}

// Clicks `which` in the next box shown and records what the box looked like.
struct BoxAnswerer {
  QMessageBox::StandardButton which;
  QString title, text, defaultText;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  Qt::WindowModality modality = Qt::NonModal;
  bool seen = false;

  void Arm() {
    auto* timer = new QTimer();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [this, timer] {
      QMessageBox* box = VisibleBox();
      if (!box) return;
      seen = true;
      title = box->windowTitle();
      text = box->text();
      icon = box->icon();
      modality = box->windowModality();
      if (box->defaultButton()) defaultText = box->defaultButton()->text();
      box->button(which)->click();
      timer->deleteLater();
    });
    timer->start();
  }
};

TEST(QtInteraction, ShowsTheBoxAsNamedAndReturnsTheButtonPressed) {
  QtInteraction port;
  struct Case {
    Buttons buttons;
    int defaultButton;
    QMessageBox::StandardButton press;
    Answer expected;
    const char* defaultText;
  };
  const Case cases[] = {
      {Buttons::YesNo, 1, QMessageBox::No, Answer::No, "&Yes"},
      {Buttons::YesNoCancel, 2, QMessageBox::Cancel, Answer::Cancel, "&No"},
      {Buttons::RetryCancel, 1, QMessageBox::Retry, Answer::Retry, "&Retry"},
      {Buttons::Ok, 1, QMessageBox::Ok, Answer::Ok, "&OK"},
  };
  for (const Case& c : cases) {
    BoxAnswerer answerer{c.press};
    answerer.Arm();
    Message m;
    m.text = "Are you sure?";
    m.title = "Remove Service";
    m.icon = Icon::Question;
    m.buttons = c.buttons;
    m.defaultButton = c.defaultButton;
    EXPECT_EQ(port.Show(m), c.expected);
    EXPECT_TRUE(answerer.seen);
    EXPECT_EQ(answerer.title, "Remove Service");
    EXPECT_EQ(answerer.text, "Are you sure?");
    EXPECT_EQ(answerer.icon, QMessageBox::Question);
    EXPECT_EQ(answerer.defaultText.remove('&'), QString(c.defaultText).remove('&'));
  }
}

TEST(QtInteraction, TaskModalBoxBlocksEveryWindow) {
  QtInteraction port;
  BoxAnswerer answerer{QMessageBox::Ok};
  answerer.Arm();
  Message m;
  m.text = "You do not have sufficient rights.";
  m.icon = Icon::Error;
  m.taskModal = true;
  port.Show(m);
  EXPECT_EQ(answerer.modality, Qt::ApplicationModal);
  EXPECT_EQ(answerer.title, kProductTitle);
}

TEST(QtInteraction, QuestionFromAWorkerIsAnsweredOnTheGuiThreadWhileEventsFlow) {
  QtInteraction port;
  ScopedUi scoped(port);
  BoxAnswerer answerer{QMessageBox::Yes};
  answerer.Arm();
  // A timer on the GUI thread keeps firing while the operation runs on its worker.
  std::atomic<int> ticks{0};
  QTimer ticker;
  ticker.setInterval(10);
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start();
  Answer answer = Answer::No;
  bool workerWasOffGuiThread = false;
  RunLong([&] {
    workerWasOffGuiThread = !IsGuiThread();
    answer = Ask("Continue?");
    QThread::msleep(100);
  });
  EXPECT_TRUE(workerWasOffGuiThread);
  EXPECT_EQ(answer, Answer::Yes);
  EXPECT_GT(ticks.load(), 3);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);  // the wait cursor is gone again
}

TEST(QtInteraction, WaitDialogShowsItsReplacedTextsUntilClosed) {
  QtInteraction port;
  ScopedUi scoped(port);
  QString caption, text;
  bool visible = false;
  RunLong([&] {
    Ui().ShowWaitDialog("Please wait...", "Stopping Services...");
    OnGuiThread([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "waitDialog" && w->isVisible()) {
          visible = true;
          caption = w->windowTitle();
          text = w->findChild<QLabel*>("progressLabel")->text();
        }
    });
    Ui().CloseWaitDialog();
  });
  test::ProcessEvents(50);
  EXPECT_TRUE(visible);
  EXPECT_EQ(caption, "Please wait...");
  EXPECT_EQ(text, "Stopping Services...");
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_FALSE(w->objectName() == "waitDialog" && w->isVisible());
}

// While an operation runs, a periodic tick is deferred and catches up once it has ended; an
// operation asked for by a tick is refused, one asked for by the running operation runs.
TEST(LongOperation, TicksWaitAndOnlyTheRunningOperationStartsAnother) {
  QObject page;
  int ticks = 0;     // ticks that did their work
  int caughtUp = 0;  // of these, the ones run as the catch-up
  int refused = 0, nestedRan = 0, startedFromTick = 0;
  std::function<void(bool)> tick = [&](bool catchUp) {
    if (DeferWhileLongOperation(&page, [&] { tick(true); })) return;
    ++ticks;
    if (catchUp) ++caughtUp;
  };
  QTimer timer;
  timer.setInterval(20);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    tick(false);
    // A second operation asked for by a timer inside the first: not started.
    if (LongOperationRunning() && !RunLong([&] { ++startedFromTick; })) ++refused;
  });
  timer.start();
  test::ProcessEvents(100);
  ASSERT_GT(ticks, 0) << "the timer runs";

  EXPECT_FALSE(LongOperationRunning());
  int ticksBefore = ticks;
  bool runningInside = false;
  RunLong([&] {
    runningInside = LongOperationRunning();
    QThread::msleep(300);
    // The operation itself asks the GUI thread for another (as a dialog it opens would).
    OnGuiThread([&] { EXPECT_TRUE(RunLong([&] { ++nestedRan; })); });
    QThread::msleep(100);
  });
  const int ticksRightAfter = ticks;
  EXPECT_TRUE(runningInside);
  EXPECT_FALSE(LongOperationRunning());
  EXPECT_EQ(ticksRightAfter, ticksBefore) << "no tick did its work while the operation ran";
  EXPECT_GT(refused, 5);
  EXPECT_EQ(startedFromTick, 0);
  EXPECT_EQ(nestedRan, 1);
  timer.stop();
  QCoreApplication::processEvents();  // the queued catch-up, before any later tick
  EXPECT_EQ(ticks, ticksBefore + 1);
  EXPECT_EQ(caughtUp, 1) << "many missed ticks catch up once";
  test::ProcessEvents(50);
  EXPECT_EQ(caughtUp, 1);
}

// An operation that can be abandoned gets a Cancel button on its wait dialog; the plain
// dialog has none.
TEST(QtInteraction, WaitDialogOffersCancelOnlyWhenTheOperationTakesOne) {
  QtInteraction port;
  ScopedUi scoped(port);
  std::atomic<int> cancelled{0};
  bool plainShowsCancel = true;
  RunLong([&] {
    Ui().ShowWaitDialog("Test in Progress", "Connection test in progress.");
    OnGuiThread([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "waitDialog" && w->isVisible())
          plainShowsCancel = w->findChild<QPushButton*>("cancelTestButton")->isVisible();
    });
    Ui().CloseWaitDialog();
    Ui().ShowCancellableWaitDialog("Test in Progress", "Connection test in progress.",
                                   [&] { ++cancelled; });
    OnGuiThread([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "waitDialog" && w->isVisible()) {
          auto* cancel = w->findChild<QPushButton*>("cancelTestButton");
          EXPECT_TRUE(cancel->isVisible());
          cancel->click();
          EXPECT_FALSE(cancel->isEnabled()) << "pressed once";
          cancel->click();
        }
    });
    // The operation sees the cancel and ends in its own time.
    for (int i = 0; i < 100 && cancelled.load() == 0; ++i) QThread::msleep(10);
    Ui().CloseWaitDialog();
  });
  EXPECT_FALSE(plainShowsCancel);
  EXPECT_EQ(cancelled.load(), 1);
}

TEST(QtInteraction, WaitCursorNests) {
  QtInteraction port;
  port.BeginWaitCursor();
  port.BeginWaitCursor();
  port.EndWaitCursor();
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  port.EndWaitCursor();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace vyk::ui
