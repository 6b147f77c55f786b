// The small wait dialog shown while a long operation runs: a caption and one centred
// text; no input but, for an operation that can be abandoned, its Cancel button.
#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

namespace vyk::ui {

class WaitDialog : public QDialog {
  Q_OBJECT
 public:
  explicit WaitDialog(QWidget* parent = nullptr);
  void SetTexts(const QString& caption, const QString& text);
  // Shows a Cancel button that runs `cancel` once when pressed (or on Escape); none when
  // `cancel` is empty.
  void SetCancel(std::function<void()> cancel);

 protected:
  void keyPressEvent(QKeyEvent* event) override;  // Escape does not close it
  void closeEvent(QCloseEvent* event) override;   // nor does the title bar

 private:
  QLabel* text_;
  QPushButton* cancelButton_;
  std::function<void()> cancel_;
  friend class QtInteraction;
};

}  // namespace vyk::ui
