/*
 * Holds the viewer's lines in EventLineModel, newest at row 0, with each line's level kept in a
 * parallel vector at the same index. EventLineFilter shows them through a level check, read
 * through kLevelRole, and a search match against the displayed line. Prepend and Clear announce
 * every change with the begin/end calls, so the proxy and any view on it follow without a reset.
 */
#include "monitor/event_log_model.h"

namespace vyk::ui {

EventLineModel::EventLineModel(std::size_t capacity, QObject* parent)
    : QAbstractListModel(parent), capacity_(capacity) {}

int EventLineModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant EventLineModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= lines_.size()) return {};
  if (role == Qt::DisplayRole) return lines_[index.row()];
  // The level comes from levels_, which Prepend keeps at the same length and order as lines_.
  if (role == kLevelRole) return static_cast<int>(levels_[static_cast<std::size_t>(index.row())]);
  return {};
}

std::size_t EventLineModel::Prepend(const std::vector<std::string>& newestFirst) {
  // With capacity 5 and 3 lines held, 4 new lines insert rows 0 to 3, making 7, and the block
  // below removes rows 5 and 6, returning 2. With 7 new lines, only the newest 5 are inserted (2
  // dropped), then the 3 old ones go too, returning 5.
  std::size_t count = std::min(newestFirst.size(), capacity_);
  if (count > 0) {
    beginInsertRows(QModelIndex(), 0, static_cast<int>(count) - 1);
    QStringList lines;
    std::vector<monitor::EventLevel> levels;
    lines.reserve(static_cast<qsizetype>(count));
    levels.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      const std::string& line = newestFirst[i];
      lines << QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
      levels.push_back(monitor::LevelOfLine(line));
    }
    lines_ = lines + lines_;
    levels_.insert(levels_.begin(), levels.begin(), levels.end());
    endInsertRows();
  }
  std::size_t dropped = newestFirst.size() - count;
  // Trimming runs even when nothing was inserted, so the model never ends above its capacity.
  if (static_cast<std::size_t>(lines_.size()) > capacity_) {
    const int first = static_cast<int>(capacity_);
    dropped += static_cast<std::size_t>(lines_.size()) - capacity_;
    beginRemoveRows(QModelIndex(), first, static_cast<int>(lines_.size()) - 1);
    lines_.resize(first);
    levels_.resize(capacity_);
    endRemoveRows();
  }
  return dropped;
}

void EventLineModel::Clear() {
  beginResetModel();
  lines_.clear();
  levels_.clear();
  endResetModel();
}

EventLineFilter::EventLineFilter(QObject* parent) : QSortFilterProxyModel(parent) {
  setDynamicSortFilter(true);  // new lines are filtered as they come, and keep their order
}

void EventLineFilter::SetSearch(const QString& text) {
  if (text == search_) return;
  search_ = text;
  invalidateFilter();
}

void EventLineFilter::SetLevel(LevelChoice level) {
  if (level == level_) return;
  level_ = level;
  invalidateFilter();
}

// A row passes only when both the level and the search allow it. Errors keeps Error lines,
// Warnings and errors drops Info lines, and All keeps every level. An empty search matches every
// line; otherwise the text must occur somewhere in the line, ignoring case.
bool EventLineFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
  auto level = static_cast<monitor::EventLevel>(index.data(EventLineModel::kLevelRole).toInt());
  if (level_ == LevelChoice::Errors && level != monitor::EventLevel::Error) return false;
  if (level_ == LevelChoice::WarningsAndErrors && level == monitor::EventLevel::Info) return false;
  return search_.isEmpty() || index.data().toString().contains(search_, Qt::CaseInsensitive);
}

}  // namespace vyk::ui
