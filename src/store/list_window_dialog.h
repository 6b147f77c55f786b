// The message list window, one dialog for the four kinds (outbound SMS queue, outbound MMS
// queue, received SMS, received MMS): the count label, a filter field, the message list over
// the list logic, OK and Cancel. Header clicks sort, Enter or a double-click opens the
// selected message, Delete deletes the selected messages, Ctrl+C copies them, the context
// menu offers the three, and a timer refreshes the list every minute. The window can be
// resized; its size and column widths are kept per kind for the next opening.
#pragma once

#include <QDialog>

#include <memory>
#include <vector>

#include "store/list_window_logic.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QTimer;

namespace vyk::ui {

class ListFilterModel;
class ListModel;
class TableListControl;

class ListWindowDialog final : public QDialog {
  Q_OBJECT
 public:
  explicit ListWindowDialog(store::ListKind kind, QWidget* parent = nullptr);
  ~ListWindowDialog() override;

  store::ListKind Kind() const { return kind_; }
  QTableView* View() const { return view_; }
  // The model of every row of the list logic; the view shows Filter()'s rows.
  ListModel* Model() const { return model_; }
  ListFilterModel* Filter() const { return filter_; }
  store::ListControl& Control();

  // What the refresh timer does (tests call it directly rather than wait a minute).
  void Refresh();
  // The order the rows are shown in, as a sort state (+n ascending, -n descending by
  // column n; 0 for the scan order); the header's indicator shows it.
  int ShownOrder() const { return shownOrder_; }

  // The selected rows as tab-separated lines, the column titles first (tabs, line breaks and
  // backslashes inside a cell written as in the headless listing); empty without a selection.
  QString SelectedRowsText() const;
  // Puts SelectedRowsText on the clipboard (Ctrl+C and the context menu's "Copy").
  void CopySelected();
  // The context menu: "Open", "Copy" and "Delete" for the selected rows.
  std::unique_ptr<QMenu> ContextMenu();
  // The tooltip of a shown cell: its whole text when the column shows it cut, else empty.
  QString CutCellToolTip(const QModelIndex& shown) const;

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The constructor's parts: the count label and the filter (returns the filter's label),
  // the table with its models, the layout of both and the buttons, the signals.
  QLabel* BuildFilterControls();
  void BuildTable(const QString& title);
  void LayOut(QLabel* filterLabel);
  void ConnectSignals();

  void ApplyColumnWidths();
  void RestoreLayout();
  void SaveLayout();
  void ShowOrder(int sortState);
  void HeaderClicked(int column);
  void OpenMessage();
  void DeleteMessages();

  store::ListKind kind_;
  QLabel* label_;
  QLineEdit* filterEdit_;
  QTableView* view_;
  QPushButton* ok_;
  QPushButton* cancel_;
  ListModel* model_;
  ListFilterModel* filter_;
  QTimer* timer_;
  std::unique_ptr<TableListControl> control_;
  std::vector<int> rememberedWidths_;  // from the last opening of this kind; empty: none
  bool widthsApplied_ = false;
  int shownOrder_ = 0;  // the order the rows are in, as a sort state
};

// Runs the window of a kind modally over `owner`; 1 after OK, 0 after Cancel.
int RunListWindow(store::ListKind kind, QWidget* owner);

}  // namespace vyk::ui
