/*
 * Lets the user pick a GSM modem and PIN, test it and keep it, either in the Add Modem dialog or
 * on the setup wizard's Select Modem page. Both build a ModemPicker, whose editable list is
 * refilled from ListTapiModems when the window is activated. Both hand its name and PIN to
 * TestModemWithTranscript, which runs the test as a long operation behind a ModemTestDialog
 * showing each command and answer. On a pass, the dialog stores the selection text and accepts,
 * while the wizard page writes the modem to the configuration before letting Next go on.
 */
#include "pages/add_modem_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWizard>

#include "companion/link_bindings.h"
#include "config/safe_files.h"
#include "interaction/interaction.h"
#include "interaction/interaction_qt.h"
#include "interaction/long_operation_qt.h"
#include "interaction/named_widgets_qt.h"
#include "interaction/secret_field_widget.h"
#include "modem/discovery.h"
#include "modem/modem_open.h"
#include "pages/modem_actions.h"
#include "pages/modem_settings.h"

namespace vyk::ui {

namespace {

// The longest PIN the picker's field accepts, in the dialog and in the wizard respectively.
constexpr int kDialogPinLength = 19;
constexpr int kWizardPinLength = 49;

}  // namespace

// ---------------------------------------------------------------------------------------
// The modem test dialog.

ModemTestDialog::ModemTestDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("modemTestDialog");
  setWindowTitle("Test in Progress");
  // With no close button, Escape swallowed in keyPressEvent and closeEvent ignored, the dialog is
  // left only through Cancel or when its creator hides it.
  setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint & ~Qt::WindowContextHelpButtonHint);
  QLabel* text = Label(this, "Modem test in progress.\n\nPlease be patient...", "progressLabel");
  text->setAlignment(Qt::AlignCenter);
  transcript_ = Named(new QPlainTextEdit(this), "transcriptView");
  transcript_->setReadOnly(true);
  Spoken(transcript_, "Dialogue with the modem",
         "Each command sent to the modem and its answer, as they happen");
  transcript_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The TypeWriter hint asks for a fixed-width face, so sent and received lines keep their
  // columns.
  QFont mono("Monospace");
  mono.setStyleHint(QFont::TypeWriter);
  transcript_->setFont(mono);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  QLabel* transcriptLabel = Label(this, "&Dialogue with the modem:", "transcriptLabel");
  transcriptLabel->setBuddy(transcript_);
  layout->addWidget(transcriptLabel);
  layout->addWidget(transcript_);
  // Escape does not close the dialog: Cancel has a letter of its own.
  cancel_ = Button(this, "&Cancel", "cancelButton");
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
  resize(520, 380);
  cancel_->setFocus();  // the one thing to do while the test runs
}

void ModemTestDialog::AddDialogue(int kind, const std::string& text) {
  // One piece of dialogue may split into several lines. Each gets "> " when sent, "< " when
  // received, and four spaces when it is a note.
  for (const pages::TranscriptLine& line :
       pages::TranscriptLines(static_cast<modem::TranscriptKind>(kind), text)) {
    QString shown = QString::fromStdString(line.text);
    switch (line.kind) {
      case pages::TranscriptLine::Sent: shown = "> " + shown; break;
      case pages::TranscriptLine::Received: shown = "< " + shown; break;
      case pages::TranscriptLine::Note: shown = "    " + shown; break;
    }
    transcript_->appendPlainText(shown);
  }
}

QString ModemTestDialog::Transcript() const { return transcript_->toPlainText(); }

