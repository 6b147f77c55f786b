/*
 * Edits one 2-way command entry in a modal dialog. The constructor splits the given entry into
 * prefix, command and response flag through ParseCommandEntry. accept rebuilds the entry through
 * CheckCommand. Only a passing check closes the dialog, so Entry holds checked text after OK; a
 * failing check keeps the dialog open with the user's input.
 */
#include "pages/command_editor_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "interaction/interaction.h"
#include "interaction/named_widgets_qt.h"
#include "pages/commands.h"

namespace vyk::ui {

CommandEditor::CommandEditor(const std::string& entry, QWidget* parent)
    : QDialog(parent), entry_(entry) {
  setObjectName("commandEditorDialog");
  setWindowTitle("2-Way SMS Command");
  prefix_ = Named(new QLineEdit(this), "prefixEdit");
  // Room for the whole entry: prefix, two TABs, the command and "Yes"/"No".
  prefix_->setMaxLength(static_cast<int>(pages::kCommandPrefixCompare));
  command_ = Named(new QLineEdit(this), "commandEdit");
  // 1023 - 99 - 5 = 919 characters, where 5 is the two TABs plus "Yes", so a full prefix and a
  // full command still fit the entry limit.
  command_->setMaxLength(
      static_cast<int>(pages::kCommandEntryLimit - pages::kCommandPrefixCompare - 5));
  response_ = Named(new QCheckBox("Command &returns response text", this), "returnsResponseCheck");
  QLabel* help =
      Label(this,
            "Replacement strings in the command:\n"
            "@@SENDER@@ - the phone number of the sender of the inbound SMS message\n"
            "@@SMS@@ - the text of the SMS message without the command prefix\n"
            "@@FULLSMS@@ - the complete text of the SMS message, including the command prefix",
            "replacementHelpLabel");
  QPushButton* ok = Button(this, "&OK", "okButton");
  ok->setDefault(true);
  QPushButton* cancel = PageButton(this, "&Cancel", "cancelButton");
  connect(ok, &QPushButton::clicked, this, &CommandEditor::accept);
  connect(cancel, &QPushButton::clicked, this, &CommandEditor::reject);

  auto* form = new QFormLayout();
  form->addRow("&SMS Command Prefix:", prefix_);
  form->addRow("Command &to Execute:", command_);
  form->addRow(response_);
  NameFormLabels(form, {{prefix_, "prefixLabel"}, {command_, "commandLabel"}});
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(help);
  layout->addLayout(buttons);
  command_->setMinimumWidth(command_->fontMetrics().averageCharWidth() * 60);

  // An empty entry (a new command) parses to empty fields and an unchecked box.
  pages::CommandFields f = pages::ParseCommandEntry(entry);
  prefix_->setText(QString::fromStdString(f.prefix));
  command_->setText(QString::fromStdString(f.command));
  response_->setChecked(f.response);
}

void CommandEditor::accept() {
  pages::CommandFields f;
  f.prefix = prefix_->text().toStdString();
  f.command = command_->text().toStdString();
  f.response = response_->isChecked();
  pages::CommandCheck check = pages::CheckCommand(f);
  if (!check.ok) {
    // Returning here leaves the dialog open with the typed text intact, so the user can correct it
    // and press OK again.
    ShowOwned(check.message, Icon::Error);
    command_->setFocus();
    return;
  }
  // The stored entry can differ from the fields: TABs and line breaks become spaces, and an empty
  // prefix becomes "*".
  entry_ = check.entry;
  QDialog::accept();
}

}  // namespace vyk::ui
