/*
 * Implements the scripted interaction port used by tests. Each call is recorded in public vectors
 * and counters, and questions are answered from a queue filled by Script. Show records every
 * message; boxes with only an Ok button answer themselves, and all others take the next scripted
 * answer. Wait-cursor and wait-dialog calls keep a depth and an open count. The cancel callback of
 * a cancellable wait dialog is kept under a mutex, so another thread can press it.
 */
#include "support/scripted_interaction.h"

#include <gtest/gtest.h>

namespace vyk::test {

void ScriptedInteraction::Script(std::vector<Answer> answers) {
  answers_.insert(answers_.end(), answers.begin(), answers.end());
}

Answer ScriptedInteraction::Show(const Message& message) {
  messages.push_back(message);
  // Boxes with only an Ok button never use up a scripted answer.
  switch (message.buttons) {
    case Buttons::Ok: return Answer::Ok;
    default: break;
  }
  if (answers_.empty()) {
    ADD_FAILURE() << "unscripted question: " << message.text;
    // An unscripted question fails the test but still returns No for yes/no boxes and Cancel
    // otherwise, so the code under test can carry on.
    return message.buttons == Buttons::YesNo || message.buttons == Buttons::YesNoCancel
               ? Answer::No
               : Answer::Cancel;
  }
  Answer a = answers_.front();
  answers_.pop_front();
  return a;
}

void ScriptedInteraction::BeginWaitCursor() {
  ++waitDepth;
  ++waitCursorCount;
}
void ScriptedInteraction::EndWaitCursor() { --waitDepth; }

void ScriptedInteraction::ShowWaitDialog(std::string_view caption, std::string_view text) {
  waitDialogs.push_back(std::string(caption) + "|" + std::string(text));
  ++waitDialogsOpen;
}
void ScriptedInteraction::ShowCancellableWaitDialog(std::string_view caption, std::string_view text,
                                                    std::function<void()> cancel) {
  ShowWaitDialog(caption, text);
  std::lock_guard lock(cancelMutex_);
  waitDialogCancel_ = std::move(cancel);
}
bool ScriptedInteraction::PressWaitDialogCancel() {
  std::lock_guard lock(cancelMutex_);
  // Returns false when no cancellable wait dialog is open, including after one has been closed.
  if (!waitDialogCancel_) return false;
  waitDialogCancel_();
  return true;
}
void ScriptedInteraction::CloseWaitDialog() {
  {
    std::lock_guard lock(cancelMutex_);
    // The callback is cleared under the lock so that a press after closing finds nothing to run.
    waitDialogCancel_ = nullptr;
  }
  // The open count never drops below zero, even when a close comes with no dialog open.
  if (waitDialogsOpen > 0) --waitDialogsOpen;
}

bool ScriptedInteraction::OpenInViewer(const std::string& path) {
  viewerPaths.push_back(path);
  return true;
}
bool ScriptedInteraction::OpenWithSystem(const std::string& path, const std::string&) {
  openedPaths.push_back(path);
  return true;
}
void ScriptedInteraction::ShowMmsDetails(const std::string& headerPath) {
  detailsPaths.push_back(headerPath);
}

std::vector<std::string> ScriptedInteraction::Texts() const {
  std::vector<std::string> out;
  for (const auto& m : messages) out.push_back(m.text);
  return out;
}

}  // namespace vyk::test
