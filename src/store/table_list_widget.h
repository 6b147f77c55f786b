// The list control of a message list window on Qt: binds the list logic to the table view,
// its model, the filter between them and the count label (row count, selection, focus,
// redraw, scrolling, row removal, label). The list logic speaks of its own rows; the view
// shows the rows the filter lets through, and the control maps between the two.
#pragma once

#include <string>

#include "store/list_control.h"

class QLabel;
class QTableView;

namespace vyk::ui {

class ListFilterModel;
class ListModel;

class TableListControl final : public store::ListControl {
 public:
  TableListControl(QTableView* view, ListModel* model, ListFilterModel* filter, QLabel* label);

  void SetRowCount(int rows) override;
  int SelectedCount() const override;
  int FirstSelected() const override;
  void ClearSelection() override;
  void SelectRow(int row) override;
  void DeselectRow(int row) override;
  void EnsureVisible(int row) override;
  void RedrawRows(int first, int last) override;
  void DeleteRow(int row) override;
  void Focus() override;
  std::string LabelText() const override;
  void SetLabelText(const std::string& text) override;

  // The list logic's rows of the selected rows, in the order shown.
  std::vector<int> SelectedRows() const;
  // Shows the label again: the list logic's text, and while a filter is on, " (N shown)".
  void UpdateLabel();

 private:
  QTableView* view_;
  ListModel* model_;
  ListFilterModel* filter_;
  QLabel* label_;
  std::string text_;  // the label as the list logic set it
};

}  // namespace vyk::ui
