/*
 * Masks a line edit and builds a check box with a fixed "Show" label and no mnemonic, which also
 * records its field on itself as a property.
 */
#include "interaction/secret_field_widget.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QVariant>

#include "interaction/named_widgets_qt.h"

namespace vyk::ui {

QCheckBox* SecretToggle(QLineEdit* field, const char* name, const QString& accessibleName) {
  field->setEchoMode(QLineEdit::Password);
  auto* toggle = Named(new QCheckBox("Show", field->parentWidget()), name);
  toggle->setAccessibleName(accessibleName);
  // Wrapped as QObject* in a QVariant, so code that holds only the check box can read back its
  // field under kRevealedFieldProperty.
  toggle->setProperty(kRevealedFieldProperty, QVariant::fromValue(static_cast<QObject*>(field)));
  QObject::connect(toggle, &QCheckBox::toggled, field, [field](bool shown) {
    field->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
  });
  return toggle;
}

}  // namespace vyk::ui
