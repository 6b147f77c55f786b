// The MM7 receiver dialog ("Configure MM7 Receiver"): the settings of the route that hands
// received MMS to an outside server. OK tests the server (TCP, and TLS for "https://") on a
// worker thread under the wait cursor and writes the route file only when the test passed.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace vyk::ui {

class Mm7Dialog : public QDialog {
  Q_OBJECT
 public:
  explicit Mm7Dialog(QWidget* parent = nullptr);
  void accept() override;

 private:
  QLineEdit* server_;
  QLineEdit* vaspId_;
  QLineEdit* vasId_;
  QLineEdit* serviceCode_;
  QLineEdit* userName_;
  QLineEdit* password_;
  QComboBox* version_;
  QComboBox* schema_;
  QComboBox* variation_;
  QCheckBox* stripWhiteSpace_;
};

}  // namespace vyk::ui
