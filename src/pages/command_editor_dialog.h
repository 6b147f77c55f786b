// The 2-way command editor ("2-Way SMS Command"): one entry of the command table.
#pragma once

#include <QDialog>

#include <string>

class QCheckBox;
class QLineEdit;

namespace vyk::ui {

class CommandEditor : public QDialog {
  Q_OBJECT
 public:
  // `entry`: the CommandEntry to edit, "" for a new one.
  explicit CommandEditor(const std::string& entry, QWidget* parent = nullptr);

  // The new entry, after OK.
  const std::string& Entry() const { return entry_; }

  void accept() override;

 private:
  std::string entry_;
  QLineEdit* prefix_;
  QLineEdit* command_;
  QCheckBox* response_;
};

}  // namespace vyk::ui
