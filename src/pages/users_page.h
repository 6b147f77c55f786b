// The Users page: the gateway's user accounts in a list that reads one record at a time
// from the user file, Add / Edit / Delete (effective at once), and the web login switch.
#pragma once

#include <QAbstractTableModel>

#include "pages/users.h"
#include "sheet/sheet_page.h"

class QCheckBox;
class QPushButton;
class QTableView;

namespace vyk::ui {

// The list's model: a row count, and each visible cell asked of the page's user file.
class UserTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit UserTableModel(pages::UserFile& file, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  // Type-ahead: an exact or prefix search for the typed text asks the user file.
  QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                        Qt::MatchFlags flags) const override;

  void SetRowCount(int rows);
  void RemoveListRow(int row);

 private:
  pages::UserFile& file_;
  int rows_ = 0;
};

class UsersPage : public SheetPage {
  Q_OBJECT
 public:
  explicit UsersPage(QWidget* parent = nullptr);

  void Initialise() override;
  void Entered() override;
  bool Apply() override;
  bool CanCancel() override;

  void EditClicked();
  void AddClicked();
  void DeleteClicked();
  // Asks the count again, drops the cached record and redraws.
  void Refresh();

  QTableView* List() const { return list_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool RunEditor(UserRecord& record);
  std::vector<int> SelectedRows() const;

  pages::UserFile file_;
  UserTableModel* model_;
  QCheckBox* webAuth_;
  QTableView* list_;
  QPushButton* edit_;
  QPushButton* add_;
  QPushButton* delete_;
};

}  // namespace vyk::ui
