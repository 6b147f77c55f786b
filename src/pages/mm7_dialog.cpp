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
#include "interaction/long_operation.h"
#include "pages/mm7_connect.h"
#include "pages/mm7_settings.h"

namespace vyk::ui {

namespace {

QLineEdit* Edit(QWidget* parent, const char* name, const std::string& text) {
  auto* e = new QLineEdit(QString::fromStdString(text), parent);
  e->setObjectName(name);
  e->setMaxLength(1023);
  return e;
}

QComboBox* List(QWidget* parent, const char* name, const std::vector<std::string>& items, int selected) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  for (const std::string& item : items) c->addItem(QString::fromStdString(item));
  c->setCurrentIndex(selected);
  return c;
}

}  // namespace

Mm7Dialog::Mm7Dialog(QWidget* parent) : QDialog(parent) {
  setObjectName("DIALOG_MM7");
  setWindowTitle("Configure MM7 Receiver");
  pages::Mm7Settings s = pages::ReadMm7Settings();
  server_ = Edit(this, "server", s.server);
  server_->setMinimumWidth(server_->fontMetrics().averageCharWidth() * 50);
  vaspId_ = Edit(this, "vaspId", s.vaspId);
  vasId_ = Edit(this, "vasId", s.vasId);
  serviceCode_ = Edit(this, "serviceCode", s.serviceCode);
  userName_ = Edit(this, "userName", s.userName);
  password_ = Edit(this, "password", s.password);
  password_->setEchoMode(QLineEdit::Password);
  version_ = List(this, "version", s.versions, s.version);
  schema_ = List(this, "schema", s.releases, s.release);
  variation_ = List(this, "variation", pages::Mm7Variations(), s.variation);
  stripWhiteSpace_ = new QCheckBox("Remove White Space from MM7 XML", this);
  stripWhiteSpace_->setObjectName("stripWhiteSpace");
  stripWhiteSpace_->setChecked(s.stripWhiteSpace);

  auto* form = new QFormLayout();
  form->addRow("Server Address:", server_);
  form->addRow("(optional parameters) VASP ID:", vaspId_);
  form->addRow("VAS ID:", vasId_);
  form->addRow("Service Code:", serviceCode_);
  form->addRow("HTTP Auth Username:", userName_);
  form->addRow("Password:", password_);
  form->addRow("3GPP MMS Version:", version_);
  form->addRow("MM7 Schema:", schema_);
  form->addRow("Non-Standard MM7 Variations:", variation_);
  form->addRow(stripWhiteSpace_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("IDOK");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("IDCANCEL");
  connect(buttons, &QDialogButtonBox::accepted, this, &Mm7Dialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &Mm7Dialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

void Mm7Dialog::accept() {
  auto fail = [this](const std::string& text) {
    ShowOwned(text, Icon::Error);
    server_->setFocus();
  };
  const std::string address = server_->text().toStdString();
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
  c.variation = variation_->currentIndex();
  c.version = version_->currentText().toStdString();
  c.release = schema_->currentText().toStdString();
  c.stripWhiteSpace = stripWhiteSpace_->isChecked();
  if (!pages::WriteMm7Settings(c)) return fail("The MM7 settings could not be saved: " +
                config::WriteProblemOr("the route file is not writable."));
  QDialog::accept();
}

}  // namespace vyk::ui
