// The main sheet: a modal dialog with the settings pages as tabs and OK, Cancel, Apply and
// Help. Pages are created when first shown; apply reaches only the pages created.
#pragma once

#include <QDialog>

#include <vector>

#include "app/page_catalog_qt.h"
#include "sheet/sheet_page.h"

class QDialogButtonBox;
class QPushButton;
class QTabWidget;

namespace vyk::ui {

class MainSheet : public QDialog, public PageHost {
  Q_OBJECT
 public:
  // `manualPath` empty: no Help button.
  MainSheet(std::vector<SheetPageEntry> pages, const QString& manualPath,
            QWidget* parent = nullptr);

  // PageHost
  void PageChanged() override;
  bool HasUnsavedChanges() override;
  bool ApplyNow() override;
  bool InWizard() const override { return false; }
  void SetWizardButtons(bool, bool, bool) override {}
  void ShowPage(QWidget* page) override;

  // The created page with this object name ("serverPage"), or nullptr.
  SheetPage* Page(const QString& name) const;
  QTabWidget* Tabs() const { return tabs_; }

 public slots:
  void accept() override;  // OK
  void reject() override;  // Cancel, Escape and the title bar's close

 private:
  void CreatePage(int index);
  void KeepButtonsLast(QWidget* page);
  void OnCurrentChanged(int index);
  void Help();

  struct Slot {
    SheetPageEntry entry;
    QWidget* container = nullptr;
    SheetPage* page = nullptr;
  };
  std::vector<Slot> slots_;
  QTabWidget* tabs_;
  QDialogButtonBox* buttons_;
  QPushButton* apply_;
  QString manualPath_;
  int current_ = -1;
  bool switching_ = false;
};

}  // namespace vyk::ui
