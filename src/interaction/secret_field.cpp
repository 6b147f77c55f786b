/*
 * Masks a line edit and builds a named check box, parented to the field's parent, whose toggled
 * signal switches the field between masked and plain echo.
 */
#include "interaction/secret_field.h"

#include <QCheckBox>
#include <QLineEdit>

#include "interaction/named_widgets.h"

namespace vyk::ui {

QCheckBox* SecretToggle(QLineEdit* field, const QString& text, const char* name,
                        const QString& accessibleName) {
  field->setEchoMode(QLineEdit::Password);
  auto* toggle = Named(new QCheckBox(text, field->parentWidget()), name);
  toggle->setAccessibleName(accessibleName);
  // The field is the connection's context object, so the lambda never runs once the field is
  // destroyed.
  QObject::connect(toggle, &QCheckBox::toggled, field, [field](bool shown) {
    field->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
  });
  return toggle;
}

}  // namespace vyk::ui
