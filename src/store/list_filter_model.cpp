/*
 * Hides rows of the source model by testing each column's whole cell text, read from the list
 * logic by source row, against the trimmed filter text.
 */
#include "store/list_filter_model.h"

#include "store/display_text_qt.h"

namespace vyk::ui {

ListFilterModel::ListFilterModel(store::ListKind kind, QObject* parent)
    : QSortFilterProxyModel(parent),
      kind_(kind),
      columns_(static_cast<int>(store::Parameters(kind).columns.size())) {
  // The rows keep the list logic's order; the proxy never sorts.
  setDynamicSortFilter(true);
}

// Trimming comes before the comparison, so adding or removing only outer spaces does not filter
// again.
void ListFilterModel::SetFilterText(const QString& text) {
  QString trimmed = text.trimmed();
  if (trimmed == text_) return;
  text_ = trimmed;
  invalidateFilter();
}

// Reads WholeCellText rather than the shortened CellText, so text past the cell limit still
// matches.
bool ListFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
  if (text_.isEmpty()) return true;
  for (int column = 0; column < columns_; ++column)
    if (DisplayText(store::WholeCellText(kind_, sourceRow, column))
            .contains(text_, Qt::CaseInsensitive))
      return true;
  return false;
}

}  // namespace vyk::ui
