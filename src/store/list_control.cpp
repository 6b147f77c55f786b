/*
 * Keeps the selection of a MemoryListControl as one flag per row, so the row count is the vector's
 * size. The focused row is cleared or shifted whenever rows go away. The public counters only
 * record calls, for tests to read.
 */
#include "store/list_control.h"

#include <algorithm>

namespace vyk::store {

// Growing adds unselected rows, and shrinking drops the flags of the cut rows. A focus on a row
// that no longer exists is cleared. A negative count acts as 0.
void MemoryListControl::SetRowCount(int rows) {
  selected_.resize(static_cast<std::size_t>(std::max(rows, 0)), false);
  if (focusedRow >= rows) focusedRow = -1;
}

int MemoryListControl::SelectedCount() const {
  return static_cast<int>(std::count(selected_.begin(), selected_.end(), true));
}

int MemoryListControl::FirstSelected() const {
  auto it = std::find(selected_.begin(), selected_.end(), true);
  return it == selected_.end() ? -1 : static_cast<int>(it - selected_.begin());
}

void MemoryListControl::ClearSelection() {
  std::fill(selected_.begin(), selected_.end(), false);
  focusedRow = -1;
}

void MemoryListControl::SelectRow(int row) {
  if (row < 0 || row >= RowCount()) return;
  selected_[static_cast<std::size_t>(row)] = true;
  focusedRow = row;
}

void MemoryListControl::DeselectRow(int row) {
  if (row >= 0 && row < RowCount()) selected_[static_cast<std::size_t>(row)] = false;
}

void MemoryListControl::AddToSelection(int row) { SelectRow(row); }

bool MemoryListControl::IsSelected(int row) const {
  return row >= 0 && row < RowCount() && selected_[static_cast<std::size_t>(row)];
}

void MemoryListControl::EnsureVisible(int row) {
  if (row >= 0 && row < RowCount()) visibleRow = row;
}

void MemoryListControl::RedrawRows(int, int) { ++redraws; }

// Erasing the flag moves the selection of every later row up by one, and the focus follows its
// row: with the focus on row 5, deleting row 2 leaves it on row 4.
void MemoryListControl::DeleteRow(int row) {
  if (row < 0 || row >= RowCount()) return;
  selected_.erase(selected_.begin() + row);
  if (focusedRow == row) focusedRow = -1;
  else if (focusedRow > row) --focusedRow;
}

}  // namespace vyk::store
