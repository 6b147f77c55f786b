/*
 * Builds the Modem page's controls, loads the stored modem settings into them, and writes them
 * back through pages::WriteModemSettings on Apply or the wizard's Next. The constructor only
 * builds and wires widgets. Initialise fills the combo boxes and values, then starts the
 * one-second timer whose Tick may offer a service restart. Edits call NoteEdit, and changes to the
 * MMS link or the modem set mmsUntested_, which only a passing connection test or a No to the
 * untested question clears. CanLeave, Apply and WizardNext share the checks for a chosen modem, a
 * valid PIN and an untested MMS link.
 */
#include "pages/modem_page.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "companion/link_bindings.h"
#include "config/safe_files.h"
#include "config/text.h"
#include "interaction/interaction.h"
#include "interaction/interaction_qt.h"
#include "interaction/long_operation_qt.h"
#include "interaction/named_widgets_qt.h"
#include "interaction/secret_field_widget.h"
#include "pages/add_modem_dialog.h"
#include "pages/modem_actions.h"
#include "pages/operator_chooser_dialog.h"
#include "service/services.h"

namespace vyk::ui {

namespace {

// Asked by AskUntestedMms with Yes, No and Cancel, only while Send MMS Messages is checked and the
// MMS settings are marked untested.
constexpr const char* kUntestedQuestion =
    "MMS configuration settings have not been tested.\r\n\r\nDo you wish to test these settings "
    "before saving configuration changes?";

// Guidance on the fields whose labels leave their purpose open.
constexpr const char* kPinTip =
    "The SIM card's PIN (4 to 8 digits), which the gateway enters when it opens the modem; leave "
    "it empty when the SIM asks for none";
constexpr const char* kSmsAccessTip =
    "The bearer the modem sends SMS over: Default keeps the modem's own choice, GSM the "
    "circuit-switched network, GPRS the packet data service";
constexpr const char* kStorageTip =
    "Where the modem keeps received SMS until the gateway reads them: Default keeps the modem's "
    "own choice, Device Memory the modem's memory, SIM Card the SIM; Direct to Modem hands each "
    "one over as it arrives, without storing it";
constexpr const char* kApnTip =
    "The access point name of the operator's MMS data service (for example mms.operator.com); "
    "Lookup Operator Settings fills it in";
constexpr const char* kApnLoginTip = "What the operator's MMS access point asks for; often empty";
constexpr const char* kWapGatewayTip =
    "The operator's WAP gateway (MMS proxy): its IP address, with the port after a colon";
constexpr const char* kMmsUrlTip =
    "The address of the operator's MMS centre, such as http://mms.operator.com/";
constexpr const char* kNonStandardTip =
    "Sends MMS over the data connection chosen under Network Connection instead of the modem's own "
    "GPRS link";

// The longest texts the edits take.
constexpr int kPinLength = 49;
constexpr int kLinkFieldLength = 249;  // the APN, its login and password, the WAP gateway
constexpr int kMmsServerUrlLength = 499;

// The MMS link fields in page order: the label's text and name, the edit's name, the longest
// text it takes, its spoken name and its tooltip. ModemPage::LinkEdits() lists the edits in
// the same order.
struct LinkField {
  const char* text;
  const char* labelName;
  const char* editName;
  int maxLength;
  const char* spoken;
  const char* tip;
};
// The static_assert in LinkEdits checks only that both have five entries. The order here must
// match its pointer list by hand, or a label, length and tooltip go to the wrong edit.
constexpr LinkField kLinkFields[] = {
    {"GPRS &APN:", "apnLabel", "apnEdit", kLinkFieldLength, "GPRS APN", kApnTip},
    {"APN L&ogin Name:", "apnLoginLabel", "apnLoginEdit", kLinkFieldLength, "APN login name",
     kApnLoginTip},
    {"A&PN Password:", "apnPasswordLabel", "apnPasswordEdit", kLinkFieldLength, "APN password",
     kApnLoginTip},
    {"&WAP Gateway Address:", "wapGatewayLabel", "wapGatewayEdit", kLinkFieldLength,
     "WAP gateway address", kWapGatewayTip},
    {"MMS Ser&ver URL:", "mmsServerUrlLabel", "mmsServerUrlEdit", kMmsServerUrlLength,
     "MMS server URL", kMmsUrlTip},
};

// A named line edit with a length limit. QLineEdit cuts any longer text, typed or set, down to
// maxLength, so a stored value over the limit loads shortened.
QLineEdit* Edit(QWidget* parent, const char* name, int maxLength) {
  auto* e = Named(new QLineEdit(parent), name);
  e->setMaxLength(maxLength);
  return e;
}

// Callback for RasLoadListOrComboBox, with `context` the std::vector<std::string> that Initialise
// passes; a null name is skipped.
void AddConnection(void* context, const char* name) {
  if (name) static_cast<std::vector<std::string>*>(context)->push_back(name);
}

}  // namespace

ModemPage::ModemPage(QWidget* parent) : SheetPage("modemPage", parent) {
  // The parts run in the order the controls were always created: the focus chain of the
  // read-only modem field, which has no place in the tab order below, follows it.
  QGridLayout* modemRows = BuildModemRows();
  QHBoxLayout* accessRow = BuildSmsAccessRow();
  QHBoxLayout* storageRow = BuildStorageRow();
  BuildMmsFields();
  QGridLayout* mmsGrid = BuildMmsGrid();
  ArrangeGroups(modemRows, accessRow, storageRow, mmsGrid);
  OrderTabs();
  // Created here but started only at the end of Initialise, so Tick never runs before the controls
  // hold the stored settings.
  timer_ = new QTimer(this);
  timer_->setInterval(1000);
  ConnectSignals();
}

// The modem field is read-only and changes only through AdoptModem. The PIN row spans grid columns
// 1 and 2, so the hint and the Show toggle sit beside the edit.
QGridLayout* ModemPage::BuildModemRows() {
  modem_ = Named(new QLineEdit(this), "modemEdit");
  modem_->setReadOnly(true);
  Spoken(modem_, "GSM/GPRS modem",
         "The modem the gateway service uses; Change Modem chooses another");
  changeModem_ = PageButton(this, "Change &Modem", "changeModemButton");
  pin_ = Edit(this, "pinEdit", kPinLength);
  pin_->setMaximumWidth(120);
  Spoken(pin_, "Modem PIN");
  pin_->setToolTip(kPinTip);
  QLabel* modemLabel = Label(this, "GSM/GPRS Modem:", "modemLabel");
  modemLabel->setBuddy(modem_);
  QLabel* pinLabel = Label(this, "Modem P&IN:", "pinLabel");
  pinLabel->setBuddy(pin_);
  auto* top = new QGridLayout();
  top->addWidget(modemLabel, 0, 0);
  top->addWidget(modem_, 0, 1);
  top->addWidget(changeModem_, 0, 2);
  top->addWidget(pinLabel, 1, 0);
  auto* pinRow = new QHBoxLayout();
  pinRow->addWidget(pin_);
  pinRow->addWidget(Label(this, "(if required)", "pinHintLabel"));
  showPin_ = SecretToggle(pin_, "showPinCheck", "Show the SIM PIN");
  pinRow->addWidget(showPin_);
  pinRow->addStretch();
  top->addLayout(pinRow, 1, 1, 1, 2);
  top->setColumnStretch(1, 1);
  return top;
}

QHBoxLayout* ModemPage::BuildSmsAccessRow() {
  auto* accessGroup = new QButtonGroup(this);
  const char* accessTexts[] = {"De&fault", "G&SM", "&GPRS"};
  const char* accessSpoken[] = {"Default SMS access", "GSM SMS access", "GPRS SMS access"};
  const char* accessNames[] = {"defaultAccessRadio", "gsmAccessRadio", "gprsAccessRadio"};
  auto* accessRow = new QHBoxLayout();
  accessRow->addWidget(Label(this, "SMS Access:", "smsAccessLabel"));
  // The order matters: Initialise checks access_[SmsAccess value] and Settings reads index 1 as
  // GSM and 2 as GPRS, so the enum's values and this order must agree (0 Default, 1 GSM, 2 GPRS).
  // The page-owned button group makes the radios exclusive.
  for (int i = 0; i < 3; ++i) {
    access_[i] = Named(new QRadioButton(accessTexts[i], this), accessNames[i]);
    Spoken(access_[i], accessSpoken[i])->setToolTip(kSmsAccessTip);
    accessGroup->addButton(access_[i], i);
    accessRow->addWidget(access_[i]);
  }
  accessRow->addStretch();
  return accessRow;
}

QHBoxLayout* ModemPage::BuildStorageRow() {
  receiveSms_ = Named(new QCheckBox("&Receive SMS Messages", this), "receiveSmsCheck");
  storageLabel_ = Label(this, "SMS M&essage Storage:", "storageLabel");
  storage_ = Named(new QComboBox(this), "storageCombo");
  SpokenCombo(storage_, "SMS message storage");
  storage_->setToolTip(kStorageTip);
  storageLabel_->setBuddy(storage_);
  auto* storageRow = new QHBoxLayout();
  storageRow->addWidget(receiveSms_);
  storageRow->addSpacing(16);
  storageRow->addWidget(storageLabel_);
  storageRow->addWidget(storage_);
  storageRow->addStretch();
  return storageRow;
}

// Pointers to the member pointers, so BuildMmsFields can create apn_ and the rest in one loop over
// kLinkFields.
std::array<QLineEdit**, ModemPage::kLinkFieldCount> ModemPage::LinkEdits() {
  static_assert(std::size(kLinkFields) == kLinkFieldCount);
  return {&apn_, &apnLogin_, &apnPassword_, &wapGateway_, &mmsUrl_};
}

// Must run before BuildMmsGrid, OrderTabs and ConnectSignals, which all read the pointers set
// here.
void ModemPage::BuildMmsFields() {
  sendMms_ = Named(new QCheckBox("Sen&d MMS Messages", this), "sendMmsCheck");
  lookup_ = PageButton(this, "&Lookup Operator Settings", "lookupOperatorButton");
  const auto edits = LinkEdits();
  for (std::size_t i = 0; i < edits.size(); ++i) {
    const LinkField& f = kLinkFields[i];
    *edits[i] = Edit(this, f.editName, f.maxLength);
    Spoken(*edits[i], f.spoken)->setToolTip(f.tip);
  }
  testConnection_ = PageButton(this, "&Test Connection", "testConnectionButton");
}

QGridLayout* ModemPage::BuildMmsGrid() {
  auto* mmsGrid = new QGridLayout();
  mmsGrid->addWidget(sendMms_, 0, 0, 1, 2);
  mmsGrid->addWidget(lookup_, 0, 2, Qt::AlignRight);
  // mmsControls_ collects what UpdateEnabling switches with Send MMS Messages. The data-connection
  // checkbox and combo and Receive MMS are not added to it.
  mmsControls_ = {lookup_};
  int row = 1;
  showApnPassword_ = SecretToggle(apnPassword_, "showApnPasswordCheck", "Show the APN password");
  const auto edits = LinkEdits();
  for (std::size_t i = 0; i < edits.size(); ++i) {
    const LinkField& f = kLinkFields[i];
    QLineEdit* edit = *edits[i];
    QLabel* label = Label(this, f.text, f.labelName);
    label->setBuddy(edit);
    mmsGrid->addWidget(label, row, 0);
    // The password shares its row with its Show toggle, which joins mmsControls_ so it is disabled
    // along with the field.
    if (edit == apnPassword_) {
      auto* secret = new QHBoxLayout();
      secret->addWidget(apnPassword_, 1);
      secret->addWidget(showApnPassword_);
      mmsGrid->addLayout(secret, row, 1, 1, 2);
      mmsControls_.push_back(showApnPassword_);
    } else {
      mmsGrid->addWidget(edit, row, 1, 1, 2);
    }
    mmsControls_.push_back(label);
    mmsControls_.push_back(edit);
    ++row;
  }
  mmsControls_.push_back(testConnection_);
  nonStandard_ = Named(new QCheckBox("&Use non-standard data connection for MMS", this),
                       "nonStandardConnectionCheck");
  nonStandard_->setToolTip(kNonStandardTip);
  connectionLabel_ = Label(this, "Networ&k Connection:", "connectionLabel");
  connection_ = Named(new QComboBox(this), "connectionCombo");
  SpokenCombo(connection_, "Network connection");
  connectionLabel_->setBuddy(connection_);
  // With five link rows the counter is 6 here. The checkbox takes row 6, the connection label and
  // combo row 7, Test Connection row - 1 (also 7), and Receive MMS row 8.
  mmsGrid->addWidget(nonStandard_, row++, 0, 1, 3);
  mmsGrid->addWidget(connectionLabel_, row, 0);
  mmsGrid->addWidget(connection_, row++, 1);
  mmsGrid->addWidget(testConnection_, row - 1, 2);
  receiveMms_ = Named(new QCheckBox("Re&ceive MMS Messages", this), "receiveMmsCheck");
  mmsGrid->addWidget(receiveMms_, row, 0, 1, 3);
  mmsGrid->setColumnStretch(1, 1);
  return mmsGrid;
}

void ModemPage::ArrangeGroups(QGridLayout* modemRows, QHBoxLayout* accessRow,
                              QHBoxLayout* storageRow, QGridLayout* mmsGrid) {
  auto* sms = Named(new QGroupBox("SMS", this), "smsGroup");
  auto* smsLayout = new QVBoxLayout(sms);
  smsLayout->addLayout(accessRow);
  smsLayout->addLayout(storageRow);
  auto* mms = Named(new QGroupBox("MMS", this), "mmsGroup");
  mms->setLayout(mmsGrid);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(modemRows);
  layout->addWidget(sms);
  layout->addWidget(mms);
  wizardNote_ = Label(this,
                      "With Send MMS Messages on, Next first runs the connection test (as Test "
                      "Connection does) and goes on only when it passes.",
                      "wizardMmsNoteLabel");
  wizardNote_->setWordWrap(true);
  wizardNote_->hide();
  layout->addWidget(wizardNote_);
  layout->addStretch();
}

void ModemPage::OrderTabs() {
  QWidget* order[] = {changeModem_, pin_,         showPin_,     access_[0],       access_[1],
                      access_[2],   receiveSms_,  storage_,     sendMms_,         lookup_,
                      apn_,         apnLogin_,    apnPassword_, showApnPassword_, wapGateway_,
                      mmsUrl_,      nonStandard_, connection_,  testConnection_,  receiveMms_};
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

// clicked and activated fire only on user action, so Initialise's setChecked and setCurrentIndex
// raise no edits. textChanged also fires on setText, which is why the link edits check
// initialising_ before marking the MMS settings untested.
void ModemPage::ConnectSignals() {
  // Edits.
  for (QRadioButton* b : access_)
    connect(b, &QAbstractButton::clicked, this, [this] { NoteEdit(); });
  for (QCheckBox* c : {receiveSms_, sendMms_, receiveMms_})
    connect(c, &QCheckBox::clicked, this, [this] {
      NoteEdit();
      UpdateEnabling();
    });
  // Turning the option on preselects the modem's own connection ("Modem: " plus the modem name)
  // when the list holds it. Otherwise the combo keeps its choice, which may be none.
  connect(nonStandard_, &QCheckBox::clicked, this, [this](bool on) {
    NoteEdit();
    if (on) {
      int at = connection_->findText(
          QString::fromStdString(pages::StandardConnectionName(modem_->text().toStdString())),
          Qt::MatchExactly);
      if (at >= 0) connection_->setCurrentIndex(at);
    }
    UpdateEnabling();
  });
  connect(pin_, &QLineEdit::textChanged, this, [this] { NoteEdit(); });
  // Only these four edits mark the MMS settings untested; a change to the MMS server URL counts
  // only as an edit.
  for (QLineEdit* e : {apn_, apnLogin_, apnPassword_, wapGateway_})
    connect(e, &QLineEdit::textChanged, this, [this] {
      NoteEdit();
      if (!initialising_) MarkUntested();
    });
  connect(mmsUrl_, &QLineEdit::textChanged, this, [this] { NoteEdit(); });
  connect(storage_, &QComboBox::activated, this, [this] { NoteEdit(); });
  connect(connection_, &QComboBox::activated, this, [this] { NoteEdit(); });
  connect(changeModem_, &QPushButton::clicked, this, &ModemPage::ChangeModem);
  connect(lookup_, &QPushButton::clicked, this, &ModemPage::LookupOperatorSettings);
  connect(testConnection_, &QPushButton::clicked, this, [this] { TestConnection(); });
  connect(timer_, &QTimer::timeout, this, &ModemPage::Tick);
}

void ModemPage::Initialise() {
  initialising_ = true;
  // The entries go in before the stored index is applied, so setCurrentIndex has something to
  // select.
  for (const char* entry : pages::kStorageEntries) storage_->addItem(entry);
  storage_->setCurrentIndex(0);
  const companion::WapLink* link = companion::BindWapLink();
  linkBound_ = link != nullptr;
  std::vector<std::string> connections;
  // Data connections come from the dialler library only when BindWapLink finds it. Index -1 leaves
  // none chosen, which Settings reports as an empty connection.
  if (link) link->RasLoadListOrComboBox(&connections, &AddConnection);
  for (const std::string& c : connections) connection_->addItem(QString::fromStdString(c));
  connection_->setCurrentIndex(-1);

  pages::ModemSettings s = pages::ReadModemSettings();
  modem_->setText(QString::fromStdString(s.modem));
  pages::SetCurrentModemName(s.modem);
  // With no modem stored, only Receive SMS and Default access are set. sendMms is then false,
  // because ReadModemSettings derives it from an empty MMS URL.
  if (!s.modem.empty()) {
    pin_->setText(QString::fromStdString(s.pin));
    // The combo index and the SmsStorage value are used interchangeably here and in Settings, so
    // kStorageEntries must follow the enum's order.
    storage_->setCurrentIndex(static_cast<int>(s.storage));
    receiveSms_->setChecked(s.receiveSms);
    access_[static_cast<int>(s.smsAccess)]->setChecked(true);
    receiveMms_->setChecked(s.receiveMms);
    apn_->setText(QString::fromStdString(s.apn));
    apnLogin_->setText(QString::fromStdString(s.apnLogin));
    apnPassword_->setText(QString::fromStdString(s.apnPassword));
    wapGateway_->setText(QString::fromStdString(s.wapGateway));
    mmsUrl_->setText(QString::fromStdString(s.mmsServerUrl));
    // A stored profile that is not empty, not the modem's standard connection and found in the
    // list turns the non-standard option on with that profile selected.
    if (auto at = pages::StoredConnectionIndex(s, connections)) {
      nonStandard_->setChecked(true);
      connection_->setCurrentIndex(static_cast<int>(*at));
    }
  } else {
    receiveSms_->setChecked(true);
    access_[0]->setChecked(true);
  }
  sendMms_->setChecked(s.sendMms);
  UpdateEnabling();
  initialising_ = false;
  timer_->start();
}

// Example: with Receive SMS off and Send MMS on, the link fields stay enabled, but Receive MMS is
// disabled and unchecked. ReadModemSettings applies the same rule on loading.
void ModemPage::UpdateEnabling() {
  bool sms = receiveSms_->isChecked();
  bool mms = sendMms_->isChecked();
  storageLabel_->setEnabled(sms);
  storage_->setEnabled(sms);
  for (QWidget* w : mmsControls_) w->setEnabled(mms);
  receiveMms_->setEnabled(mms && sms);
  // A disabled Receive MMS is off: MMS are received only with SMS and the MMS link.
  if (!receiveMms_->isEnabled()) receiveMms_->setChecked(false);
  // Without the dialler library there are no data connections to choose from.
  bool choose = nonStandard_->isChecked() && linkBound_;
  connectionLabel_->setEnabled(choose);
  connection_->setEnabled(choose);
}

pages::ModemSettings ModemPage::Settings() const {
  pages::ModemSettings s;
  s.modem = modem_->text().toStdString();
  s.pin = pin_->text().toStdString();
  s.smsAccess = access_[1]->isChecked()   ? pages::SmsAccess::Gsm
                : access_[2]->isChecked() ? pages::SmsAccess::Gprs
                                          : pages::SmsAccess::Default;
  s.receiveSms = receiveSms_->isChecked();
  // currentIndex is -1 for an empty combo, clamped to 0 (Default).
  s.storage = static_cast<pages::SmsStorage>(std::max(0, storage_->currentIndex()));
  s.sendMms = sendMms_->isChecked();
  s.apn = apn_->text().toStdString();
  s.apnLogin = apnLogin_->text().toStdString();
  s.apnPassword = apnPassword_->text().toStdString();
  s.wapGateway = wapGateway_->text().toStdString();
  s.mmsServerUrl = mmsUrl_->text().toStdString();
  s.receiveMms = receiveMms_->isChecked();
  s.nonStandardConnection = nonStandard_->isChecked();
  // An empty connection makes ResolveDataConnection fall back to the modem's standard connection.
  s.connection =
      connection_->currentIndex() >= 0 ? connection_->currentText().toStdString() : std::string();
  return s;
}

void ModemPage::MarkUntested() { mmsUntested_ = true; }

// The dialog's selection is "NAME" or "NAME\tPIN=digits". Only a name that differs other than in
// case is adopted, which marks MMS untested and drops a non-standard connection. The PIN is
// compared on its own, so picking the same modem with a new PIN only edits the PIN field.
void ModemPage::ChangeModem() {
  AddModemDialog dialog(this);
  if (dialog.exec() != QDialog::Accepted) return;
  pages::ModemSelection chosen = pages::ParseModemSelection(dialog.Selection());
  if (!config::EqualNoCase(chosen.name, modem_->text().toStdString())) AdoptModem(chosen.name);
  if (QString::fromStdString(chosen.pin) != pin_->text()) {
    pin_->setText(QString::fromStdString(chosen.pin));  // marks the change
  }
}

void ModemPage::LookupOperatorSettings() {
  pages::MmsLinkFields chosen;
  if (ChooseOperatorSettings(this, chosen)) TakeOperatorSettings(chosen);
}

// ApplyOperatorSettings merges the chosen values into the current five fields. Writing back only
// the fields that differ keeps unchanged ones from raising textChanged, and a reported change
// marks the MMS settings untested.
void ModemPage::TakeOperatorSettings(const pages::MmsLinkFields& chosen) {
  pages::MmsLinkFields fields{apn_->text().toStdString(), apnLogin_->text().toStdString(),
                              apnPassword_->text().toStdString(), wapGateway_->text().toStdString(),
                              mmsUrl_->text().toStdString()};
  bool changed = pages::ApplyOperatorSettings(chosen, fields);
  auto put = [](QLineEdit* edit, const std::string& text) {
    QString value = QString::fromStdString(text);
    if (edit->text() != value) edit->setText(value);  // an edit: marks the sheet changed
  };
  put(apn_, fields.apn);
  put(apnLogin_, fields.apnLogin);
  put(apnPassword_, fields.apnPassword);
  put(wapGateway_, fields.wapGateway);
  put(mmsUrl_, fields.mmsServerUrl);
  if (changed) MarkUntested();
}

// Also updates the process-wide current modem name. setChecked(false) raises no clicked signal, so
// UpdateEnabling is called here to disable the connection combo.
void ModemPage::AdoptModem(const std::string& name) {
  modem_->setText(QString::fromStdString(name));
  pages::SetCurrentModemName(name);
  NoteEdit();
  MarkUntested();
  nonStandard_->setChecked(false);
  UpdateEnabling();
}

// Tests the controls' current values, not the saved ones. The hooks pass widget work to
// OnGuiThread, because Qt widgets may be used only on the GUI thread. `cancel` and `passed` live
// in this frame, and `passed` is read as soon as RunLong returns, so this relies on RunLong
// waiting for the test. Only a pass clears mmsUntested_.
bool ModemPage::TestConnection() {
  pages::ModemSettings s = Settings();
  pages::DataConnection d = pages::ResolveDataConnection(s);
  modem::GprsTestInput input;
  input.mmsServerUrl = s.mmsServerUrl;
  input.wapGateway = s.wapGateway;
  input.apn = s.apn;
  input.apnLogin = s.apnLogin;
  input.apnPassword = s.apnPassword;
  input.modemName = s.modem;
  input.standardConnection = d.standard;
  // The dial-up profile is copied only for a non-standard connection.
  if (!d.standard) input.dialUpProfile = d.dialUpProfile;
  modem::GprsTestHooks hooks;
  hooks.focus = [this](modem::GprsField field) {
    OnGuiThread([this, field] {
      switch (field) {
        case modem::GprsField::MmsServerUrl: mmsUrl_->setFocus(); break;
        case modem::GprsField::WapGateway: wapGateway_->setFocus(); break;
        case modem::GprsField::ChangeModem: changeModem_->setFocus(); break;
      }
    });
  };
  hooks.addModem = [this] { OnGuiThread([this] { ChangeModem(); }); };
  // The wait dialog's Cancel abandons the test.
  modem::CancelToken cancel;
  hooks.cancel = &cancel;
  bool passed = false;
  RunLong([&] { passed = pages::TestConnectionForPage(input, hooks); });
  if (passed) mmsUntested_ = false;
  return passed;
}

// Yes runs the test and goes on whatever it reports, though only a pass clears the flag. No clears
// the flag without a test. Cancel, or closing the box, returns false and stops the caller.
bool ModemPage::AskUntestedMms() {
  if (!sendMms_->isChecked() || !mmsUntested_) return true;
  switch (ShowOwned(kUntestedQuestion, Icon::Question, Buttons::YesNoCancel)) {
    case Answer::Yes: TestConnection(); return true;
    case Answer::No: mmsUntested_ = false; return true;
    default: return false;
  }
}

// After the error, focuses Change Modem and opens the Add Modem dialog at once.
void ModemPage::NoModemChosen() {
  ShowOwned("Please select a modem", Icon::Error);
  changeModem_->setFocus();
  ChangeModem();
}

// The checks run in order: a modem, a valid PIN, then the untested question, so each message
// appears only after the earlier checks pass.
bool ModemPage::CanLeave() {
  if (modem_->text().isEmpty()) {
    NoModemChosen();
    return false;
  }
  if (!PinAccepted()) return false;
  return AskUntestedMms();
}

bool ModemPage::PinAccepted() {
  if (pages::CheckModemPin(pin_->text().toStdString())) return true;
  pin_->setFocus();
  return false;
}

// With no modem chosen, nothing is written and the page still counts as applied. A failed write is
// reported in an error box and returns false.
bool ModemPage::Apply() {
  // The questions come before anything is marked applied: Cancel saves nothing.
  if (!PinAccepted() || !AskUntestedMms()) return false;
  app::AppliedSettingsPage();
  pages::ModemSettings s = Settings();
  if (s.modem.empty()) return true;
  if (!pages::WriteModemSettings(s)) {
    ShowError("The modem settings could not be saved: " +
              config::WriteProblemOr("a configuration file is not writable."));
    return false;
  }
  return true;
}

bool ModemPage::CanCancel() { return app::ConfirmCancel(app::Flags().configChanged); }

// Only in the wizard: a stored modem that differs from the shown one other than in case is
// adopted, together with its stored PIN.
void ModemPage::Entered() {
  if (Host()) Host()->SetWizardButtons(true, true, false);
  wizardNote_->setVisible(InWizard());
  // Back in the wizard, another modem may have been chosen and tested meanwhile.
  if (InWizard()) {
    std::string chosen = pages::ReadModemName();
    if (!chosen.empty() && !config::EqualNoCase(chosen, modem_->text().toStdString())) {
      AdoptModem(chosen);
      pin_->setText(QString::fromStdString(pages::ReadModemSettings().pin));
    }
  }
}

// With Send MMS on, a failed test stops here. A pass clears mmsUntested_, so Apply skips the
// untested question and only the PIN check can still stop it.
bool ModemPage::WizardNext() {
  if (modem_->text().isEmpty()) {
    NoModemChosen();
    return false;
  }
  if (sendMms_->isChecked() && !TestConnection()) return false;
  return Apply();
}

// While a long operation runs, the tick is handed to DeferWhileLongOperation as a lambda and this
// call ends. Otherwise it reads the gateway and MMSC service states, and when
// ServerPageRestartTick says so, restarts the services under RunLong.
void ModemPage::Tick() {
  if (DeferWhileLongOperation(this, [this] { Tick(); })) return;
  const service::ServiceStates states = service::QueryServiceStates();
  if (app::ServerPageRestartTick({states.gatewayActive, states.mmscActive}))
    RunLong([] { service::RestartServices(false); });
}

}  // namespace vyk::ui
