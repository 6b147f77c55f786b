// Controls made in one expression together with their object name. Every widget, page and
// dialog carries a name in lowerCamelCase that says what it is ("apnEdit", "sendMmsCheck",
// "applyButton", "modemPage"), unique within its window; tests and the screenshot program
// find controls by these names, never by position.
#pragma once

#include <QString>

#include <initializer_list>
#include <utility>

class QComboBox;
class QFormLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace vyk::ui {

// Gives `widget` its object name and hands it back.
template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// A label showing `text`.
QLabel* Label(QWidget* parent, const QString& text, const char* name);

// A push button.
QPushButton* Button(QWidget* parent, const QString& text, const char* name);

// A push button that never becomes the default one when it takes the focus, as the buttons
// on pages and the side buttons of dialogs are: Enter stays with the window's default button.
QPushButton* PageButton(QWidget* parent, const QString& text, const char* name);

// What a screen reader says for a control: its name (what it is, unique within its window)
// and, where the name alone leaves it open, a description.
template <typename W>
W* Spoken(W* widget, const QString& name, const QString& description = QString()) {
  widget->setAccessibleName(name);
  if (!description.isEmpty()) widget->setAccessibleDescription(description);
  return widget;
}

// A drop-down list's name, given to its pop-up list too (and to its edit when it takes typed
// text, as `typedName`), so that each part a screen reader reaches says what it belongs to.
void SpokenCombo(QComboBox* combo, const QString& name, const QString& typedName = QString());

// Names the labels a form layout made for its rows, each given by the row's field.
void NameFormLabels(QFormLayout* form,
                    std::initializer_list<std::pair<QWidget*, const char*>> labels);

}  // namespace vyk::ui
