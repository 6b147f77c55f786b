// The small wait dialog shown while a long operation runs: a caption and one
// centred text, no buttons, no input.
#pragma once

#include <QDialog>

class QLabel;

namespace vyk::ui {

class WaitDialog : public QDialog {
  Q_OBJECT
 public:
  explicit WaitDialog(QWidget* parent = nullptr);
  void SetTexts(const QString& caption, const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;  // Escape does not close it
  void closeEvent(QCloseEvent* event) override;   // nor does the title bar

 private:
  QLabel* text_;
  friend class QtInteraction;
};

}  // namespace vyk::ui
