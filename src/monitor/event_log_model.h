// The lines of the event log viewer and what it shows of them: the lines newest first, at
// most the viewer's capacity (the oldest go when new ones come), and the filter of the
// search text and the level that the view shows them through.
#pragma once

#include <QAbstractListModel>
#include <QSortFilterProxyModel>
#include <QStringList>

#include <string>
#include <vector>

#include "monitor/event_log.h"

namespace vyk::ui {

class EventLineModel final : public QAbstractListModel {
  Q_OBJECT
 public:
  static constexpr int kLevelRole = Qt::UserRole;

  explicit EventLineModel(std::size_t capacity, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  // Puts new lines (newest first) above the others; the oldest beyond the capacity go.
  // Returns how many went.
  std::size_t Prepend(const std::vector<std::string>& newestFirst);
  void Clear();

 private:
  std::size_t capacity_;
  QStringList lines_;
  std::vector<monitor::EventLevel> levels_;
};

// The levels the viewer offers, in the order of its list: "All", "Errors", "Warnings and errors".
enum class LevelChoice { All, Errors, WarningsAndErrors };

class EventLineFilter final : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  explicit EventLineFilter(QObject* parent = nullptr);
  void SetSearch(const QString& text);
  void SetLevel(LevelChoice level);

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  QString search_;
  LevelChoice level_ = LevelChoice::All;
};

}  // namespace vyk::ui
