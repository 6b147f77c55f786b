/*
 * Builds the modal user editor, a form of edits, check boxes and a combo box that is filled from
 * pages::LoadUserEditor and read back into pages::CommitUserEditor on OK. The constructor creates
 * and names every widget, lays them out, sets the tab order and loads the fields. It then connects
 * the three check boxes to UpdateEnabling so the dependent controls follow them. accept() closes
 * the dialog only when the commit succeeds; otherwise it shows the message and stays open, and the
 * caller reads Record() after exec returns Accepted.
 */
#include "pages/user_editor_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "interaction/interaction.h"
#include "interaction/named_widgets_qt.h"

namespace vyk::ui {

namespace {

// A limit of zero or less leaves Qt's default maximum length; the addresses edit passes 0 because
// its text goes to the routing key, not to a fixed record field.
QLineEdit* Edit(QWidget* parent, const char* name, int limit) {
  auto* e = Named(new QLineEdit(parent), name);
  if (limit > 0) e->setMaxLength(limit);
  return e;
}

}  // namespace

// record_ starts as a copy of the record as opened. CommitUserEditor compares its name with the
// edited name and replaces it only on success, so Record() differs from the input only after a
// successful OK.
UserEditor::UserEditor(const UserRecord& record, std::uint32_t handle, QWidget* parent)
    : QDialog(parent), record_(record), handle_(handle) {
  setObjectName("userEditorDialog");
  setWindowTitle("Edit User");

  name_ = Edit(this, "userNameEdit", pages::kUserNameLimit);
  password_ = Edit(this, "passwordEdit", pages::kPasswordLimit);
  password_->setEchoMode(QLineEdit::Password);
  fullName_ = Edit(this, "fullNameEdit", pages::kFullNameLimit);
  web_ = Named(new QCheckBox("Enable &Web Login for this user", this), "webLoginCheck");
  webMenuLabel_ = Label(this, "Web &Menu Options:", "webMenuLabel");
  webMenu_ = Named(new QComboBox(this), "webMenuCombo");
  SpokenCombo(webMenu_, "Web menu options");
  smpp_ = Named(new QCheckBox("Enable &SMPP Login for this user", this), "smppLoginCheck");
  route_ =
      Named(new QCheckBox("&Route received messages to user via SMPP", this), "smppRouteCheck");
  addressesLabel_ = Label(this, "Recipient &address(es) to route to this user:", "addressesLabel");
  addresses_ = Edit(this, "addressesEdit", 0);
  // The label and the edit sit on separate rows, so the form does not pair them; the buddy keeps
  // the &a mnemonic moving focus to the edit.
  addressesLabel_->setBuddy(addresses_);
  Spoken(addresses_, "Recipient addresses routed to this user",
         "Received messages to these addresses go to this user over SMPP");
  mm7_ = Named(new QCheckBox("&Enable MM7/EAIF Login for this user", this), "mm7LoginCheck");
  allowed_ = Edit(this, "allowedAddressesEdit", pages::kAllowedAddressesLimit);

  auto* form = new QFormLayout();
  form->addRow("&User Name:", name_);
  form->addRow("&Password:", password_);
  form->addRow("&Full Name:", fullName_);
  form->addRow(web_);
  // Without the buddy, the &M mnemonic in the label text would not move focus to the combo box.
  webMenuLabel_->setBuddy(webMenu_);
  form->addRow(webMenuLabel_, webMenu_);
  form->addRow(smpp_);
  form->addRow(route_);
  form->addRow(addressesLabel_);
  form->addRow(addresses_);
  form->addRow(mm7_);
  form->addRow("Restrict to &IP Address(es):", allowed_);
  // The four text rows above were added with label strings, so QFormLayout created those labels
  // itself; this gives them object names as well.
  NameFormLabels(form, {{name_, "userNameLabel"},
                        {password_, "passwordLabel"},
                        {fullName_, "fullNameLabel"},
                        {allowed_, "allowedAddressesLabel"}});
  auto* buttons = Named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this),
                        "dialogButtons");
  // QDialogButtonBox creates the standard buttons itself, so they are named here.
  buttons->button(QDialogButtonBox::Ok)->setObjectName("okButton");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("cancelButton");
  // accepted goes to the overridden accept, so validation and writing run before the dialog can
  // close.
  connect(buttons, &QDialogButtonBox::accepted, this, &UserEditor::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &UserEditor::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  setTabOrder(name_, password_);
  setTabOrder(password_, fullName_);
  setTabOrder(fullName_, web_);
  setTabOrder(web_, webMenu_);
  setTabOrder(webMenu_, smpp_);
  setTabOrder(smpp_, route_);
  setTabOrder(route_, addresses_);
  setTabOrder(addresses_, mm7_);
  setTabOrder(mm7_, allowed_);

  // Loading happens after the widgets exist and before the toggled connections, so the setChecked
  // calls below do not run UpdateEnabling once per box.
  pages::UserEditorFields f = pages::LoadUserEditor(record);
  name_->setText(QString::fromStdString(f.name));
  password_->setText(QString::fromStdString(f.password));
  fullName_->setText(QString::fromStdString(f.fullName));
  web_->setChecked(f.webLogin);
  smpp_->setChecked(f.smppLogin);
  mm7_->setChecked(f.mm7Login);
  route_->setChecked(f.route);
  addresses_->setText(QString::fromStdString(f.routeAddresses));
  allowed_->setText(QString::fromStdString(f.allowedAddresses));
  // The items must exist before setCurrentIndex. For example, WebMenuOption 0xB1 gives index 1
  // ("Text SMS Only"), and 0xB3 gives -1, which leaves no entry selected.
  for (const char* option : pages::kWebMenuOptions) webMenu_->addItem(option);
  webMenu_->setCurrentIndex(f.webMenuIndex);
  // Called once by hand because the toggled signals are not connected yet.
  UpdateEnabling();

  connect(web_, &QCheckBox::toggled, this, &UserEditor::UpdateEnabling);
  connect(smpp_, &QCheckBox::toggled, this, &UserEditor::UpdateEnabling);
  connect(route_, &QCheckBox::toggled, this, &UserEditor::UpdateEnabling);
}

