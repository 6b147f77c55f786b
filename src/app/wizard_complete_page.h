// The wizard's "Configuration Complete" step: Yes goes on to the test message, No finishes.
#pragma once

#include <QWizardPage>

class QRadioButton;

namespace vyk::ui {

class WizardCompletePage : public QWizardPage {
  Q_OBJECT
 public:
  WizardCompletePage();
  bool isComplete() const override;
  int nextId() const override;

 private:
  QRadioButton* yes_;
  QRadioButton* no_;
};

}  // namespace vyk::ui
