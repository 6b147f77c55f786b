/*
 * Builds the Server page's widgets and keeps them in step with the stored ports and the services'
 * state. Initialise fills the fields from the saved settings while initialising_ is set, then
 * starts a one-second timer whose Tick refreshes the status text and button and may restart the
 * services. Apply turns the fields back into ServerSettings and writes them. The single service
 * button stops the services when either is active and otherwise installs them, first offering to
 * save unsaved changes. In the wizard, Next applies the settings and then installs the services.
 */
#include "pages/server_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "config/safe_files.h"
#include "interaction/interaction.h"
#include "interaction/long_operation_qt.h"
#include "interaction/named_widgets_qt.h"
#include "interaction/port_validator_qt.h"
#include "pages/server_settings.h"
#include "service/admin.h"
#include "service/services.h"

namespace vyk::ui {

namespace {

// The longest text a port edit takes.
constexpr int kPortLength = 499;

// The service button's text with its mnemonic (the same letter in each of its texts).
QString ServiceButtonText(const std::string& text) {
  // Every "Service" in the text gets the mnemonic; each of the three button texts holds it once,
  // so Alt+V stays on the button whichever text it shows.
  return QString::fromStdString(text).replace("Service", "Ser&vice");
}

QLineEdit* PortEdit(QWidget* parent, const char* name) {
  auto* e = Named(new QLineEdit(parent), name);
  // The length cap and PortValidator only limit typing; the stored value is taken later through
  // NormalisePort or WebPortNumber, which keep just the leading number.
  e->setMaxLength(kPortLength);
  e->setValidator(new PortValidator(e));
  e->setMaximumWidth(90);
  return e;
}

}  // namespace

ServerPage::ServerPage(QWidget* parent) : SheetPage("serverPage", parent) {
  webPort_ = PortEdit(this, "webPortEdit");
  Spoken(webPort_, "Web interface port number")
      ->setToolTip("The TCP port of the gateway's web interface (1-65535; 8800 when empty)");
  QLabel* webLabel = Label(this, "&Web Interface Port Number:", "webPortLabel");
  webLabel->setBuddy(webPort_);

  smpp_ = Named(new QCheckBox("Enable", this), "enableSmppCheck");
  Spoken(smpp_, "Enable SMPP server")
      ->setToolTip("The gateway service accepts SMPP clients on the port beside it");
  smppLabel_ = Label(this, "&Port Number:", "smppPortLabel");
  smppPort_ = PortEdit(this, "smppPortEdit");
  Spoken(smppPort_, "SMPP port number")
      ->setToolTip("The TCP port on which the gateway accepts SMPP clients (1-65535)");
  smppLabel_->setBuddy(smppPort_);
  mm7_ = Named(new QCheckBox("Enable", this), "enableMm7Check");
  Spoken(mm7_, "Enable MM7/EAIF receiver")
      ->setToolTip("The MMSC service accepts MM7/EAIF submissions on the port beside it");
  mm7Label_ = Label(this, "Po&rt Number:", "mm7PortLabel");
  mm7Port_ = PortEdit(this, "mm7PortEdit");
  Spoken(mm7Port_, "MM7/EAIF port number")
      ->setToolTip("The TCP port on which the MMSC service accepts MM7/EAIF submissions (1-65535)");
  mm7Label_->setBuddy(mm7Port_);

  status_ = Label(this, "Not Active", "serverStatusText");
  StatusText(status_, "Server status");
  button_ = PageButton(this, ServiceButtonText("Install Service"), "serviceButton");
  wizardNote_ = Label(this, "", "wizardServerNoteLabel");
  wizardNote_->setWordWrap(true);
  wizardNote_->hide();

  auto* web = new QHBoxLayout();
  web->addWidget(webLabel);
  web->addWidget(webPort_);
  web->addStretch();

  auto* optional = new QGridLayout();
  QLabel* smppCaption = Label(this, "&SMPP:", "smppLabel");
  smppCaption->setBuddy(smpp_);
  optional->addWidget(smppCaption, 0, 0);
  optional->addWidget(smpp_, 0, 1);
  optional->addWidget(smppLabel_, 0, 2);
  optional->addWidget(smppPort_, 0, 3);
  QLabel* mm7Caption = Label(this, "&MM7/EAIF:", "mm7Label");
  mm7Caption->setBuddy(mm7_);
  optional->addWidget(mm7Caption, 1, 0);
  optional->addWidget(mm7_, 1, 1);
  optional->addWidget(mm7Label_, 1, 2);
  optional->addWidget(mm7Port_, 1, 3);
  optional->setColumnStretch(4, 1);

  auto* state = new QHBoxLayout();
  QLabel* statusCaption = Label(this, "Server Status:", "serverStatusLabel");
  statusCaption->setBuddy(status_);
  state->addWidget(statusCaption);
  state->addWidget(status_);
  state->addStretch();
  state->addWidget(button_);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(web);
  layout->addSpacing(12);
  layout->addWidget(Label(this, "Optional Protocols:", "optionalProtocolsLabel"));
  layout->addLayout(optional);
  layout->addSpacing(12);
  layout->addLayout(state);
  layout->addSpacing(12);
  layout->addWidget(wizardNote_);
  layout->addStretch();
  setTabOrder(webPort_, smpp_);
  setTabOrder(smpp_, smppPort_);
  setTabOrder(smppPort_, mm7_);
  setTabOrder(mm7_, mm7Port_);
  setTabOrder(mm7Port_, button_);

  // Port edits and check box clicks all go through NoteEdit; the check boxes use clicked, which
  // setChecked in Initialise does not emit, and also refresh the enabling of their port fields.
  for (QLineEdit* e : {webPort_, smppPort_, mm7Port_})
    connect(e, &QLineEdit::textChanged, this, [this] { NoteEdit(); });
  for (QCheckBox* c : {smpp_, mm7_})
    connect(c, &QCheckBox::clicked, this, [this] {
      NoteEdit();
      UpdateEnabling();
    });
  connect(button_, &QPushButton::clicked, this, &ServerPage::ServiceButton);

  // Started only in Initialise, so the services are not polled before the fields hold the saved
  // settings.
  timer_ = new QTimer(this);
  timer_->setInterval(1000);
  connect(timer_, &QTimer::timeout, this, &ServerPage::Tick);
}

void ServerPage::Initialise() {
  // Set while the fields are filled, because setText below emits textChanged and so reaches
  // NoteEdit.
  initialising_ = true;
  pages::ServerSettings s = pages::ReadServerSettings();
  // Always a number here: ReadServerSettings gives 8800 when the stored value holds none.
  webPort_->setText(QString::number(s.webPort));
  smppPort_->setText(QString::fromStdString(s.smppPort));
  smpp_->setChecked(s.smpp);
  mm7Port_->setText(QString::fromStdString(s.mm7Port));
  mm7_->setChecked(s.mm7);
  // setChecked emitted no clicked, so the port fields' enabling is brought in line here.
  UpdateEnabling();
  initialising_ = false;
  timer_->start();
  // Ticked at once so the state shows without waiting a second.
  Tick();
}

void ServerPage::UpdateEnabling() {
  smppPort_->setEnabled(smpp_->isChecked());
  smppLabel_->setEnabled(smpp_->isChecked());
  mm7Port_->setEnabled(mm7_->isChecked());
  mm7Label_->setEnabled(mm7_->isChecked());
}

void ServerPage::Tick() {
  // While a long operation runs, the tick is handed to DeferWhileLongOperation to run later, and
  // nothing is queried now.
  if (DeferWhileLongOperation(this, [this] { Tick(); })) return;
  service::ServiceStates states = service::QueryServiceStates();
  pages::ServerStateTexts texts = pages::ServerStateFor(states);
  SetTextIfChanged(status_, texts.status);
  QString button = ServiceButtonText(texts.button);
  // Compared ignoring letter case, so the button text is only replaced when its words change.
  if (button_->text().compare(button, Qt::CaseInsensitive) != 0) button_->setText(button);
  // app::ServerPageRestartTick decides from the two active flags whether a restart is due; it then
  // runs as a long operation.
  if (app::ServerPageRestartTick({states.gatewayActive, states.mmscActive}))
    RunLong([] { service::RestartServices(false); });
}

void ServerPage::Entered() {
  if (Host()) Host()->SetWizardButtons(true, true, false);
  if (InWizard()) {
    wizardNote_->setText(
        service::IsAdministrator()
            ? "Next saves these settings, then installs and starts the gateway services."
            : "Next saves these settings, then installs and starts the gateway services; the "
              "system first asks for the administrator's password.");
    wizardNote_->show();
  }
}

bool ServerPage::Apply() {
  pages::ServerSettings s;
  // An empty or zero field saves as 8800, e.g. "abc" gives 8800 and " 8080x" gives 8080.
  s.webPort = pages::WebPortNumber(webPort_->text().toStdString());
  s.smpp = smpp_->isChecked();
  s.smppPort = smppPort_->text().toStdString();
  s.mm7 = mm7_->isChecked();
  s.mm7Port = mm7Port_->text().toStdString();
  if (!pages::WriteServerSettings(s)) {
    // A port that was not saved must not pass for a saved one.
    ShowError("The server settings could not be saved: " +
              config::WriteProblemOr("a configuration file is not writable."));
    return false;
  }
  // Reached only when both configuration files were written.
  app::AppliedSettingsPage();
  return true;
}

// Whether Cancel may proceed is left to app::ConfirmCancel, given whether the configuration holds
// unsaved changes.
bool ServerPage::CanCancel() { return app::ConfirmCancel(app::Flags().configChanged); }

void ServerPage::ServiceButton() {
  service::ServiceStates st = service::QueryServiceStates();
  // Either service running makes this a stop, matching the "Stop Service" text from
  // ServerStateFor.
  if (st.gatewayActive || st.mmscActive) {
    RunLong([] { service::StopServices(false); });
  } else {
    app::ChangeFlags& flags = app::Flags();
    // With unsaved changes the user is asked first; Yes saves through the host, and a failed save
    // ends the action before anything is installed.
    if (flags.configChanged) {
      if (ShowOwned(app::kSaveChanges, Icon::Question, Buttons::YesNoCancel) == Answer::Yes) {
        if (!Host() || !Host()->ApplyNow()) return;
        // The services about to start read the saved configuration.
        flags.configChanged = false;
        flags.restartPending = false;
        flags.configApplied = false;
      }
    }
    // The same call serves both the "Install Service" and "Start Service" texts of the button.
    RunLong([] { service::InstallServices(false); });
  }
  // Ticked at once so the button and status show the new state without waiting for the timer.
  Tick();
}

bool ServerPage::WizardNext() {
  // The settings are saved before installing, so the services started next read the new ports.
  if (!Apply()) return false;
  RunLong([] { service::InstallServices(false); });
  return true;
}

}  // namespace vyk::ui
