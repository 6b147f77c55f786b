#include "store/list_window_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSizeGrip>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <cstdlib>
#include <functional>

#include "interaction/long_operation_qt.h"
#include "interaction/named_widgets_qt.h"
#include "interaction/window_settings_qt.h"
#include "store/dialog_units_qt.h"
#include "store/display_text_qt.h"
#include "store/list_filter_model.h"
#include "store/list_model.h"
#include "store/list_print.h"
#include "store/table_list_widget.h"

namespace vyk::ui {

namespace {

// The message list: Enter opens, Delete deletes, Ctrl+C copies; type-ahead search finds
// nothing, as the rows are virtual and a search would read every one of them (the filter
// field above the list finds messages). A cell shown cut gets its whole text as a tooltip.
class MessageTable final : public QTableView {
 public:
  using QTableView::QTableView;
  std::function<void()> onOpen;
  std::function<void()> onDelete;
  std::function<void()> onCopy;
  std::function<QString(const QModelIndex&)> toolTip;
  QSize templateSize;  // the first size, from the dialog template

  void keyboardSearch(const QString&) override {}
  QSize sizeHint() const override {
    return templateSize.isValid() ? templateSize : QTableView::sizeHint();
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->matches(QKeySequence::Copy)) {
      if (onCopy) onCopy();
      event->accept();
      return;
    }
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
      default: QTableView::keyPressEvent(event);
    }
  }

  bool viewportEvent(QEvent* event) override {
    if (event->type() == QEvent::ToolTip && toolTip) {
      auto* help = static_cast<QHelpEvent*>(event);
      QModelIndex index = indexAt(help->pos());
      QString text = index.isValid() ? toolTip(index) : QString();
      if (text.isEmpty()) {
        QToolTip::hideText();
      } else {
        // Rich text, so that a long message wraps instead of running off the screen.
        QString shown = "<p style='white-space:pre-wrap'>" + text.toHtmlEscaped() + "</p>";
        QToolTip::showText(help->globalPos(), shown, viewport(), visualRect(index));
      }
      return true;
    }
    return QTableView::viewportEvent(event);
  }
};

// Settings of a kind: the window's size and the widths of its columns.
QString SizeKey(store::ListKind kind) { return QString(store::KindName(kind)) + "/size"; }
QString WidthsKey(store::ListKind kind) { return QString(store::KindName(kind)) + "/columnWidths"; }

}  // namespace

ListWindowDialog::ListWindowDialog(store::ListKind kind, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint),
      kind_(kind) {
  const store::ListParameters& p = store::Parameters(kind);
  setObjectName("messageListDialog");
  setWindowTitle(QString::fromUtf8(p.title));
  setSizeGripEnabled(true);
  if (auto* grip = findChild<QSizeGrip*>()) grip->setObjectName("sizeGrip");

  QLabel* filterLabel = BuildFilterControls();
  BuildTable(QString::fromUtf8(p.title));
  ok_ = Button(this, "OK", "okButton");
  cancel_ = Button(this, "Cancel", "cancelButton");
  ok_->setDefault(true);
  LayOut(filterLabel);
  setTabOrder(filterEdit_, view_);
  setTabOrder(view_, ok_);
  setTabOrder(ok_, cancel_);

  control_ = std::make_unique<TableListControl>(view_, model_, filter_, label_);
  timer_ = new QTimer(this);
  timer_->setObjectName("refreshTimer");
  timer_->setInterval(store::kListRefreshPeriodMs);
  ConnectSignals();

  store::OpenListWindow(kind_, *control_);
  ShowOrder(p.initialSortState > 0 ? 4 : -4);
  RestoreLayout();
  ApplyColumnWidths();
  timer_->start();
  view_->setFocus(Qt::OtherFocusReason);
}

QLabel* ListWindowDialog::BuildFilterControls() {
  label_ = Named(new QLabel(this), "countLabel");
  filterEdit_ = Named(new QLineEdit(this), "filterEdit");
  filterEdit_->setClearButtonEnabled(true);
  Spoken(filterEdit_, "Filter messages",
         "Shows only the messages with this text in one of their columns");
  filterEdit_->setToolTip("Shows only the messages with this text in one of their columns");
  QLabel* filterLabel = Label(this, "&Filter:", "filterLabel");
  filterLabel->setBuddy(filterEdit_);
  return filterLabel;
}

