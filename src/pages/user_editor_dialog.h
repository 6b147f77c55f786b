// The user editor ("Edit User"): one account's name, password, full name, web login with its
// menu option, SMPP login with routing of received messages, MM7/EAIF login and the IP
// address restriction. OK writes the routing key and the MMSC account; the caller stores
// the record.
#pragma once

#include <QDialog>

#include <cstdint>

#include "pages/users.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace vyk::ui {

class UserEditor : public QDialog {
  Q_OBJECT
 public:
  // `record`: the account to edit (all zero for a new one); `handle`: the page's user file.
  UserEditor(const UserRecord& record, std::uint32_t handle, QWidget* parent = nullptr);

  // The edited record, after OK.
  const UserRecord& Record() const { return record_; }

  void accept() override;

 private:
  void UpdateEnabling();

  UserRecord record_;
  std::uint32_t handle_;
  QLineEdit* name_;
  QLineEdit* password_;
  QLineEdit* fullName_;
  QCheckBox* web_;
  QLabel* webMenuLabel_;
  QComboBox* webMenu_;
  QCheckBox* smpp_;
  QCheckBox* route_;
  QLabel* addressesLabel_;
  QLineEdit* addresses_;
  QCheckBox* mm7_;
  QLineEdit* allowed_;
};

}  // namespace vyk::ui
