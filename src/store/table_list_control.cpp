/*
 * Forwards the list logic's control calls to a QTableView's selection model, a ListModel and a
 * QLabel. Rows are the same in the model and in the view, so row numbers pass through unchanged.
 */
#include "store/table_list_control.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>

#include <algorithm>

#include "store/display_text.h"
#include "store/list_model.h"

namespace vyk::ui {

TableListControl::TableListControl(QTableView* view, ListModel* model, QLabel* label)
    : view_(view), model_(model), label_(label) {}

void TableListControl::SetRowCount(int rows) { model_->SetRowCount(rows); }

int TableListControl::SelectedCount() const {
  return static_cast<int>(view_->selectionModel()->selectedRows().size());
}

// selectedRows comes in no particular order, so the lowest row is searched for; -1 means no
// selection.
int TableListControl::FirstSelected() const {
  const QModelIndexList rows = view_->selectionModel()->selectedRows();
  int first = -1;
  for (const QModelIndex& index : rows)
    if (first < 0 || index.row() < first) first = index.row();
  return first;
}

void TableListControl::ClearSelection() { view_->selectionModel()->clear(); }

// Adds the whole row to the selection without clearing others, and moves the current index without
// changing the selection again.
void TableListControl::SelectRow(int row) {
  if (row < 0 || row >= model_->rowCount()) return;
  QModelIndex index = model_->index(row, 0);
  QItemSelectionModel* selection = view_->selectionModel();
  selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

void TableListControl::EnsureVisible(int row) {
  if (row < 0 || row >= model_->rowCount()) return;
  view_->scrollTo(model_->index(row, 0));
}

void TableListControl::RedrawRows(int first, int last) { model_->RowsChanged(first, last); }

void TableListControl::DeleteRow(int row) { model_->RemoveRow(row); }

void TableListControl::Focus() { view_->setFocus(Qt::OtherFocusReason); }

// The label's QString is converted back to the list logic's stored text.
std::string TableListControl::LabelText() const { return StoredText(label_->text()); }

void TableListControl::SetLabelText(const std::string& text) { label_->setText(DisplayText(text)); }

}  // namespace vyk::ui
