/*
 * Helpers that create labels and buttons together with their object names, and that set accessible
 * names on combo boxes and object names on form labels.
 */
#include "interaction/named_widgets_qt.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vyk::ui {

QLabel* Label(QWidget* parent, const QString& text, const char* name) {
  return Named(new QLabel(text, parent), name);
}

QPushButton* Button(QWidget* parent, const QString& text, const char* name) {
  return Named(new QPushButton(text, parent), name);
}

QPushButton* PageButton(QWidget* parent, const QString& text, const char* name) {
  QPushButton* b = Button(parent, text, name);
  // Without this, the button becomes the default one while it has focus and takes Enter.
  b->setAutoDefault(false);
  return b;
}

void SpokenCombo(QComboBox* combo, const QString& name, const QString& typedName) {
  combo->setAccessibleName(name);
  combo->view()->setAccessibleName(name + " choices");
  // Only an editable combo box has a line edit; without typedName it is named name + " text".
  if (QLineEdit* edit = combo->lineEdit())
    edit->setAccessibleName(typedName.isEmpty() ? name + " text" : typedName);
}

void NameFormLabels(QFormLayout* form,
                    std::initializer_list<std::pair<QWidget*, const char*>> labels) {
  for (const auto& [field, name] : labels)
    if (QWidget* label = form->labelForField(field))
      label->setObjectName(QString::fromLatin1(name));
}

}  // namespace vyk::ui
