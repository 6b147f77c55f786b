/*
 * Qt page for the test message: a phone field, send buttons for SMS and MMS, Cancel, a
 * web-interface button and four status labels refreshed once a second from a TestMessageSession.
 * Each Tick queries the services through services_, passes their states and the phone text to the
 * session, and copies the returned view into the widgets and, inside the wizard, into its buttons.
 * The send and web actions first make sure the needed service runs, as a long operation, then act
 * and tick at once; Cancel deletes the pending queue files as a long operation. wizardActive_ is
 * set on entry and cleared on each way out.
 */
#include "pages/test_message_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "interaction/interaction.h"
#include "interaction/long_operation_qt.h"
#include "interaction/named_widgets_qt.h"

namespace vyk::ui {

namespace {

QLabel* StatusLabel(QWidget* parent, const char* name) {
  auto* l = Named(new QLabel(parent), name);
  l->setWordWrap(true);
  // Plain text keeps status and log details from being read as rich text; the one-line minimum
  // height keeps an empty label from collapsing.
  l->setTextFormat(Qt::PlainText);
  l->setMinimumHeight(l->fontMetrics().lineSpacing());
  return l;
}

void Show(QLabel* label, const std::string& text) {
  QString t = QString::fromStdString(text);
  // CRLF pairs from the queue and log texts become single newlines before the label is set.
  t.replace("\r\n", "\n");
  SetTextIfChanged(label, t);
}

}  // namespace

TestMessagePage::TestMessagePage(QWidget* parent) : SheetPage("testMessagePage", parent) {
  QLabel* phoneLabel = Label(this, "&Phone Number:", "phoneLabel");
  phone_ = Spoken(Named(new QLineEdit(this), "phoneEdit"), "Phone number");
  phone_->setToolTip("The mobile number the test messages go to");
  phoneLabel->setBuddy(phone_);
  sendSms_ = PageButton(this, "Send Test &SMS", "sendSmsButton");
  sendMms_ = PageButton(this, "Send Test &MMS", "sendMmsButton");
  cancel_ = Spoken(PageButton(this, "&Cancel", "cancelTestsButton"), "Cancel test messages");
  web_ = PageButton(this, "Test Using &Web Interface", "webInterfaceButton");
  smsStatus_ = StatusLabel(this, "smsStatusText");
  smsDetail_ = StatusLabel(this, "smsDetailText");
  mmsStatus_ = StatusLabel(this, "mmsStatusText");
  mmsDetail_ = StatusLabel(this, "mmsDetailText");
  StatusText(smsStatus_, "Test SMS status");
  StatusText(smsDetail_, "Test SMS details");
  StatusText(mmsStatus_, "Test MMS status");
  StatusText(mmsDetail_, "Test MMS details");

  // Cancel keeps its place while hidden, so the page does not jump as tests come and go.
  QSizePolicy keep = cancel_->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  cancel_->setSizePolicy(keep);
  cancel_->hide();

  auto* phoneRow = new QHBoxLayout();
  phoneRow->addWidget(phoneLabel);
  phoneRow->addWidget(phone_, 1);

  auto* grid = new QGridLayout();
  grid->setColumnStretch(1, 1);
  grid->addWidget(sendSms_, 0, 0, Qt::AlignTop);
  grid->addWidget(smsStatus_, 0, 1);
  grid->addWidget(smsDetail_, 1, 1);
  grid->addWidget(sendMms_, 2, 0, Qt::AlignTop);
  grid->addWidget(mmsStatus_, 2, 1);
  grid->addWidget(mmsDetail_, 3, 1);
  // Two lines are reserved for each detail row, so the grid keeps its size when a detail appears.
  grid->setRowMinimumHeight(1, smsDetail_->fontMetrics().lineSpacing() * 2);
  grid->setRowMinimumHeight(3, mmsDetail_->fontMetrics().lineSpacing() * 2);

  auto* cancelRow = new QHBoxLayout();
  cancelRow->addStretch();
  cancelRow->addWidget(cancel_);

  auto* webRow = new QHBoxLayout();
  webRow->addWidget(web_);
  webRow->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(phoneRow);
  layout->addSpacing(8);
  layout->addLayout(grid);
  layout->addLayout(cancelRow);
  layout->addStretch();
  layout->addLayout(webRow);

  setTabOrder(phone_, sendSms_);
  setTabOrder(sendSms_, sendMms_);
  setTabOrder(sendMms_, cancel_);
  setTabOrder(cancel_, web_);

  connect(phone_, &QLineEdit::textChanged, this, &TestMessagePage::PhoneEdited);
  connect(sendSms_, &QPushButton::clicked, this, &TestMessagePage::SendSms);
  connect(sendMms_, &QPushButton::clicked, this, &TestMessagePage::SendMms);
  connect(cancel_, &QPushButton::clicked, this, &TestMessagePage::CancelTests);
  connect(web_, &QPushButton::clicked, this, &TestMessagePage::TestWebInterface);

  timer_ = new QTimer(this);
  timer_->setInterval(1000);
  connect(timer_, &QTimer::timeout, this, &TestMessagePage::Tick);
}

void TestMessagePage::Initialise() {
  // The immediate Tick fills the page without waiting for the first timeout.
  timer_->start();
  Tick();
}

void TestMessagePage::Entered() {
  // Whether this visit drives the wizard's buttons is decided on entry; the Tick updates them at
  // once.
  wizardActive_ = InWizard();
  Tick();
}

bool TestMessagePage::CanLeave() {
  wizardActive_ = false;
  return true;
}

bool TestMessagePage::WizardBack() {
  wizardActive_ = false;
  return true;
}

bool TestMessagePage::WizardFinish() {
  wizardActive_ = false;
  return true;
}

void TestMessagePage::Tick() {
  // When DeferWhileLongOperation returns true the tick stops here, having been handed a lambda
  // that runs Tick again.
  if (DeferWhileLongOperation(this, [this] { Tick(); })) return;
  pages::TestMessageView v =
      session_.Refresh(services_.query(), phone_->text().toStdString(), pages::RefreshTime::Now());
  web_->setEnabled(v.webEnabled);
  phone_->setEnabled(v.phoneEnabled);
  sendSms_->setEnabled(v.smsEnabled);
  sendMms_->setEnabled(v.mmsEnabled);
  cancel_->setVisible(v.cancelShown);
  Show(smsStatus_, v.smsStatus);
  Show(smsDetail_, v.smsDetail);
  Show(mmsStatus_, v.mmsStatus);
  Show(mmsDetail_, v.mmsDetail);
  // Back on, Next off, Finish as the session allows; with no Host() nothing is set.
  if (wizardActive_ && Host()) Host()->SetWizardButtons(true, false, v.finishEnabled);
}

// Typing answers at once for both buttons; the next refresh applies the full rules.
void TestMessagePage::PhoneEdited() {
  bool valid = pages::IsTestPhoneNumber(phone_->text().toStdString());
  sendSms_->setEnabled(valid);
  sendMms_->setEnabled(valid);
}

void TestMessagePage::SendSms() {
  std::string phone = phone_->text().toStdString();
  if (!pages::IsTestPhoneNumber(phone)) return;
  pages::ServiceControl services = services_;
  // The service is brought up before the request file is written; SubmitSms shows its own error
  // box on failure, and the Tick then shows the waiting status.
  RunLong([services] { pages::EnsureServiceRunning(pages::TestKind::Sms, services); });
  // The milliseconds since boot at the moment of sending give the test number and file name.
  session_.SubmitSms(phone, pages::MsSinceBoot());
  Tick();
}

void TestMessagePage::SendMms() {
  std::string phone = phone_->text().toStdString();
  if (!pages::IsTestPhoneNumber(phone)) return;
  pages::ServiceControl services = services_;
  // For MMS the MMSC's state decides whether to install and start.
  RunLong([services] { pages::EnsureServiceRunning(pages::TestKind::Mms, services); });
  session_.SubmitMms(phone, pages::MsSinceBoot());
  Tick();
}

void TestMessagePage::CancelTests() {
  {
    WaitCursor wait;
    // The file lists and the control are copied into the lambda, so the long operation does not
    // read the session or the page.
    std::vector<std::string> sms = session_.PendingSmsFiles();
    std::vector<std::string> mms = session_.PendingMmsFiles();
    pages::ServiceControl services = services_;
    RunLong(
        [sms, mms, services] {
          if (!sms.empty()) pages::DeleteQueueFiles(sms, services);
          if (!mms.empty()) pages::DeleteQueueFiles(mms, services);
        },
        false);
  }
  // The Tick runs after the block, once the WaitCursor is gone.
  Tick();
}

void TestMessagePage::TestWebInterface() {
  pages::ServiceControl services = services_;
  // The web interface needs the gateway, so the SMS service is brought up before the URL is
  // opened.
  RunLong([services] { pages::EnsureServiceRunning(pages::TestKind::Sms, services); });
  Ui().OpenWithSystem(pages::WebInterfaceUrl(), "./");
}

}  // namespace vyk::ui
