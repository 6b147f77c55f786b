// Helpers of the window tests: controls found by object name, events processed for a while,
// a condition awaited with the event loop running.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace vyk::test {

// The one child of `root` with the object name, failing the test when there is none.
template <typename T>
T* Find(QWidget* root, const QString& name) {
  T* found = root->findChild<T*>(name);
  EXPECT_NE(found, nullptr) << "no control named " << name.toStdString();
  return found;
}

// Runs the event loop for `ms` milliseconds.
void ProcessEvents(int ms = 0);

// Runs the event loop until `condition` holds; false after `limit`.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit);

// The control's text as the user reads it: mnemonics shown as plain letters.
QString VisibleText(QWidget* control);

}  // namespace vyk::test
