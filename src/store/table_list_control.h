// The list control of a message list window on Qt: binds the list logic to the table view,
// its model and the count label (row count, selection, focus, redraw, scrolling, row
// removal, label).
#pragma once

#include "store/list_control.h"

class QLabel;
class QTableView;

namespace vyk::ui {

class ListModel;

class TableListControl final : public store::ListControl {
 public:
  TableListControl(QTableView* view, ListModel* model, QLabel* label);

  void SetRowCount(int rows) override;
  int SelectedCount() const override;
  int FirstSelected() const override;
  void ClearSelection() override;
  void SelectRow(int row) override;
  void EnsureVisible(int row) override;
  void RedrawRows(int first, int last) override;
  void DeleteRow(int row) override;
  void Focus() override;
  std::string LabelText() const override;
  void SetLabelText(const std::string& text) override;

 private:
  QTableView* view_;
  ListModel* model_;
  QLabel* label_;
};

}  // namespace vyk::ui
