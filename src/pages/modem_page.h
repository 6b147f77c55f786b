// The Modem page: the modem the gateway uses, how it receives SMS, and the MMS link through
// the built-in outbound MMS route. Also the wizard's Modem Settings step.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "pages/modem_settings.h"
#include "pages/operator_presets.h"
#include "sheet/sheet_page.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace vyk::ui {

class ModemPage : public SheetPage {
  Q_OBJECT
 public:
  explicit ModemPage(QWidget* parent = nullptr);
  void Initialise() override;
  void Entered() override;
  bool CanLeave() override;
  bool Apply() override;
  bool CanCancel() override;
  bool WizardNext() override;

  // The settings as the controls hold them.
  pages::ModemSettings Settings() const;
  // Whether the MMS settings need a connection test before they are saved.
  bool MmsUntested() const { return mmsUntested_; }
  // "Test Connection": true when the test reported success.
  bool TestConnection();
  // The Change Modem button.
  void ChangeModem();
  // "Lookup Operator Settings": fills the MMS link fields from an operator's access point.
  void LookupOperatorSettings();
  // Takes an operator's settings into the MMS link fields.
  void TakeOperatorSettings(const pages::MmsLinkFields& chosen);
  // One tick of the one-second timer: the restart question.
  void Tick();

 private:
  // The constructor's parts, called in this order.
  QGridLayout* BuildModemRows();     // the modem, Change Modem, the PIN
  QHBoxLayout* BuildSmsAccessRow();  // the SMS access radios
  QHBoxLayout* BuildStorageRow();    // Receive SMS Messages and the storage
  void BuildMmsFields();             // Send MMS Messages, Lookup, the link fields, Test Connection
  QGridLayout* BuildMmsGrid();       // their labels and places, the data connection, Receive MMS
  void ArrangeGroups(QGridLayout* modemRows, QHBoxLayout* accessRow, QHBoxLayout* storageRow,
                     QGridLayout* mmsGrid);
  void OrderTabs();
  void ConnectSignals();
  // The MMS link edits in page order.
  static constexpr std::size_t kLinkFieldCount = 5;
  std::array<QLineEdit**, kLinkFieldCount> LinkEdits();

  void UpdateEnabling();
  void NoModemChosen();
  // The untested-MMS question: false when the user cancelled.
  bool AskUntestedMms();
  // False, after the message and with the focus on the field, when the PIN field holds
  // something that is no PIN (pages::CheckModemPin).
  bool PinAccepted();
  void MarkUntested();
  // Shows a newly chosen modem: the MMS settings need a new test and the data connection
  // goes back to the modem's own.
  void AdoptModem(const std::string& name);

  QLineEdit* modem_;
  QPushButton* changeModem_;
  QLineEdit* pin_;
  QCheckBox* showPin_;
  std::array<QRadioButton*, 3> access_{};
  QCheckBox* receiveSms_;
  QLabel* storageLabel_;
  QComboBox* storage_;
  QCheckBox* sendMms_;
  QPushButton* lookup_;
  std::vector<QWidget*> mmsControls_;  // Lookup, the link fields and their labels, Test Connection
  QLineEdit* apn_;
  QLineEdit* apnLogin_;
  QLineEdit* apnPassword_;
  QCheckBox* showApnPassword_;
  QLineEdit* wapGateway_;
  QLineEdit* mmsUrl_;
  QCheckBox* nonStandard_;
  QLabel* connectionLabel_;
  QLabel* wizardNote_;  // what Next does with MMS on, shown in the wizard only
  QComboBox* connection_;
  QPushButton* testConnection_;
  QCheckBox* receiveMms_;
  QTimer* timer_;
  bool linkBound_ = false;
  bool mmsUntested_ = false;
};

}  // namespace vyk::ui
