// The operator chooser of the Modem page's "Lookup Operator Settings": a country (the
// system locale's first), its mobile operators with a search field (operators with an MMS
// access point first), then the chosen operator's access points (MMS ones first).
#pragma once

#include <QDialog>

#include "pages/operator_presets.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vyk::ui {

class OperatorChooser : public QDialog {
  Q_OBJECT
 public:
  OperatorChooser(const pages::OperatorPresets& presets, QWidget* parent = nullptr);
  // Selects a country by its code ("gb"); false when the database has none of that code.
  bool SelectCountry(const QString& code);
  // The access point chosen when the dialog was accepted (null otherwise).
  const pages::OperatorApn* Chosen() const;

 private:
  void FillOperators();
  void FillApns();
  void ShowDetails();

  const pages::OperatorPresets& presets_;
  QComboBox* country_;
  QLineEdit* search_;
  QListWidget* operators_;
  QListWidget* apns_;
  QLabel* details_;
  QPushButton* ok_;
  std::vector<const pages::OperatorProvider*> providers_;  // of the country, in list order
  std::vector<const pages::OperatorApn*> apnList_;         // of the operator, in list order
};

// Shows the chooser over `parent`; true with `chosen` filled when the user picked an access
// point. An unreadable database is reported and counts as no choice.
bool ChooseOperatorSettings(QWidget* parent, pages::MmsLinkFields& chosen);

}  // namespace vyk::ui
