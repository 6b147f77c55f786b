// Long operations (service control, modem and connection tests) run on a worker thread while
// the GUI thread keeps painting. The user cannot act on the windows that were open when the
// operation began; boxes the operation raises are new windows and take input as usual.
//
// The windows behave as if the operation blocked them: while it runs, the pages' periodic
// ticks and the windows' refreshes do nothing (they catch up once it has ended), and no
// second operation starts inside it.
#pragma once

#include <functional>

class QObject;

namespace vyk::ui {

// Runs `operation` on a worker thread under the wait cursor and returns when it has ended;
// true when it ran. Called off the GUI thread (or without an application) it simply runs the
// operation. While one operation runs, another asked for on the GUI thread runs only when
// the running one asked for it (a dialog it opened through OnGuiThread starts a test of its
// own); any other is refused quietly: not started, false. Whatever asked for it (a timer,
// a click in a box's event loop) finds the new state on its next turn.
bool RunLong(const std::function<void()>& operation, bool waitCursor = true);

// True while a long operation runs, from the start of the outermost RunLong to its end.
bool LongOperationRunning();

// The guard of a periodic tick or refresh: false when no long operation runs (the tick goes
// on). While one runs, true (the tick does nothing now), and `catchUp` runs once on the GUI
// thread as soon as the operation has ended, unless `receiver` is gone by then. A receiver
// that misses several ticks catches up once.
bool DeferWhileLongOperation(QObject* receiver, std::function<void()> catchUp);

}  // namespace vyk::ui

namespace vyk::ui {

// Marks, for its life, that the GUI thread does work a running operation's worker asked for
// (OnGuiThread does this): a RunLong asked for meanwhile belongs to that operation and runs.
class ServingLongOperation {
 public:
  ServingLongOperation();
  ~ServingLongOperation();
  ServingLongOperation(const ServingLongOperation&) = delete;
  ServingLongOperation& operator=(const ServingLongOperation&) = delete;
};

}  // namespace vyk::ui
