// The message list window, one dialog for the four kinds (outbound SMS queue, outbound MMS
// queue, received SMS, received MMS): the count label, the message list over the list logic,
// OK and Cancel. Header clicks sort, Enter or a double-click
// opens the selected message, Delete deletes the selected messages, and a timer refreshes
// the list every minute.
#pragma once

#include <QDialog>

#include <memory>

#include "store/list_window.h"

class QLabel;
class QTableView;
class QTimer;

namespace vyk::ui {

class ListModel;
class TableListControl;

class ListWindowDialog final : public QDialog {
  Q_OBJECT
 public:
  explicit ListWindowDialog(store::ListKind kind, QWidget* parent = nullptr);
  ~ListWindowDialog() override;

  store::ListKind Kind() const { return kind_; }
  QTableView* View() const { return view_; }
  ListModel* Model() const { return model_; }
  store::ListControl& Control();

  // What the refresh timer does (tests call it directly rather than wait a minute).
  void Refresh();
  // The order the rows are shown in, as a sort state (+n ascending, -n descending by
  // column n; 0 for the scan order); the header's indicator shows it.
  int ShownOrder() const { return shownOrder_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ApplyColumnWidths();
  void ShowOrder(int sortState);
  void HeaderClicked(int column);
  void OpenMessage();
  void DeleteMessages();

  store::ListKind kind_;
  QLabel* label_;
  QTableView* view_;
  ListModel* model_;
  QTimer* timer_;
  std::unique_ptr<TableListControl> control_;
  bool widthsApplied_ = false;
  int shownOrder_ = 0;  // the order the rows are in, as a sort state
};

// Runs the window of a kind modally over `owner`; 1 after OK, 0 after Cancel.
int RunListWindow(store::ListKind kind, QWidget* owner);

}  // namespace vyk::ui
