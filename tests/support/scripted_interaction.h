// A user-interaction port for tests: answers are given in order, and every message,
// wait-cursor change, viewer start and "open" is recorded for assertions.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "interaction/interaction.h"

namespace vyk::test {

class ScriptedInteraction final : public Interaction {
 public:
  // Answers for the next questions, used in order. A box with a single button gets that
  // button; a question with no scripted answer left fails the test and is answered No
  // (or Cancel when the box has no No).
  void Script(std::vector<Answer> answers);

  Answer Show(const Message& message) override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;
  void ShowWaitDialog(std::string_view caption, std::string_view text) override;
  void ShowCancellableWaitDialog(std::string_view caption, std::string_view text,
                                 std::function<void()> cancel) override;
  void CloseWaitDialog() override;
  bool OpenInViewer(const std::string& path) override;
  bool OpenWithSystem(const std::string& path, const std::string& workingDirectory) override;
  void ShowMmsDetails(const std::string& headerPath) override;

  std::vector<Message> messages;          // every box, in order
  std::vector<std::string> viewerPaths;   // OpenInViewer
  std::vector<std::string> openedPaths;   // OpenWithSystem
  std::vector<std::string> detailsPaths;  // ShowMmsDetails
  std::vector<std::string> waitDialogs;   // "caption|text" of each wait dialog shown
  int waitDepth = 0;                      // wait cursor nesting now
  int waitCursorCount = 0;                // BeginWaitCursor calls
  int waitDialogsOpen = 0;

  // The texts of every box, in order (handy for EXPECT_THAT).
  std::vector<std::string> Texts() const;

  // Presses Cancel on the wait dialog open now, from any thread; false when no dialog with
  // a Cancel button is open.
  bool PressWaitDialogCancel();

 private:
  std::deque<Answer> answers_;
  std::mutex cancelMutex_;
  std::function<void()> waitDialogCancel_;
};

// Passes every call on to another port; a test derives from it to change one call (run
// something while a box is up, send the MMS details elsewhere) and keep the rest.
class ForwardingInteraction : public Interaction {
 public:
  explicit ForwardingInteraction(Interaction& inner) : inner_(inner) {}
  Answer Show(const Message& m) override { return inner_.Show(m); }
  void BeginWaitCursor() override { inner_.BeginWaitCursor(); }
  void EndWaitCursor() override { inner_.EndWaitCursor(); }
  void ShowWaitDialog(std::string_view c, std::string_view t) override {
    inner_.ShowWaitDialog(c, t);
  }
  void ShowCancellableWaitDialog(std::string_view c, std::string_view t,
                                 std::function<void()> cancel) override {
    inner_.ShowCancellableWaitDialog(c, t, std::move(cancel));
  }
  void CloseWaitDialog() override { inner_.CloseWaitDialog(); }
  bool OpenInViewer(const std::string& p) override { return inner_.OpenInViewer(p); }
  bool OpenWithSystem(const std::string& p, const std::string& d) override {
    return inner_.OpenWithSystem(p, d);
  }
  void ShowMmsDetails(const std::string& p) override { inner_.ShowMmsDetails(p); }

 private:
  Interaction& inner_;
};

}  // namespace vyk::test
