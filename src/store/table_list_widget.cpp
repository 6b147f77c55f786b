/*
 * Adapts the list logic's control calls to a QTableView that shows a ListFilterModel over a
 * ListModel. The list logic's rows are source-model rows, and the view's indexes are filter rows.
 * Selection and scrolling map between the two with mapToSource and mapFromSource, while row count,
 * redraw and removal go straight to the model. The label text is kept in text_ so the list logic
 * reads back exactly what it set, while the label itself can add the filter's shown count.
 */
#include "store/table_list_widget.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>

#include <algorithm>

#include "store/display_text_qt.h"
#include "store/list_filter_model.h"
#include "store/list_model.h"

namespace vyk::ui {

TableListControl::TableListControl(QTableView* view, ListModel* model, ListFilterModel* filter,
                                   QLabel* label)
    : view_(view), model_(model), filter_(filter), label_(label) {}

void TableListControl::SetRowCount(int rows) { model_->SetRowCount(rows); }

int TableListControl::SelectedCount() const {
  return static_cast<int>(view_->selectionModel()->selectedRows().size());
}

int TableListControl::FirstSelected() const {
  int first = -1;
  for (const QModelIndex& index : view_->selectionModel()->selectedRows()) {
    // Each selected view row is mapped to its source row, and the lowest valid one is returned.
    int row = filter_->mapToSource(index).row();
    if (row >= 0 && (first < 0 || row < first)) first = row;
  }
  return first;
}

std::vector<int> TableListControl::SelectedRows() const {
  QModelIndexList shown = view_->selectionModel()->selectedRows();
  std::sort(shown.begin(), shown.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  std::vector<int> rows;
  for (const QModelIndex& index : shown) rows.push_back(filter_->mapToSource(index).row());
  return rows;
}

void TableListControl::ClearSelection() { view_->selectionModel()->clear(); }

void TableListControl::SelectRow(int row) {
  if (row < 0 || row >= model_->rowCount()) return;
  QModelIndex index = filter_->mapFromSource(model_->index(row, 0));
  if (!index.isValid()) return;  // filtered out: not shown, so not selected
  QItemSelectionModel* selection = view_->selectionModel();
  selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

// A row the filter hides maps to an invalid index and is left alone.
void TableListControl::DeselectRow(int row) {
  QModelIndex index = filter_->mapFromSource(model_->index(row, 0));
  if (index.isValid())
    view_->selectionModel()->select(index,
                                    QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

void TableListControl::EnsureVisible(int row) {
  if (row < 0 || row >= model_->rowCount()) return;
  // A row hidden by the filter is not scrolled to.
  QModelIndex index = filter_->mapFromSource(model_->index(row, 0));
  if (index.isValid()) view_->scrollTo(index);
  else if (row == 0) view_->scrollToTop();  // the first row is filtered out: the first shown
}

void TableListControl::RedrawRows(int first, int last) { model_->RowsChanged(first, last); }

void TableListControl::DeleteRow(int row) { model_->RemoveRow(row); }

void TableListControl::Focus() { view_->setFocus(Qt::OtherFocusReason); }

// The stored text is returned, without the " (N shown)" suffix the label may carry.
std::string TableListControl::LabelText() const { return text_; }

void TableListControl::SetLabelText(const std::string& text) {
  text_ = text;
  UpdateLabel();
}

void TableListControl::UpdateLabel() {
  QString shown = DisplayText(text_);
  // Example: text "12 messages" with the filter passing 3 rows shows "12 messages (3 shown)". The
  // label is only set when its text differs.
  if (filter_->Filtering()) shown += QString(" (%1 shown)").arg(filter_->rowCount());
  if (label_->text() != shown) label_->setText(shown);
}

}  // namespace vyk::ui
