// The filter of a message list window: between the list's model and its view, it shows only
// the rows in which some column holds the typed text (letter case ignored). It reads the
// entries the window already holds, so typing never rescans the store; the order stays the
// list logic's.
#pragma once

#include <QSortFilterProxyModel>

#include "store/list_window_logic.h"

namespace vyk::ui {

class ListFilterModel final : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  explicit ListFilterModel(store::ListKind kind, QObject* parent = nullptr);

  // The text to look for; empty shows every row.
  void SetFilterText(const QString& text);
  const QString& FilterText() const { return text_; }
  bool Filtering() const { return !text_.isEmpty(); }

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  store::ListKind kind_;
  int columns_;
  QString text_;
};

}  // namespace vyk::ui