void ListWindowDialog::BuildTable(const QString& title) {
  auto* table = new MessageTable(this);
  view_ = table;
  view_->setObjectName("messageTable");
  view_->setAccessibleName(title);
  model_ = new ListModel(kind_, this);
  filter_ = new ListFilterModel(kind_, this);
  filter_->setSourceModel(model_);
  view_->setModel(filter_);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setShowGrid(false);
  view_->setWordWrap(false);
  view_->setSortingEnabled(false);
  view_->setTabKeyNavigation(false);
  view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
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
  // The template's sizes, in dialog units of the window's font: the list's first size. It
  // grows and shrinks with the window.
  const DialogUnits du(fontMetrics());
  table->templateSize = QSize(du.X(480), du.Y(200));
  view_->setMinimumSize(du.X(160), du.Y(60));
  view_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ListWindowDialog::LayOut(QLabel* filterLabel) {
  const DialogUnits du(fontMetrics());
  // The count label keeps its place at the top; the filter shares its row.
  auto* top = new QHBoxLayout();
  top->addWidget(label_, 1);
  top->addWidget(filterLabel);
  top->addWidget(filterEdit_);
  filterEdit_->setMinimumWidth(du.X(100));
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addSpacing(du.X(20));
  buttons->addWidget(cancel_);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(view_, 1);
  layout->addLayout(buttons);
}

void ListWindowDialog::ConnectSignals() {
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  auto* table = static_cast<MessageTable*>(view_);
  table->onOpen = [this] { OpenMessage(); };
  table->onDelete = [this] { DeleteMessages(); };
  table->onCopy = [this] { CopySelected(); };
  table->toolTip = [this](const QModelIndex& index) { return CutCellToolTip(index); };
  connect(view_, &QAbstractItemView::doubleClicked, this, [this] { OpenMessage(); });
  connect(view_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { ContextMenu()->exec(view_->viewport()->mapToGlobal(at)); });
  connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          &ListWindowDialog::HeaderClicked);
  connect(filterEdit_, &QLineEdit::textChanged, this, [this](const QString& text) {
    filter_->SetFilterText(text);
    control_->UpdateLabel();
  });
  // The count of shown rows follows the filter, deletions and refreshes.
  connect(filter_, &QAbstractItemModel::rowsInserted, this, [this] { control_->UpdateLabel(); });
  connect(filter_, &QAbstractItemModel::rowsRemoved, this, [this] { control_->UpdateLabel(); });
  connect(filter_, &QAbstractItemModel::modelReset, this, [this] { control_->UpdateLabel(); });
  connect(timer_, &QTimer::timeout, this, [this] {
    if (!DeferWhileLongOperation(this, [this] { Refresh(); })) Refresh();
  });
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

void ListWindowDialog::done(int result) {
  SaveLayout();
  QDialog::done(result);
}

void ListWindowDialog::RestoreLayout() {
  std::unique_ptr<QSettings> settings = WindowSettings();
  // The first time, the template's size in full (a window is otherwise first shown at most
  // two thirds of the screen wide).
  QSize size = settings->value(SizeKey(kind_)).toSize();
  // A remembered size (the file is the user's to edit) stays within the screen, or within
  // the first size where the screen is smaller than that.
  QSize bound = sizeHint();
  if (QScreen* shown = screen()) bound = bound.expandedTo(shown->availableGeometry().size());
  resize((size.isValid() ? size.boundedTo(bound) : sizeHint()).expandedTo(minimumSizeHint()));
  QStringList widths = settings->value(WidthsKey(kind_)).toStringList();
  if (widths.size() != model_->columnCount()) return;
  std::vector<int> remembered;
  for (const QString& w : widths) {
    bool ok = false;
    int width = w.toInt(&ok);
    if (!ok || width <= 0 || width > 100000) return;
    remembered.push_back(width);
  }
  rememberedWidths_ = std::move(remembered);
}

void ListWindowDialog::SaveLayout() {
  std::unique_ptr<QSettings> settings = WindowSettings();
  settings->setValue(SizeKey(kind_), isMaximized() ? normalGeometry().size() : size());
  QStringList widths;
  for (int c = 0; c < model_->columnCount(); ++c)
    widths << QString::number(view_->horizontalHeader()->sectionSize(c));
  settings->setValue(WidthsKey(kind_), widths);
}

void ListWindowDialog::ApplyColumnWidths() {
  QHeaderView* header = view_->horizontalHeader();
  if (!rememberedWidths_.empty()) {
    for (int c = 0; c < model_->columnCount(); ++c)
      header->resizeSection(c, rememberedWidths_[static_cast<std::size_t>(c)]);
    return;
  }
  int client = view_->viewport()->width();
  if (!isVisible()) {
    // Before the first show: the list's first size less its frame and vertical scroll bar.
    QSize list = view_->sizeHint();
    client = list.width() - 2 * view_->frameWidth();
    if (model_->rowCount() * view_->verticalHeader()->defaultSectionSize() >
        list.height() - header->sizeHint().height())
      client -= view_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  }
  for (int c = 0; c < model_->columnCount(); ++c)
    header->resizeSection(c, store::ColumnWidth(kind_, c, client));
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

QString ListWindowDialog::SelectedRowsText() const {
  std::vector<int> rows = control_->SelectedRows();
  if (rows.empty()) return {};
  const store::ListParameters& p = store::Parameters(kind_);
  int columns = static_cast<int>(p.columns.size());
  QStringList titles;
  for (const char* title : p.columns) titles << QString::fromUtf8(title);
  QStringList lines;
  lines << titles.join('\t');
  for (int row : rows) {
    QStringList cells;
    for (int c = 0; c < columns; ++c)
      cells << DisplayText(store::EscapedCell(store::WholeCellText(kind_, row, c)));
    lines << cells.join('\t');
  }
  return lines.join('\n') + '\n';
}

void ListWindowDialog::CopySelected() {
  QString text = SelectedRowsText();
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

std::unique_ptr<QMenu> ListWindowDialog::ContextMenu() {
  auto menu = std::make_unique<QMenu>(this);
  menu->setObjectName("messageMenu");
  // Each entry shows the list's own key for it after the tab.
  auto key = [](QKeySequence k) { return "\t" + k.toString(QKeySequence::NativeText); };
  QAction* open = menu->addAction("&Open" + key(Qt::Key_Return), this, [this] { OpenMessage(); });
  open->setObjectName("openAction");
  QAction* copy =
      menu->addAction("&Copy" + key(QKeySequence::Copy), this, [this] { CopySelected(); });
  copy->setObjectName("copyAction");
  QAction* remove =
      menu->addAction("&Delete" + key(QKeySequence::Delete), this, [this] { DeleteMessages(); });
  remove->setObjectName("deleteAction");
  bool selected = control_->SelectedCount() > 0;
  for (QAction* a : menu->actions()) a->setEnabled(selected);
  return menu;
}

QString ListWindowDialog::CutCellToolTip(const QModelIndex& shown) const {
  QModelIndex index = filter_->mapToSource(shown);
  if (!index.isValid()) return {};
  std::string whole = store::WholeCellText(kind_, index.row(), index.column());
  QString cell = DisplayLine(store::CellText(kind_, index.row(), index.column()));
  // Cut: shortened for the list, on one line for the list, or wider than its column.
  const int margin =
      2 * (view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1);
  bool cut =
      whole.size() > store::kCellTextLimit || cell != DisplayText(whole) ||
      view_->fontMetrics().horizontalAdvance(cell) > view_->visualRect(shown).width() - margin;
  return cut ? DisplayText(whole) : QString();
}

int RunListWindow(store::ListKind kind, QWidget* owner) {
  ListWindowDialog dialog(kind, owner);
  return dialog.exec();
}

}  // namespace vyk::ui
