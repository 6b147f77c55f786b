// The MMS details dialog: the header file of a received MMS as read-only text and its
// content objects, each opened with View or a double-click.
#pragma once

#include <QDialog>

#include <string>

#include "store/mms_details.h"

class QListWidget;
class QPlainTextEdit;

namespace vyk::ui {

class MmsDetailsDialog final : public QDialog {
  Q_OBJECT
 public:
  MmsDetailsDialog(const std::string& headerPath, QWidget* parent = nullptr);

  const store::MmsDetails& Details() const { return details_; }
  // The "View" action on the selected object (nothing without a selection).
  void ViewSelected();

 private:
  store::MmsDetails details_;
  QPlainTextEdit* header_;
  QListWidget* objects_;
};

// Runs the dialog modally over `parent`; 1 after OK, 0 after Cancel.
int ShowMmsDetailsDialog(const std::string& headerPath, QWidget* parent);

}  // namespace vyk::ui
