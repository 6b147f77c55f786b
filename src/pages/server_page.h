// The Server page: the ports the services listen on, their state, and the one button that
// installs, starts or stops them. Also the wizard's Server Settings step.
#pragma once

#include "sheet/sheet_page.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace vyk::ui {

class ServerPage : public SheetPage {
  Q_OBJECT
 public:
  explicit ServerPage(QWidget* parent = nullptr);
  void Initialise() override;
  void Entered() override;
  bool Apply() override;
  bool CanCancel() override;
  bool WizardNext() override;

  // One tick of the page's one-second timer: the state texts and the restart question.
  void Tick();

 private:
  void UpdateEnabling();
  void ServiceButton();

  QLineEdit* webPort_;
  QCheckBox* smpp_;
  QLabel* smppLabel_;
  QLineEdit* smppPort_;
  QCheckBox* mm7_;
  QLabel* mm7Label_;
  QLineEdit* mm7Port_;
  QLabel* status_;
  QPushButton* button_;
  QLabel* wizardNote_;  // what Next does, shown in the wizard only
  QTimer* timer_;
};

}  // namespace vyk::ui
