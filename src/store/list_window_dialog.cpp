#include "store/list_window_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdlib>
#include <functional>

#include "interaction/long_operation.h"
#include "interaction/named_widgets.h"
#include "store/dialog_units.h"
#include "store/list_model.h"
#include "store/table_list_control.h"

namespace vyk::ui {

namespace {

// The message list: Enter opens, Delete deletes; type-ahead search finds nothing, as the
// rows are virtual and a search would read every one of them.
class MessageTable final : public QTableView {
 public:
  using QTableView::QTableView;
  std::function<void()> onOpen;
  std::function<void()> onDelete;

  void keyboardSearch(const QString&) override {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        if (onOpen) onOpen();
        event->accept();
        return;
      case Qt::Key_Delete:
        if (onDelete) onDelete();
        event->accept();
        return;
      default:
        QTableView::keyPressEvent(event);
    }
  }
};

}  // namespace

ListWindowDialog::ListWindowDialog(store::ListKind kind, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      kind_(kind) {
  const store::ListParameters& p = store::Parameters(kind);
  setObjectName("messageListDialog");
  setWindowTitle(QString::fromUtf8(p.title));

  label_ = Named(new QLabel(this), "countLabel");

  auto* table = new MessageTable(this);
  view_ = table;
  view_->setObjectName("messageTable");
  model_ = new ListModel(kind, this);
  view_->setModel(model_);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setShowGrid(false);
  view_->setWordWrap(false);
  view_->setSortingEnabled(false);
  view_->setTabKeyNavigation(false);
  view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  view_->verticalHeader()->hide();
  view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  QHeaderView* header = view_->horizontalHeader();
  header->setSectionsClickable(true);
  header->setSectionsMovable(false);
  header->setHighlightSections(false);
  header->setStretchLastSection(false);
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header->setSortIndicatorShown(true);
  // The template's sizes, in dialog units of the window's font.
  const DialogUnits du(fontMetrics());
  view_->setFixedSize(du.X(480), du.Y(200));

  QPushButton* ok = Button(this, "OK", "okButton");
  QPushButton* cancel = Button(this, "Cancel", "cancelButton");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addSpacing(du.X(20));
  buttons->addWidget(cancel);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label_);
  layout->addWidget(view_);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  setTabOrder(view_, ok);
  setTabOrder(ok, cancel);

  control_ = std::make_unique<TableListControl>(view_, model_, label_);
  table->onOpen = [this] { OpenMessage(); };
  table->onDelete = [this] { DeleteMessages(); };
  connect(view_, &QAbstractItemView::doubleClicked, this, [this] { OpenMessage(); });
  connect(header, &QHeaderView::sectionClicked, this, &ListWindowDialog::HeaderClicked);

  store::OpenListWindow(kind_, *control_);
  ShowOrder(p.initialSortState > 0 ? 4 : -4);
  ApplyColumnWidths();

  timer_ = new QTimer(this);
  timer_->setObjectName("refreshTimer");
  timer_->setInterval(store::kListRefreshPeriodMs);
  connect(timer_, &QTimer::timeout, this, [this] {
    if (!DeferWhileLongOperation(this, [this] { Refresh(); })) Refresh();
  });
  timer_->start();
  view_->setFocus(Qt::OtherFocusReason);
}

ListWindowDialog::~ListWindowDialog() { timer_->stop(); }

store::ListControl& ListWindowDialog::Control() { return *control_; }

void ListWindowDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The client width is final once the window is laid out.
  if (!widthsApplied_) {
    widthsApplied_ = true;
    ApplyColumnWidths();
  }
}

void ListWindowDialog::ApplyColumnWidths() {
  int client = view_->viewport()->width();
  if (!isVisible()) {
    // Before the first show: the list's size less its frame and vertical scroll bar.
    client = view_->width() - 2 * view_->frameWidth();
    if (model_->rowCount() * view_->verticalHeader()->defaultSectionSize() >
        view_->height() - view_->horizontalHeader()->sizeHint().height())
      client -= view_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  }
  for (int c = 0; c < model_->columnCount(); ++c)
    view_->horizontalHeader()->resizeSection(c, store::ColumnWidth(kind_, c, client));
}

// Puts the header's sort indicator on the column the rows are in order of.
void ListWindowDialog::ShowOrder(int sortState) {
  shownOrder_ = sortState;
  QHeaderView* header = view_->horizontalHeader();
  int column = std::abs(sortState);
  if (sortState == 0 || column > model_->columnCount()) {
    header->setSortIndicator(-1, Qt::AscendingOrder);
    return;
  }
  header->setSortIndicator(column - 1, sortState > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void ListWindowDialog::HeaderClicked(int column) {
  // The header has flipped its own indicator on the click; the list decides the order (an
  // empty list keeps its order and its sort state).
  bool sorts = store::ListCount(kind_) > 0;
  store::SortList(kind_, *control_, column);
  ShowOrder(sorts ? store::SortState(kind_) : shownOrder_);
}

void ListWindowDialog::Refresh() {
  bool refreshes = control_->SelectedCount() <= 1;
  store::RefreshList(kind_, *control_);
  if (refreshes) {
    int state = store::SortState(kind_);
    // A state of 0 or one beyond the columns leaves the scan order.
    if (state != 0 && std::abs(state) <= model_->columnCount()) ShowOrder(state);
    else ShowOrder(0);
  }
}

void ListWindowDialog::OpenMessage() { store::OpenSelected(kind_, *control_); }

void ListWindowDialog::DeleteMessages() { store::DeleteSelected(kind_, *control_); }

int RunListWindow(store::ListKind kind, QWidget* owner) {
  ListWindowDialog dialog(kind, owner);
  return dialog.exec();
}

}  // namespace vyk::ui
