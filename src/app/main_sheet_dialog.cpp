/*
 * Builds the main sheet: an empty tab container for each page entry, with the OK, Cancel, Apply
 * and optional Help buttons below. A page is only made the first time its tab is entered. The
 * sheet is the PageHost of every page: pages report changes (which enables Apply), are applied
 * together, and can be brought to the front. OnCurrentChanged guards each tab switch with the
 * leaving page's CanLeave. The switching_ flag stops the tab moves the sheet makes itself from
 * being handled as user switches.
 */
#include "app/main_sheet_dialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QIcon>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "interaction/interaction.h"
#include "interaction/named_widgets_qt.h"

// The icon lives in the static windows library, whose resources are registered by hand.
static void InitConsoleResources() { Q_INIT_RESOURCE(console); }

namespace vyk::ui {

MainSheet::MainSheet(std::vector<SheetPageEntry> pages, const QString& manualPath, QWidget* parent)
    : QDialog(parent), manualPath_(manualPath) {
  setObjectName("mainSheet");
  setWindowTitle(kProductTitle);
  setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint);
  InitConsoleResources();
  QIcon icon(":/icons/vyksms-console.svg");
  // A null icon (the resource was not found) is reported in a box, and the sheet still opens
  // without it.
  if (icon.isNull()) {
    Message m;
    m.text = "Error loading Icon";
    m.title = "Debug";
    Ui().Show(m);
  } else {
    setWindowIcon(icon);
  }

  tabs_ = Named(new QTabWidget(this), "pageTabs");
  tabs_->setAccessibleName("Pages");
  // Every tab stays in view: the sheet is as wide as its tab titles need.
  tabs_->setUsesScrollButtons(false);
  // Each entry gets a container with a margin-free layout. The slot keeps the entry, and its
  // factory, until CreatePage makes the page.
  for (SheetPageEntry& e : pages) {
    Slot s;
    s.entry = std::move(e);
    s.container = new QWidget(tabs_);
    s.container->setObjectName(QString::fromLatin1(s.entry.name) + "Tab");
    auto* layout = new QVBoxLayout(s.container);
    layout->setContentsMargins(0, 0, 0, 0);
    tabs_->addTab(s.container, s.entry.title);
    slots_.push_back(std::move(s));
  }