void ModemTestDialog::keyPressEvent(QKeyEvent* event) {
  // QDialog would reject on Escape; returning here keeps the dialog open.
  if (event->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(event);
}

void ModemTestDialog::closeEvent(QCloseEvent* event) { event->ignore(); }

bool TestModemWithTranscript(QWidget* parent, const std::string& name, const std::string& pin,
                             QString* transcript) {
  if (!pages::CheckModemPin(pin)) return false;  // no PIN: the modem never sees it
  modem::CancelToken cancel;
  ModemTestDialog* dialog = nullptr;
  modem::TestOutcome outcome = modem::TestOutcome::Failed;
  RunLong([&] {
    // Made once the operation runs, so that its Cancel button takes input while the windows
    // behind it wait.
    OnGuiThread([&] {
      dialog = new ModemTestDialog(parent);
      // Cancel only asks the test to stop through the token, and disables itself so that one press
      // is all it takes.
      QObject::connect(dialog->CancelButton(), &QPushButton::clicked, dialog, [dialog, &cancel] {
        cancel.Cancel();
        dialog->CancelButton()->setEnabled(false);
      });
      dialog->show();
      dialog->raise();
      dialog->activateWindow();
      dialog->CancelButton()->setFocus(Qt::ActiveWindowFocusReason);
    });
    // The callback below copies dialog as it is now, so OnGuiThread must have made the dialog
    // before this line runs.
    outcome = pages::TestModemForPage(
        name, pin,
        [dialog](modem::TranscriptKind kind, std::string_view text) {
          // text is only a view, so it is copied into the queued call, which runs AddDialogue
          // later on the dialog's thread.
          std::string copy(text);
          QMetaObject::invokeMethod(
              dialog, [dialog, kind, copy] { dialog->AddDialogue(static_cast<int>(kind), copy); },
              Qt::QueuedConnection);
        },
        &cancel);
  });
  // The queued AddDialogue calls get their turn here, before Transcript is read and the dialog is
  // deleted; without this step they would be lost.
  QCoreApplication::processEvents();  // the last pieces of the dialogue
  if (transcript) *transcript = dialog->Transcript();
  dialog->hide();
  delete dialog;
  // A port that ModemManager holds: offer the rule that makes it leave the modem alone.
  if (outcome == modem::TestOutcome::Failed)
    pages::OfferModemManagerRule(name, [](const std::function<void()>& fn) { RunLong(fn); });
  // Only Passed counts; any other outcome returns false.
  return outcome == modem::TestOutcome::Passed;
}

// ---------------------------------------------------------------------------------------
// The modem list.

ModemPicker::ModemPicker(bool wizard, QWidget* parent) : QWidget(parent) {
  list_ = Named(new QComboBox(this), "modemCombo");
  list_->setEditable(true);
  // Typed text, such as a device path, stays as edit text and is never added to the list.
  list_->setInsertPolicy(QComboBox::NoInsert);
  list_->setMinimumContentsLength(40);
  list_->setToolTip("A listed modem, or a serial device path such as /dev/ttyS0");
  SpokenCombo(list_, "Available modems", "Modem name or device path");
  pin_ = Named(new QLineEdit(this), "modemPinEdit");
  pin_->setMaxLength(wizard ? kWizardPinLength : kDialogPinLength);
  pin_->setMaximumWidth(120);
  Spoken(pin_, "PIN of the chosen modem");
  pin_->setToolTip(
      "The SIM card's PIN (4 to 8 digits), when the SIM asks for one; the modem test enters it");
  // The wizard has its own Next and Cancel in place of the dialog's two buttons.
  if (!wizard) {
    // test_ and cancel_ exist only in the dialog form; the layout and tab order below check them
    // before use.
    test_ = Button(this, "&Test and Select Modem", "testModemButton");
    cancel_ = PageButton(this, "Cancel", "cancelAddModemButton");
  }
  notListed_ = PageButton(this, "&My Modem is Not Listed", "notListedButton");

  QLabel* listLabel = Label(this, "&Select Available Modem:", "modemComboLabel");
  listLabel->setBuddy(list_);
  QLabel* pinLabel = Label(this, "Modem &PIN:", "modemPinLabel");
  pinLabel->setBuddy(pin_);
  auto* grid = new QGridLayout();
  grid->addWidget(listLabel, 0, 0);
  grid->addWidget(list_, 0, 1, 1, 2);
  grid->addWidget(pinLabel, 1, 0);
  auto* pinRow = new QHBoxLayout();
  pinRow->addWidget(pin_);
  pinRow->addWidget(Label(this, "(if required)", "modemPinHintLabel"));
  QCheckBox* showPin = SecretToggle(pin_, "showModemPinCheck", "Show the PIN of the chosen modem");
  pinRow->addWidget(showPin);
  pinRow->addStretch();
  grid->addLayout(pinRow, 1, 1, 1, 2);
  grid->setColumnStretch(2, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addWidget(notListed_);
  buttons->addStretch();
  if (test_) buttons->addWidget(test_);
  if (cancel_) buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(grid);
  layout->addSpacing(8);
  layout->addLayout(buttons);
  setTabOrder(list_, pin_);
  setTabOrder(pin_, showPin);
  setTabOrder(showPin, notListed_);
  if (test_) {
    setTabOrder(notListed_, test_);
    setTabOrder(test_, cancel_);
  }

  connect(notListed_, &QPushButton::clicked, this, [] { ShowModemNotListed(); });
  // Every change of the combo's text is passed on as ChoiceChanged, which the wizard page uses to
  // show or hide its note.
  connect(list_, &QComboBox::currentTextChanged, this, &ModemPicker::ChoiceChanged);
}

bool ModemPicker::NothingToTest() const { return Name().empty(); }

void ModemPicker::Fill(const QString& name) {
  list_->clear();
  for (const std::string& modem : modem::ListTapiModems())
    list_->addItem(QString::fromStdString(modem));
  // MatchFixedString compares the whole text ignoring case, so a saved "Modem A" selects a listed
  // "modem a".
  int at = name.isEmpty() ? -1 : list_->findText(name, Qt::MatchFixedString);
  if (at >= 0) {
    list_->setCurrentIndex(at);
  } else if (!name.isEmpty() && modem::IsDevicePathName(name.toStdString())) {
    list_->setCurrentIndex(-1);
    list_->setEditText(name);
  } else {
    list_->setCurrentIndex(list_->count() > 0 ? 0 : -1);
  }
  // Emitted after every refill, even when the text did not change, so listeners always see the
  // final state.
  emit ChoiceChanged();
}

// Refilling with the current text keeps the choice across a refresh, under the same rules as Fill.
void ModemPicker::Refresh() { Fill(list_->currentText().trimmed()); }

std::string ModemPicker::Name() const {
  QString name = list_->currentText().trimmed();
  // With nothing typed, the first listed modem is used, so Name is empty only when both the text
  // and the list are empty.
  if (name.isEmpty() && list_->count() > 0) name = list_->itemText(0);
  return name.toStdString();
}

// The PIN is taken as typed, without trimming.
std::string ModemPicker::Pin() const { return pin_->text().toStdString(); }

void ShowModemNotListed() {
  Message m;
  m.text =
      "To use a modem with this application, it must appear as a serial device under "
      "/dev/serial/by-id/.\r\n\r\nPlug the modem in, make sure its driver is loaded and that no "
      "other program (ModemManager, for example) holds it.\r\n\r\nAfter that, return to the VykSMS "
      "Setup.";
  m.owned = true;
  Ui().Show(m);
}

// ---------------------------------------------------------------------------------------
// The Add Modem dialog.

AddModemDialog::AddModemDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("addModemDialog");
  setWindowTitle("Add Modem");
  picker_ = Named(new ModemPicker(false, this), "modemPicker");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(picker_);
  // Enter runs the test.
  picker_->TestButton()->setDefault(true);
  connect(picker_->TestButton(), &QPushButton::clicked, this, &AddModemDialog::TestAndSelect);
  connect(picker_->CancelButton(), &QPushButton::clicked, this, &QDialog::reject);
  selection_.clear();
  // The modem already saved is preselected when it is still listed or is a device path.
  picker_->Fill(QString::fromStdString(pages::ReadModemName()));
}

bool AddModemDialog::event(QEvent* e) {
  // Activated again: the user may have plugged a modem in meanwhile.
  if (e->type() == QEvent::WindowActivate && isVisible()) picker_->Refresh();
  return QDialog::event(e);
}

void AddModemDialog::TestAndSelect() {
  std::string name = picker_->Name();
  if (name.empty()) return;
  std::string pin = picker_->Pin();
  std::intptr_t allocation = 0;
  // Without a link to the service, the modem is tested with no allocation. With a link, the
  // service must hand the modem over first, and a zero allocation means it refused.
  const companion::WapLink* link = companion::BindWapLink();
  if (link) {
    // The service may take a while to let the modem go: the window keeps painting.
    RunLong([&] {
      int extra = 0;
      allocation = link->ModemAllocate(name.c_str(), 60, &extra);
    });
    if (allocation == 0) {
      ShowOwned("Modem is in use by the VykSMS service.\r\n\r\nPlease try again later.",
                Icon::Error);
      return;
    }
  }
  bool passed = TestModemWithTranscript(this, name, pin, &transcript_);
  // The allocation is released whether or not the test passed.
  if (allocation != 0) link->ModemRelease(allocation);
  // A failed test leaves the dialog open for another choice.
  if (!passed) return;
  selection_ = pages::ModemSelectionText(name, pin);
  accept();
}

// ---------------------------------------------------------------------------------------
// The wizard's Select Modem page.

AddModemWizardPage::AddModemWizardPage() {
  setObjectName("selectModemStep");
  QLabel* intro =
      Label(this,
            "VykSMS Lite requires a GSM modem to send and/or receive SMS or MMS messages.\n\n"
            "Please select your GSM modem below, or Press Cancel to exit.",
            "introLabel");
  intro->setWordWrap(true);
  picker_ = Named(new ModemPicker(true, this), "modemPicker");
  noModemNote_ = Label(
      this,
      "No modem is listed, so Next has nothing to test and stays on this page. Plug the modem in "
      "(it is listed as soon as the system sees it, when this window is next activated) or type "
      "its device path, such as /dev/ttyUSB0; \"My Modem is Not Listed\" tells more.",
      "noModemNoteLabel");
  noModemNote_->setWordWrap(true);
  // Stays hidden until ChoiceChanged reports nothing to test.
  noModemNote_->hide();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(intro);
  layout->addSpacing(12);
  layout->addWidget(picker_);
  layout->addSpacing(12);
  layout->addWidget(noModemNote_);
  layout->addStretch();
  connect(picker_, &ModemPicker::ChoiceChanged, this,
          [this] { noModemNote_->setVisible(picker_->NothingToTest()); });
}

void AddModemWizardPage::initializePage() {
  picker_->Fill(QString::fromStdString(pages::ReadModemName()));
  // initializePage runs each time the page is entered, so filtering_ keeps the filter from being
  // installed on the wizard more than once.
  if (!filtering_ && wizard()) {
    filtering_ = true;
    wizard()->installEventFilter(this);
  }
}

bool AddModemWizardPage::eventFilter(QObject* watched, QEvent* e) {
  // The list is refreshed only while this page is current, and the event is always passed on.
  if (e->type() == QEvent::WindowActivate && wizard() && wizard()->currentPage() == this)
    picker_->Refresh();
  return QWizardPage::eventFilter(watched, e);
}

bool AddModemWizardPage::validatePage() {
  std::string name = picker_->Name();
  // Returning false keeps the wizard on this page; an empty name is the case the note explains.
  if (name.empty()) return false;
  std::string pin = picker_->Pin();
  if (!TestModemWithTranscript(this, name, pin, &transcript_)) return false;
  // The modem is written only after a passing test, and a failed write also keeps the wizard here.
  if (!pages::WriteSelectedModem(name, pin)) {
    ShowError("The modem could not be saved: " +
              config::WriteProblemOr("the configuration file is not writable."));
    return false;
  }
  return true;
}

}  // namespace vyk::ui