// The web menu follows web login, the route box follows SMPP login, and the addresses need both
// SMPP and route. For example, SMPP on with route off enables the route box but disables the
// addresses. Disabled widgets keep their values, and accept still reads them.
void UserEditor::UpdateEnabling() {
  webMenuLabel_->setEnabled(web_->isChecked());
  webMenu_->setEnabled(web_->isChecked());
  bool smpp = smpp_->isChecked();
  route_->setEnabled(smpp);
  addressesLabel_->setEnabled(smpp && route_->isChecked());
  addresses_->setEnabled(smpp && route_->isChecked());
}

// Reads every widget, enabled or not. CommitUserEditor writes routeAddresses only when SMPP login
// and route are both set, so text left in a disabled addresses edit is not stored.
void UserEditor::accept() {
  pages::UserEditorFields f;
  f.name = name_->text().toStdString();
  f.password = password_->text().toStdString();
  f.fullName = fullName_->text().toStdString();
  f.webLogin = web_->isChecked();
  f.webMenuIndex = webMenu_->currentIndex();
  f.smppLogin = smpp_->isChecked();
  f.route = route_->isChecked();
  f.routeAddresses = addresses_->text().toStdString();
  f.mm7Login = mm7_->isChecked();
  f.allowedAddresses = allowed_->text().toStdString();
  // handle_ lets the commit look up other records with the same name in the page's open user file.
  pages::UserEditorOutcome outcome = pages::CommitUserEditor(f, handle_, record_);
  if (!outcome.ok) {
    ShowOwned(outcome.message, Icon::Error);
    // The dialog stays open with focus on the name field, since the name checks come first in the
    // commit.
    name_->setFocus();
    return;
  }
  // Reached only after a successful commit, so exec returns Accepted only when record_ holds the
  // edited record.
  QDialog::accept();
}

}  // namespace vyk::ui
