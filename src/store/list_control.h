// The list control that a message list window binds to (a QTableView over the entry list
// in the windows; an in-memory control for headless runs and tests). Rows are virtual: the
// control keeps only the row count, the selection and the focus, and asks CellText for the
// texts it shows.
#pragma once

#include <string>
#include <vector>

namespace vyk::store {

class ListControl {
 public:
  virtual ~ListControl() = default;

  virtual void SetRowCount(int rows) = 0;
  virtual int SelectedCount() const = 0;
  // The lowest selected row, or -1.
  virtual int FirstSelected() const = 0;
  // Clears the selection and the focus of every row.
  virtual void ClearSelection() = 0;
  // Selects a row and gives it the focus (other rows keep their state).
  virtual void SelectRow(int row) = 0;
  // Takes a row out of the selection (other rows keep their state).
  virtual void DeselectRow(int row) = 0;
  // Scrolls a row into view; a row out of range is ignored.
  virtual void EnsureVisible(int row) = 0;
  // Repaints rows first..last (inclusive; rows out of range are ignored).
  virtual void RedrawRows(int first, int last) = 0;
  // Removes one row; the rows after it move up with their selection.
  virtual void DeleteRow(int row) = 0;
  // Gives the list the keyboard focus.
  virtual void Focus() = 0;
  // The count label above the list.
  virtual std::string LabelText() const = 0;
  virtual void SetLabelText(const std::string& text) = 0;
};

// A list control held in memory: the headless listing uses it, and tests select rows on it
// as a user would.
class MemoryListControl final : public ListControl {
 public:
  void SetRowCount(int rows) override;
  int SelectedCount() const override;
  int FirstSelected() const override;
  void ClearSelection() override;
  void SelectRow(int row) override;
  void DeselectRow(int row) override;
  void EnsureVisible(int row) override;
  void RedrawRows(int first, int last) override;
  void DeleteRow(int row) override;
  void Focus() override { ++focusCount; }
  std::string LabelText() const override { return label; }
  void SetLabelText(const std::string& text) override {
    label = text;
    ++labelWrites;
  }

  // What a user does: add a row to the selection.
  void AddToSelection(int row);
  int RowCount() const { return static_cast<int>(selected_.size()); }
  bool IsSelected(int row) const;

  int focusedRow = -1;
  int visibleRow = -1;  // the row last scrolled into view
  int redraws = 0;
  int focusCount = 0;
  int labelWrites = 0;
  std::string label;

 private:
  std::vector<bool> selected_;
};

}  // namespace vyk::store
