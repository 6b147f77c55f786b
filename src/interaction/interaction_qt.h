// The user-interaction port on Qt: message boxes, the wait cursor, the wait dialog, viewers.
// Calls made on a worker thread are carried to the GUI thread and block the worker until
// they are answered; calls on the GUI thread run directly.
#pragma once

#include <QPointer>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "interaction/interaction.h"

class QAbstractButton;
class QMessageBox;
class QWidget;

namespace vyk::ui {

class WaitDialog;

class QtInteraction final : public Interaction {
 public:
  QtInteraction();
  ~QtInteraction() override;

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

  // The dialog that shows a received MMS (set by the store windows).
  using MmsDetailsHandler = std::function<void(const std::string& headerPath, QWidget* parent)>;
  static void SetMmsDetailsHandler(MmsDetailsHandler handler);

 private:
  Answer ShowOnGui(const Message& message);
  QPointer<WaitDialog> waitDialog_;
};

// The box of a message, over `parent` (none: application-modal), not shown yet; `made`
// receives each button with the answer it gives.
std::unique_ptr<QMessageBox> MakeMessageBox(
    const Message& message, QWidget* parent,
    std::vector<std::pair<QAbstractButton*, Answer>>* made = nullptr);

// Runs `work` on the GUI thread and waits for it; runs it directly when already there.
void OnGuiThread(const std::function<void()>& work);
bool IsGuiThread();

// The window a box "owned" by the caller is shown over: the active modal dialog or the
// active window.
QWidget* CurrentWindow();

}  // namespace vyk::ui
