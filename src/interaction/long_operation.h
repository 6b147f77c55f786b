// Long operations (service control, modem and connection tests) run on a worker thread while
// the GUI thread keeps painting. The user cannot act on the windows that were open when the
// operation began; boxes the operation raises are new windows and take input as usual.
#pragma once

#include <functional>

namespace vyk::ui {

// Runs `operation` on a worker thread under the wait cursor and returns when it has ended.
// Called off the GUI thread (or without an application) it simply runs the operation.
void RunLong(const std::function<void()>& operation, bool waitCursor = true);

}  // namespace vyk::ui
