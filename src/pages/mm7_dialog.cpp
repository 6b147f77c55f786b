/*
 * Builds the MM7 receiver dialog from the stored route settings and saves it on OK. accept first
 * refuses an empty server address. It then runs the connection test as a long operation and
 * gathers every field into Mm7Choices for WriteMm7Settings. QDialog::accept is called only after
 * the test passed and the write succeeded. Any failure shows a box, returns focus to the server
 * field and leaves the dialog open with the user's entries.
 */
#include "pages/mm7_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/safe_files.h"
#include "interaction/interaction.h"
#include "interaction/long_operation_qt.h"
#include "interaction/named_widgets_qt.h"
#include "pages/mm7_connect.h"
#include "pages/mm7_settings.h"

namespace vyk::ui {

namespace {

// The longest text an edit takes.
constexpr int kFieldLength = 1023;

// Every edit is limited to kFieldLength (1023) characters.
QLineEdit* Edit(QWidget* parent, const char* name, const std::string& text) {
  auto* e = Named(new QLineEdit(QString::fromStdString(text), parent), name);
  e->setMaxLength(kFieldLength);
  return e;
}

// selected is used as given. The callers' indexes are valid because ReadMm7Settings appends any
// stored value that is not in a list.
QComboBox* List(QWidget* parent, const char* name, const char* spoken,
                const std::vector<std::string>& items, int selected) {
  auto* c = Named(new QComboBox(parent), name);
  SpokenCombo(c, spoken);
  for (const std::string& item : items) c->addItem(QString::fromStdString(item));
  c->setCurrentIndex(selected);
  return c;
}

}  // namespace

Mm7Dialog::Mm7Dialog(QWidget* parent) : QDialog(parent) {
  setObjectName("mm7Dialog");
  setWindowTitle("Configure MM7 Receiver");
  pages::Mm7Settings s = pages::ReadMm7Settings();
  server_ = Edit(this, "serverAddressEdit", s.server);
  // The server field is at least as wide as 50 average characters of its font.
  server_->setMinimumWidth(server_->fontMetrics().averageCharWidth() * 50);
  vaspId_ = Edit(this, "vaspIdEdit", s.vaspId);
  vasId_ = Edit(this, "vasIdEdit", s.vasId);
  serviceCode_ = Edit(this, "serviceCodeEdit", s.serviceCode);
  userName_ = Edit(this, "userNameEdit", s.userName);
  password_ = Edit(this, "passwordEdit", s.password);
  password_->setEchoMode(QLineEdit::Password);
  // The versions list may end with a stored version that is not in the standard list. s.version
  // points at that entry.
  version_ = List(this, "versionCombo", "3GPP MMS version", s.versions, s.version);
  // A stored schema outside the list appears as the extra "(Custom)" entry.
  schema_ = List(this, "schemaCombo", "MM7 schema", s.releases, s.release);
  // The variation index equals the Mm7Variation value, because Mm7Variations lists the names in
  // the enum's order.
  variation_ = List(this, "variationCombo", "Non-standard MM7 variations", pages::Mm7Variations(),
                    s.variation);
  stripWhiteSpace_ =
      Named(new QCheckBox("&Remove White Space from MM7 XML", this), "stripWhiteSpaceCheck");
  stripWhiteSpace_->setChecked(s.stripWhiteSpace);

  auto* form = new QFormLayout();
  form->addRow("&Server Address:", server_);
  form->addRow("(optional parameters) &VASP ID:", vaspId_);
  form->addRow("VAS &ID:", vasId_);
  form->addRow("Service &Code:", serviceCode_);
  form->addRow("&HTTP Auth Username:", userName_);
  form->addRow("&Password:", password_);
  form->addRow("3GPP MMS V&ersion:", version_);
  form->addRow("MM7 Sche&ma:", schema_);
  form->addRow("&Non-Standard MM7 Variations:", variation_);
  form->addRow(stripWhiteSpace_);
  NameFormLabels(form, {{server_, "serverAddressLabel"},
                        {vaspId_, "vaspIdLabel"},
                        {vasId_, "vasIdLabel"},
                        {serviceCode_, "serviceCodeLabel"},
                        {userName_, "userNameLabel"},
                        {password_, "passwordLabel"},
                        {version_, "versionLabel"},
                        {schema_, "schemaLabel"},
                        {variation_, "variationLabel"}});
  auto* buttons = Named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this),
                        "dialogButtons");
  buttons->button(QDialogButtonBox::Ok)->setObjectName("okButton");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("cancelButton");
  connect(buttons, &QDialogButtonBox::accepted, this, &Mm7Dialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &Mm7Dialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

void Mm7Dialog::accept() {
  // fail returns nothing, so `return fail(...)` both shows the error and ends accept with the
  // dialog still open.
  auto fail = [this](const std::string& text) {
    ShowOwned(text, Icon::Error);
    server_->setFocus();
  };
  const std::string address = server_->text().toStdString();
  // An empty address is refused here, before any long operation starts.
  if (address.empty()) return fail(pages::kDefineServerUrl);
  std::string problem;
  // A silent server holds the test for the connect time-out; the window keeps painting.
  RunLong([&] { problem = pages::TestMm7Server(address); });
  if (!problem.empty()) return fail(problem);

  pages::Mm7Choices c;
  c.server = address;
  c.vaspId = vaspId_->text().toStdString();
  c.vasId = vasId_->text().toStdString();
  c.serviceCode = serviceCode_->text().toStdString();
  c.userName = userName_->text().toStdString();
  c.password = password_->text().toStdString();
  // Stored as the combo's index, which matches the Mm7Variation values.
  c.variation = variation_->currentIndex();
  // Version and schema are passed as text. A stored version outside the list is saved back
  // unchanged. "(Custom)" tells WriteMm7Settings to leave the stored schema as it is.
  c.version = version_->currentText().toStdString();
  c.release = schema_->currentText().toStdString();
  c.stripWhiteSpace = stripWhiteSpace_->isChecked();
  if (!pages::WriteMm7Settings(c))
    return fail("The MM7 settings could not be saved: " +
                config::WriteProblemOr("the route file is not writable."));
  // The dialog closes only once both the test and the write have succeeded.
  QDialog::accept();
}

}  // namespace vyk::ui
