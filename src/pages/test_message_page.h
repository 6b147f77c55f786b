// The Test Message page: sends a test SMS and a test MMS to a phone number through the
// services' outbound queues and shows, once a second, how each is getting on; opens the
// gateway's web interface. The last step of the setup wizard too.
#pragma once

#include <string>

#include "pages/test_message.h"
#include "sheet/sheet_page.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace vyk::ui {

class TestMessagePage : public SheetPage {
  Q_OBJECT
 public:
  explicit TestMessagePage(QWidget* parent = nullptr);

  void Initialise() override;
  void Entered() override;
  bool CanLeave() override;
  // Nothing on this page is a setting: Cancel closes without a question, and the page does
  // never reports unsaved changes.
  bool CanCancel() override { return true; }
  bool HasUnsavedChanges() override { return false; }
  bool WizardBack() override;
  bool WizardFinish() override;
  bool WizardComplete() const override { return session_.FinishAllowed(); }

  // The service queries and operations (tests put a double in place of the service manager).
  void SetServiceControl(pages::ServiceControl services) { services_ = std::move(services); }

  // One refresh of the page timer, and the buttons' actions (tests call them directly).
  void Tick();
  void SendSms();
  void SendMms();
  void CancelTests();
  void TestWebInterface();

  const pages::TestMessageSession& Session() const { return session_; }

 private:
  void PhoneEdited();

  QLineEdit* phone_;
  QPushButton* sendSms_;
  QPushButton* sendMms_;
  QPushButton* cancel_;
  QPushButton* web_;
  QLabel* smsStatus_;
  QLabel* smsDetail_;
  QLabel* mmsStatus_;
  QLabel* mmsDetail_;
  QTimer* timer_;
  pages::TestMessageSession session_;
  pages::ServiceControl services_;
  bool wizardActive_ = false;
};

}  // namespace vyk::ui
