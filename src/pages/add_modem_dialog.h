// Choosing a modem: the modem list with its PIN field (the Add Modem dialog and the wizard's
// Select Modem step share it), the modem test behind a dialog that shows the dialogue with
// the modem as it happens, the Add Modem dialog and the wizard's Select Modem page.
#pragma once

#include <QDialog>
#include <QWizardPage>

#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vyk::ui {

// The wait dialog of the modem test: its caption, a line of explanation and the live
// transcript of commands and answers, with the plain meaning beside each modem error code.
class ModemTestDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ModemTestDialog(QWidget* parent = nullptr);
  // Adds one piece of the dialogue (call on the GUI thread).
  void AddDialogue(int kind, const std::string& text);
  QString Transcript() const;
  // Abandons the test (it ends within about a second, without a message).
  QPushButton* CancelButton() const { return cancel_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;  // Escape does not close it
  void closeEvent(QCloseEvent* event) override;   // nor does the title bar

 private:
  QPlainTextEdit* transcript_;
  QPushButton* cancel_;
};

// Runs the modem test under the wait dialog, on a worker thread, so the windows keep
// painting; the dialog's Cancel abandons it. True when the modem passed; `transcript`
// receives the dialogue as shown.
bool TestModemWithTranscript(QWidget* parent, const std::string& name, const std::string& pin,
                             QString* transcript = nullptr);

// The controls of both forms: the modem list (a listed name or a typed device path such as
// /dev/ttyS0 or /dev/pts/3), the PIN, and the three buttons.
class ModemPicker : public QWidget {
  Q_OBJECT
 public:
  ModemPicker(bool wizard, QWidget* parent = nullptr);
  // Lists the modems again and selects `name` when it is listed (or typed as a device path),
  // else the first entry.
  void Fill(const QString& name);
  // Rebuilds the list keeping the current choice (the window was activated again).
  void Refresh();
  std::string Name() const;  // the chosen name, blanks cut; the first entry when none
  std::string Pin() const;
  // Nothing listed and nothing typed: Next and "Test and Select Modem" have no modem to test.
  bool NothingToTest() const;

 signals:
  // The chosen or typed modem changed (or the list was filled again).
  void ChoiceChanged();

 public:
  // The dialog's "Test and Select Modem" and "Cancel"; none in the wizard.
  QPushButton* TestButton() const { return test_; }
  QPushButton* CancelButton() const { return cancel_; }

 private:
  QComboBox* list_;
  QLineEdit* pin_;
  QPushButton* test_ = nullptr;  // the dialog's only
  QPushButton* notListed_;
  QPushButton* cancel_ = nullptr;  // the dialog's only
};

// "My Modem is Not Listed".
void ShowModemNotListed();

// The Add Modem dialog of the Modem page's Change Modem button.
class AddModemDialog : public QDialog {
  Q_OBJECT
 public:
  explicit AddModemDialog(QWidget* parent = nullptr);
  // The modem selection text after a successful test ("name" or "name\tPIN=pin").
  const std::string& Selection() const { return selection_; }
  ModemPicker* Picker() const { return picker_; }
  QString LastTranscript() const { return transcript_; }

 protected:
  bool event(QEvent* event) override;

 private:
  void TestAndSelect();
  ModemPicker* picker_;
  std::string selection_;
  QString transcript_;
};

// The wizard's first step: Next tests the chosen modem and writes it.
class AddModemWizardPage : public QWizardPage {
  Q_OBJECT
 public:
  AddModemWizardPage();
  void initializePage() override;
  bool validatePage() override;
  ModemPicker* Picker() const { return picker_; }
  QString LastTranscript() const { return transcript_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ModemPicker* picker_;
  QLabel* noModemNote_;  // why Next does nothing, while no modem is listed
  QString transcript_;
  bool filtering_ = false;
};

}  // namespace vyk::ui
