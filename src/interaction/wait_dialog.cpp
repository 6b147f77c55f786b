/*
 * A modal, title-only dialog whose Cancel button stays hidden until SetCancel gives it a callback;
 * that callback runs at most once, and neither Escape nor a close request shuts the dialog.
 */
#include "interaction/wait_dialog.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

#include "interaction/named_widgets_qt.h"

namespace vyk::ui {

WaitDialog::WaitDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("waitDialog");
  setModal(true);
  setWindowTitle("Test in Progress");
  text_ = Label(this, "Connection test in progress.\n\nPlease be patient...", "progressLabel");
  text_->setAlignment(Qt::AlignCenter);
  cancelButton_ = Button(this, "Cancel", "cancelTestButton");
  cancelButton_->hide();
  connect(cancelButton_, &QPushButton::clicked, this, [this] {
    cancelButton_->setEnabled(false);
    // std::exchange empties cancel_ before the call, so a second click finds nothing to run.
    if (auto cancel = std::exchange(cancel_, nullptr)) cancel();
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->addWidget(text_);
  layout->addSpacing(8);
  layout->addWidget(cancelButton_, 0, Qt::AlignHCenter);
  setMinimumWidth(260);
}

void WaitDialog::SetCancel(std::function<void()> cancel) {
  cancel_ = std::move(cancel);
  cancelButton_->setVisible(static_cast<bool>(cancel_));
  cancelButton_->setEnabled(static_cast<bool>(cancel_));
  if (cancel_) cancelButton_->setFocus();
}

void WaitDialog::SetTexts(const QString& caption, const QString& text) {
  setWindowTitle(caption);
  QString t = text;
  text_->setText(t.replace("\r\n", "\n"));
}

void WaitDialog::keyPressEvent(QKeyEvent* event) {
  // Escape clicks only a shown, enabled button; the base handler, which would reject the dialog,
  // is never reached.
  if (event->key() == Qt::Key_Escape && cancelButton_->isVisible() && cancelButton_->isEnabled())
    cancelButton_->click();
  event->ignore();
}

void WaitDialog::closeEvent(QCloseEvent* event) {
  // Only the operation that opened it closes it (by deleting it).
  event->ignore();
}

}  // namespace vyk::ui
