// Fields that hold a secret (a PIN, a password): masked as they are typed, with a "Show"
// check box beside them for the user who needs to read back what was typed.
#pragma once

#include <QString>

class QCheckBox;
class QLineEdit;

namespace vyk::ui {

// Masks `field` and makes the check box (text with its mnemonic, object name, accessible
// name) that shows its text while checked. The check box is no setting: it marks nothing
// changed. The caller places it beside the field.
QCheckBox* SecretToggle(QLineEdit* field, const QString& text, const char* name,
                        const QString& accessibleName);

}  // namespace vyk::ui
