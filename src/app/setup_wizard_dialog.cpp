/*
 * Builds the setup wizard from the wizard entries. Settings pages are wrapped in HostedWizardPage,
 * which maps QWizard's page hooks (initialise, validate, completeness, cleanup) onto the
 * SheetPage's wizard calls. Wizard-only pages are added as they are. The wizard is the PageHost of
 * every hosted page: it applies, and checks for unsaved changes, only the pages already
 * initialised. Button requests from the pages are turned into completeChanged on each hosted page.
 */
#include "app/setup_wizard_dialog.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QVBoxLayout>

#include "interaction/interaction.h"

namespace vyk::ui {

HostedWizardPage::HostedWizardPage(SheetPage* page, const QString& name, const QString& title)
    : page_(page) {
  setObjectName(name);
  setTitle(title);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page);
  // The page's changed signal makes QWizard ask isComplete again, so the Next and Finish buttons
  // follow WizardComplete.
  connect(page, &SheetPage::changed, this, &HostedWizardPage::completeChanged);
}

void HostedWizardPage::initializePage() {
  // Initialise runs once per page; Entered runs every time QWizard initialises the page.
  if (!created_) {
    created_ = true;
    page_->Initialise();
  }
  page_->Entered();
}

bool HostedWizardPage::validatePage() {
  // A nextId of -1 means this is the last page, so the move is checked with WizardFinish there and
  // with WizardNext elsewhere. False keeps the wizard on the page.
  bool finish = wizard()->nextId() == -1;
  return finish ? page_->WizardFinish() : page_->WizardNext();
}

bool HostedWizardPage::isComplete() const { return page_->WizardComplete(); }

// QWizard calls this on the page being left by Back, and the page hears it as WizardBack.
void HostedWizardPage::cleanupPage() { page_->WizardBack(); }

SetupWizard::SetupWizard(std::vector<WizardPageEntry> pages, const QString& manualPath,
                         QWidget* parent)
    : QWizard(parent), manualPath_(manualPath) {
  setObjectName("setupWizard");
  setWindowTitle(kProductTitle);
  setWizardStyle(QWizard::ClassicStyle);
  setMinimumSize(600, 440);
  setOption(QWizard::HaveHelpButton, true);
  setOption(QWizard::NoBackButtonOnStartPage, false);
  for (WizardPageEntry& e : pages) {
    if (e.make) {
      // Shared pages are made without a parent; the HostedWizardPage layout takes them in.
      SheetPage* page = e.make(nullptr);
      page->AttachHost(this);
      auto* host = new HostedWizardPage(page, e.name, e.title);
      hosted_.push_back(host);
      addPage(host);
    } else {
      QWizardPage* page = e.makeWizardPage();
      page->setObjectName(e.name);
      page->setTitle(e.title);
      addPage(page);
    }
  }
  QAbstractButton* help = button(QWizard::HelpButton);
  help->setObjectName("helpButton");
  help->setEnabled(!manualPath_.isEmpty());
  // QWizard enables its buttons afresh on every page; Help follows the manual only.
  connect(this, &QWizard::currentIdChanged, this,
          [this] { button(QWizard::HelpButton)->setEnabled(!manualPath_.isEmpty()); });
  connect(this, &QWizard::helpRequested, this, [this] {
    if (manualPath_.isEmpty()) return;
    Ui().OpenWithSystem(manualPath_.toStdString(),
                        QFileInfo(manualPath_).absolutePath().toStdString());
  });
  // Tab goes through the step's controls, then the buttons from left to right (the pages
  // were added after the buttons were made).
  QWidget* last = nullptr;
  // Finds the last widget in the focus chain that belongs to any page, then chains the buttons
  // after it in the order listed. With no page widget found, the order is left alone.
  for (QWidget* w = nextInFocusChain(); w != this; w = w->nextInFocusChain())
    for (int id : pageIds())
      if (page(id) == w || page(id)->isAncestorOf(w)) last = w;
  for (QWizard::WizardButton b :
       {QWizard::HelpButton, QWizard::BackButton, QWizard::NextButton, QWizard::CommitButton,
        QWizard::FinishButton, QWizard::CancelButton}) {
    if (!last) break;
    QWidget::setTabOrder(last, button(b));
    last = button(b);
  }
  button(QWizard::BackButton)->setObjectName("backButton");
  button(QWizard::NextButton)->setObjectName("nextButton");
  button(QWizard::FinishButton)->setObjectName("finishButton");
  button(QWizard::CancelButton)->setObjectName("cancelButton");
}

bool SetupWizard::HasUnsavedChanges() {
  for (HostedWizardPage* h : hosted_)
    if (h->Created() && h->Page()->HasUnsavedChanges()) return true;
  return false;
}

bool SetupWizard::ApplyNow() {
  // The first failing Apply stops the loop and returns false; unlike the main sheet, the wizard
  // does not bring that page to the front.
  for (HostedWizardPage* h : hosted_)
    if (h->Created() && !h->Page()->Apply()) return false;
  return true;
}

// Only Back is set here; next and finish are ignored, and those buttons follow each hosted page's
// isComplete once completeChanged is emitted.
void SetupWizard::SetWizardButtons(bool back, bool, bool) {
  button(QWizard::BackButton)->setEnabled(back);
  for (HostedWizardPage* h : hosted_) h->RefreshButtons();
}

int SetupWizard::PageId(const QString& name) const {
  // -1 when no page has that object name.
  for (int id : pageIds())
    if (page(id)->objectName() == name) return id;
  return -1;
}

void SetupWizard::reject() {
  // Cancel on a settings page asks as the page says; the wizard's own pages just close.
  if (auto* h = qobject_cast<HostedWizardPage*>(currentPage()))
    if (!h->Page()->CanCancel()) return;
  QWizard::reject();
}

}  // namespace vyk::ui
