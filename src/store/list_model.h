// The table model of a message list window, in the manner of an owner-data list: it keeps
// only the row count and answers every cell the view asks for from the list logic
// (CellText under the kind's lock). The entries stay in the list logic; nothing is copied.
#pragma once

#include <QAbstractTableModel>

#include "store/list_window_logic.h"

namespace vyk::ui {

class ListModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit ListModel(store::ListKind kind, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  // What the list control tells the view.
  void SetRowCount(int rows);
  void RowsChanged(int first, int last);
  void RemoveRow(int row);

  // The cells asked for since the last reset (tests check that only visible rows are).
  int CellRequests() const { return requests_; }
  int HighestRowRequested() const { return highestRow_; }
  void ResetRequestCount() {
    requests_ = 0;
    highestRow_ = -1;
  }

 private:
  store::ListKind kind_;
  int rows_ = 0;
  int columns_;
  mutable int requests_ = 0;
  mutable int highestRow_ = -1;
};

}  // namespace vyk::ui
