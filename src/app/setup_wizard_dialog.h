// The setup wizard: the first-run steps, each a QWizardPage. Settings pages shared with the
// main sheet are hosted in a wizard page that forwards the wizard's notifications to them.
#pragma once

#include <QWizard>
#include <QWizardPage>

#include <vector>

#include "app/page_catalog_qt.h"
#include "sheet/sheet_page.h"

namespace vyk::ui {

class SetupWizard;

// A settings page of the main sheet as a wizard step.
class HostedWizardPage : public QWizardPage {
  Q_OBJECT
 public:
  HostedWizardPage(SheetPage* page, const QString& name, const QString& title);
  SheetPage* Page() const { return page_; }
  bool Created() const { return created_; }

  void initializePage() override;
  bool validatePage() override;
  bool isComplete() const override;
  void cleanupPage() override;

  void RefreshButtons() { emit completeChanged(); }

 private:
  SheetPage* page_;
  bool created_ = false;
};

class SetupWizard : public QWizard, public PageHost {
  Q_OBJECT
 public:
  // `manualPath` empty: the Help button is shown but disabled.
  SetupWizard(std::vector<WizardPageEntry> pages, const QString& manualPath,
              QWidget* parent = nullptr);

  // PageHost
  void PageChanged() override {}
  bool HasUnsavedChanges() override;
  bool ApplyNow() override;
  bool InWizard() const override { return true; }
  void SetWizardButtons(bool back, bool next, bool finish) override;
  void ShowPage(QWidget*) override {}

  // The wizard page id of the step with this object name, or -1.
  int PageId(const QString& name) const;

 public slots:
  void reject() override;

 private:
  std::vector<HostedWizardPage*> hosted_;
  QString manualPath_;
};

}  // namespace vyk::ui
