// Fields that hold a secret (a PIN, a password): masked as they are typed, with a "Show"
// check box beside them for the user who needs to read back what was typed.
#pragma once

#include <QString>

class QCheckBox;
class QLineEdit;

namespace vyk::ui {

// Masks `field` and makes the "Show" check box (object name, accessible name) that shows its
// text while checked. The check box is no setting: it marks nothing changed. It belongs to
// its field as the clear button of an edit does: the caller places it right after the
// field, in the layout and in the Tab order, and it takes no letter of its own (a page full
// of labelled fields has none to spare; the field's label leads to it, then Tab). The
// field is recorded in the property kRevealedFieldProperty.
QCheckBox* SecretToggle(QLineEdit* field, const char* name, const QString& accessibleName);

inline constexpr const char* kRevealedFieldProperty = "revealedField";

}  // namespace vyk::ui
