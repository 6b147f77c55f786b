/*
 * Implements the port with Qt message boxes, an override cursor, one reused wait dialog and
 * xdg-open. Each entry that touches widgets goes through OnGuiThread, which runs the work in place
 * on the GUI thread and otherwise posts it there and blocks the caller until it is done, marking
 * it as served for a running long operation. MakeMessageBox pairs each Qt button with an Answer,
 * so ShowOnGui can map the clicked button back; closing without a button falls to EscapeAnswer.
 */
#include "interaction/interaction_qt.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include "interaction/long_operation_qt.h"
#include "interaction/text_viewer_dialog.h"
#include "interaction/wait_dialog.h"

namespace vyk::ui {

namespace {

QtInteraction::MmsDetailsHandler& DetailsHandler() {
  // One handler shared by every instance, empty until SetMmsDetailsHandler fills it.
  static QtInteraction::MmsDetailsHandler handler;
  return handler;
}

QMessageBox::Icon ToQt(Icon icon) {
  switch (icon) {
    case Icon::Error: return QMessageBox::Critical;
    case Icon::Information: return QMessageBox::Information;
    case Icon::Question: return QMessageBox::Question;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::None: break;
  }
  return QMessageBox::NoIcon;
}

struct ButtonSet {
  std::vector<std::pair<QMessageBox::StandardButton, Answer>> buttons;
};

ButtonSet ButtonsOf(Buttons b) {
  using SB = QMessageBox;
  switch (b) {
    // Braces from outside in: the ButtonSet, its vector, then each pair; every case yields at
    // least one button.
    case Buttons::Ok: return {{{SB::Ok, Answer::Ok}}};
    case Buttons::OkCancel: return {{{SB::Ok, Answer::Ok}, {SB::Cancel, Answer::Cancel}}};
    case Buttons::YesNo: return {{{SB::Yes, Answer::Yes}, {SB::No, Answer::No}}};
    case Buttons::YesNoCancel:
      return {{{SB::Yes, Answer::Yes}, {SB::No, Answer::No}, {SB::Cancel, Answer::Cancel}}};
    case Buttons::RetryCancel: return {{{SB::Retry, Answer::Retry}, {SB::Cancel, Answer::Cancel}}};
  }
  return {{{SB::Ok, Answer::Ok}}};
}

// The name of a box's button: "okButton", "yesButton", ...
QString AnswerName(Answer answer) {
  switch (answer) {
    case Answer::Ok: return "ok";
    case Answer::Cancel: return "cancel";
    case Answer::Yes: return "yes";
    case Answer::No: return "no";
    case Answer::Retry: return "retry";
  }
  return "answer";
}

// What closing the box without a button means: Cancel when there is one, else No, else Ok.
Answer EscapeAnswer(Buttons b) {
  switch (b) {
    case Buttons::Ok: return Answer::Ok;
    case Buttons::YesNo: return Answer::No;
    // OkCancel, YesNoCancel and RetryCancel all contain Cancel.
    default: return Answer::Cancel;
  }
}

}  // namespace

bool IsGuiThread() { return qApp && QThread::currentThread() == qApp->thread(); }

void OnGuiThread(const std::function<void()>& work) {
  if (!qApp || IsGuiThread()) {
    work();
    return;
  }
  // The blocking queued call lets the lambda take work by reference: the caller's frame stays
  // alive until the call returns.
  QMetaObject::invokeMethod(
      qApp,
      [&work] {
        // Work a worker waits for belongs to that worker's long operation.
        ServingLongOperation serving;
        work();
      },
      Qt::BlockingQueuedConnection);
}

QWidget* CurrentWindow() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

QtInteraction::QtInteraction() = default;
QtInteraction::~QtInteraction() {
  // A QPointer is null once the dialog has been destroyed, so only a live dialog is deleted here.
  if (waitDialog_) delete waitDialog_.data();
}

void QtInteraction::SetMmsDetailsHandler(MmsDetailsHandler handler) {
  DetailsHandler() = std::move(handler);
}

Answer QtInteraction::Show(const Message& message) {
  // Always overwritten by ShowOnGui, because OnGuiThread returns only after the work has run.
  Answer answer = Answer::Cancel;
  OnGuiThread([&] { answer = ShowOnGui(message); });
  return answer;
}

std::unique_ptr<QMessageBox> MakeMessageBox(
    const Message& message, QWidget* parent,
    std::vector<std::pair<QAbstractButton*, Answer>>* made) {
  auto box = std::make_unique<QMessageBox>(
      ToQt(message.icon), QString::fromStdString(message.title),
      QString::fromStdString(message.text), QMessageBox::NoButton, parent);
  box->setObjectName("messageBox");
  // A box without a parent blocks the whole program.
  if (message.taskModal || !parent) box->setWindowModality(Qt::ApplicationModal);
  std::vector<std::pair<QAbstractButton*, Answer>> buttons;
  for (auto& [standard, answer] : ButtonsOf(message.buttons).buttons) {
    QPushButton* button = box->addButton(standard);
    // Enter and Escape press OK and Cancel; Qt's Yes and No underline their letters.
    if (standard == QMessageBox::Retry) button->setText("&Retry");
    button->setObjectName(AnswerName(answer) + "Button");
    buttons.emplace_back(button, answer);
  }
  // Out-of-range defaults fall back to the first button: with YesNo, 2 picks No, while 0 or 3 pick
  // Yes.
  std::size_t def =
      message.defaultButton >= 1 ? static_cast<std::size_t>(message.defaultButton) : 1;
  if (def > buttons.size()) def = 1;
  // The list is never empty, so def - 1 indexes an existing entry.
  box->setDefaultButton(static_cast<QPushButton*>(buttons[def - 1].first));
  if (made) *made = std::move(buttons);
  return box;
}

Answer QtInteraction::ShowOnGui(const Message& message) {
  std::vector<std::pair<QAbstractButton*, Answer>> made;
  std::unique_ptr<QMessageBox> box =
      MakeMessageBox(message, message.owned ? CurrentWindow() : nullptr, &made);
  // Shown and raised before exec, so the box comes in front of other windows.
  if (message.foreground) {
    box->show();
    box->raise();
    box->activateWindow();
  }
  box->exec();
  QAbstractButton* clicked = box->clickedButton();
  for (auto& [button, answer] : made)
    if (button == clicked) return answer;
  // Reached when no listed button was clicked, as when the box is closed from its title bar.
  return EscapeAnswer(message.buttons);
}

void QtInteraction::BeginWaitCursor() {
  OnGuiThread([] { QApplication::setOverrideCursor(Qt::WaitCursor); });
}

void QtInteraction::EndWaitCursor() {
  OnGuiThread([] {
    // An End without a matching Begin leaves the cursor alone.
    if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  });
}

void QtInteraction::ShowWaitDialog(std::string_view caption, std::string_view text) {
  ShowCancellableWaitDialog(caption, text, nullptr);
}

void QtInteraction::ShowCancellableWaitDialog(std::string_view caption, std::string_view text,
                                              std::function<void()> cancel) {
  // Owned copies, turned into QStrings on the GUI thread.
  std::string c(caption), t(text);
  OnGuiThread([&] {
    // Created once and reused, with the window that is current at creation as its parent; later
    // calls only change its texts and cancel action.
    if (!waitDialog_) waitDialog_ = new WaitDialog(CurrentWindow());
    waitDialog_->SetTexts(QString::fromStdString(c), QString::fromStdString(t));
    waitDialog_->SetCancel(std::move(cancel));
    waitDialog_->show();
    waitDialog_->raise();
    waitDialog_->activateWindow();
  });
}

void QtInteraction::CloseWaitDialog() {
  OnGuiThread([&] {
    if (waitDialog_) waitDialog_->deleteLater();
    // Nulled at once, not when deleteLater runs, so the next wait-dialog request builds a new
    // dialog.
    waitDialog_ = nullptr;
  });
}

// Files for the viewer open as text in the Console's own window, never by their names'
// association; the desktop's "open" goes through xdg-open, started detached.
bool QtInteraction::OpenInViewer(const std::string& path) { return OpenTextViewer(path); }

bool QtInteraction::OpenWithSystem(const std::string& path, const std::string& workingDirectory) {
  // True means only that xdg-open was started, not that the file opened.
  return StartDetached(std::vector<std::string>{"xdg-open", path}, workingDirectory);
}

void QtInteraction::ShowMmsDetails(const std::string& headerPath) {
  OnGuiThread([&] {
    // Nothing happens until a handler is set; the handler gets the current window as its parent.
    if (DetailsHandler()) DetailsHandler()(headerPath, CurrentWindow());
  });
}

}  // namespace vyk::ui
