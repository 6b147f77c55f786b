/*
 * Acts as a flat table whose row count is set from outside and whose cells are fetched on demand
 * from CellText while the kind's lock is held. SetRowCount, RowsChanged and RemoveRow turn the
 * list control's changes into Qt's reset, change and removal notifications.
 */
#include "store/list_model.h"

#include <mutex>

#include "store/display_text_qt.h"

namespace vyk::ui {

ListModel::ListModel(store::ListKind kind, QObject* parent)
    : QAbstractTableModel(parent),
      kind_(kind),
      columns_(static_cast<int>(store::Parameters(kind).columns.size())) {}

// Only the root has rows; a valid parent is a cell, which has no children in a flat table.
int ListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int ListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columns_;
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  // The counters are updated before the lock is taken, so every request the view makes is counted,
  // including rows that CellText answers empty.
  ++requests_;
  if (index.row() > highestRow_) highestRow_ = index.row();
  std::lock_guard lock(store::ListLock(kind_));
  return DisplayLine(store::CellText(kind_, index.row(), index.column()));
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columns_) return {};
  if (role == Qt::DisplayRole)
    return QString::fromUtf8(store::Parameters(kind_).columns[static_cast<std::size_t>(section)]);
  if (role == Qt::TextAlignmentRole) return static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

void ListModel::SetRowCount(int rows) {
  beginResetModel();
  rows_ = rows < 0 ? 0 : rows;
  endResetModel();
}

// Clamps the range to existing rows, so a caller may pass one past the last row: with 10 rows,
// 0..10 becomes 0..9.
void ListModel::RowsChanged(int first, int last) {
  if (rows_ == 0) return;
  if (first < 0) first = 0;
  if (last >= rows_) last = rows_ - 1;
  if (first > last) return;
  emit dataChanged(index(first, 0), index(last, columns_ - 1), {Qt::DisplayRole});
}

// A row out of range is ignored, so the count only drops for a real removal.
void ListModel::RemoveRow(int row) {
  if (row < 0 || row >= rows_) return;
  beginRemoveRows(QModelIndex(), row, row);
  --rows_;
  endRemoveRows();
}

}  // namespace vyk::ui
