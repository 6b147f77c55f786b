#include "interaction/wait_dialog.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "interaction/named_widgets.h"

namespace vyk::ui {

WaitDialog::WaitDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("waitDialog");
  setModal(true);
  setWindowTitle("Test in Progress");
  text_ = Label(this, "Connection test in progress.\n\nPlease be patient...", "progressLabel");
  text_->setAlignment(Qt::AlignCenter);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->addWidget(text_);
  setMinimumWidth(260);
}

void WaitDialog::SetTexts(const QString& caption, const QString& text) {
  setWindowTitle(caption);
  QString t = text;
  text_->setText(t.replace("\r\n", "\n"));
}

void WaitDialog::keyPressEvent(QKeyEvent* event) { event->ignore(); }

void WaitDialog::closeEvent(QCloseEvent* event) {
  // Only the operation that opened it closes it (by deleting it).
  event->ignore();
}

}  // namespace vyk::ui