  buttons_ = Named(new QDialogButtonBox(this), "sheetButtons");
  QPushButton* ok = buttons_->addButton(QDialogButtonBox::Ok);
  ok->setObjectName("okButton");
  QPushButton* cancel = buttons_->addButton(QDialogButtonBox::Cancel);
  cancel->setObjectName("cancelButton");
  apply_ = buttons_->addButton(QDialogButtonBox::Apply);
  apply_->setObjectName("applyButton");
  apply_->setText("Appl&y");  // A is the 2-Way page's Add
  apply_->setEnabled(false);
  if (!manualPath_.isEmpty()) {
    QPushButton* help = buttons_->addButton(QDialogButtonBox::Help);
    help->setObjectName("helpButton");
    help->setText("&Help");
    connect(help, &QPushButton::clicked, this, &MainSheet::Help);
  }
  connect(ok, &QPushButton::clicked, this, &MainSheet::accept);
  connect(cancel, &QPushButton::clicked, this, &MainSheet::reject);
  connect(apply_, &QPushButton::clicked, this, [this] { ApplyNow(); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  layout->addWidget(buttons_);

  connect(tabs_, &QTabWidget::currentChanged, this, &MainSheet::OnCurrentChanged);
  // Tab 0 is already current before the signal is connected, so the first page is created and
  // entered by hand.
  if (!slots_.empty()) OnCurrentChanged(0);
}

void MainSheet::CreatePage(int index) {
  Slot& s = slots_[static_cast<std::size_t>(index)];
  // A page is created once; later visits only call Entered.
  if (s.page) return;
  // The host is attached and the page placed and put in the focus chain before Initialise runs.
  s.page = s.entry.make(s.container);
  s.page->AttachHost(this);
  s.container->layout()->addWidget(s.page);
  KeepButtonsLast(s.page);
  s.page->Initialise();
}

void MainSheet::KeepButtonsLast(QWidget* page) {
  // Tab goes from the tab bar through the page to the sheet's buttons: a page made after the
  // buttons would otherwise come after them in the focus chain. Its controls are put before
  // the first button, one by one (only controls that take the focus can be placed).
  QWidget* first = nextInFocusChain();
  while (first != this && !buttons_->isAncestorOf(first)) first = first->nextInFocusChain();
  // The anchor is the last widget that takes focus before the first button. If there is none, the
  // focus chain is left as it is.
  QWidget* anchor = first->previousInFocusChain();
  while (anchor != this && anchor->focusPolicy() == Qt::NoFocus)
    anchor = anchor->previousInFocusChain();
  if (anchor == this) return;
  std::vector<QWidget*> controls;
  // The page's controls are collected first, because setTabOrder changes the chain this loop
  // walks.
  for (QWidget* w = page->nextInFocusChain(); w != page; w = w->nextInFocusChain())
    if (page->isAncestorOf(w) && w->focusPolicy() != Qt::NoFocus) controls.push_back(w);
  for (QWidget* w : controls) {
    QWidget::setTabOrder(anchor, w);
    anchor = w;
  }
}

void MainSheet::OnCurrentChanged(int index) {
  // switching_ is set while the sheet moves the tab itself, so those moves run neither CanLeave
  // nor Entered again.
  if (switching_ || index < 0) return;
  if (current_ >= 0 && current_ != index) {
    SheetPage* leaving = slots_[static_cast<std::size_t>(current_)].page;
    // A page that refuses to be left keeps its tab: the tab widget is put back to current_.
    if (leaving && !leaving->CanLeave()) {
      switching_ = true;
      tabs_->setCurrentIndex(current_);
      switching_ = false;
      return;
    }
  }
  current_ = index;
  CreatePage(index);
  // Entered runs on every arrival, including the first one right after Initialise.
  slots_[static_cast<std::size_t>(index)].page->Entered();
}

void MainSheet::PageChanged() { apply_->setEnabled(true); }

bool MainSheet::HasUnsavedChanges() {
  for (Slot& s : slots_)
    if (s.page && s.page->HasUnsavedChanges()) return true;
  return false;
}

// Pages never opened are not applied. The first page whose Apply fails is brought to the front and
// stops the rest, and Apply stays enabled.
bool MainSheet::ApplyNow() {
  // The current page is left first, as before any apply.
  if (current_ >= 0) {
    SheetPage* page = slots_[static_cast<std::size_t>(current_)].page;
    if (page && !page->CanLeave()) return false;
  }
  for (Slot& s : slots_) {
    if (!s.page) continue;
    if (!s.page->Apply()) {
      ShowPage(s.page);
      return false;
    }
  }
  apply_->setEnabled(false);
  return true;
}

void MainSheet::ShowPage(QWidget* page) {
  // Does nothing for a widget that is not a created page. It moves the tab without asking CanLeave
  // or calling Entered.
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].page == page) {
      switching_ = true;
      tabs_->setCurrentIndex(static_cast<int>(i));
      switching_ = false;
      current_ = static_cast<int>(i);
    }
}

SheetPage* MainSheet::Page(const QString& name) const {
  for (const Slot& s : slots_)
    if (s.page && name == s.entry.name) return s.page;
  return nullptr;
}

void MainSheet::accept() {
  // OK closes the sheet only when CanLeave and every Apply succeeded.
  if (ApplyNow()) QDialog::accept();
}

void MainSheet::reject() {
  if (current_ >= 0) {
    SheetPage* page = slots_[static_cast<std::size_t>(current_)].page;
    // Only the current page is asked whether to cancel; the other pages are not consulted.
    if (page && !page->CanCancel()) return;
  }
  QDialog::reject();
}

void MainSheet::Help() {
  QFileInfo manual(manualPath_);
  // The manual is handed to the system together with the directory that holds it.
  Ui().OpenWithSystem(manualPath_.toStdString(), manual.absolutePath().toStdString());
}

}  // namespace vyk::ui
