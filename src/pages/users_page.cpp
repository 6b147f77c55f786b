/*
 * Presents the user accounts in a two-column table whose model holds only a row count and reads
 * each visible cell through the page's UserFile. Initialise opens the file and sizes the model.
 * Add, Edit and Delete call the functions in pages/users, then resize the model through Refresh or
 * remove list rows one by one. Account changes are written as they happen, while the web login
 * check box is written only by Apply.
 */
#include "pages/users_page.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

#include "config/safe_files.h"
#include "interaction/interaction.h"
#include "interaction/named_widgets_qt.h"
#include "pages/user_editor_dialog.h"
#include "sheet/change_protocol.h"

namespace vyk::ui {

UserTableModel::UserTableModel(pages::UserFile& file, QObject* parent)
    : QAbstractTableModel(parent), file_(file) {}

// A flat table: any valid parent has no children.
int UserTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}
int UserTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 2;
}

// Cells of one row hit the cached record; moving to another row reads the store again. An
// unreadable row shows empty text rather than nothing.
QVariant UserTableModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  const UserRecord* r = file_.Row(index.row());
  if (!r) return QString();
  return index.column() == 0
             ? QString::fromStdString(pages::FieldText(r->UserName, sizeof r->UserName))
             : QString::fromStdString(pages::FieldText(r->FullName, sizeof r->FullName));
}

// The view's keyboard search lands here. The 0x0F mask keeps only the match type, dropping flags
// such as wrap or case sensitivity. The start and hit count are ignored: the answer is always the
// store's first name beginning with the text, and a row at or beyond the current count yields no
// match.
QModelIndexList UserTableModel::match(const QModelIndex&, int role, const QVariant& value, int,
                                      Qt::MatchFlags flags) const {
  const auto kind = flags & 0x0F;
  if (role != Qt::DisplayRole ||
      (kind != Qt::MatchStartsWith && kind != Qt::MatchExactly && kind != Qt::MatchFixedString))
    return {};
  int found = file_.FindFirst(value.toString().toStdString());
  if (found < 0 || found >= rows_) return {};
  return {index(found, 0)};
}

// A full reset, because the store's count can change by any amount between refreshes; a negative
// count becomes 0.
void UserTableModel::SetRowCount(int rows) {
  beginResetModel();
  rows_ = std::max(rows, 0);
  endResetModel();
}

// Out-of-range rows are ignored, so a stale index cannot unbalance beginRemoveRows and
// endRemoveRows.
void UserTableModel::RemoveListRow(int row) {
  if (row < 0 || row >= rows_) return;
  beginRemoveRows(QModelIndex(), row, row);
  --rows_;
  endRemoveRows();
}

UsersPage::UsersPage(QWidget* parent) : SheetPage("usersPage", parent) {
  webAuth_ = Named(new QCheckBox("&Require user login for web interface", this), "webAuthCheck");
  model_ = new UserTableModel(file_, this);
  list_ = Spoken(Named(new QTableView(this), "userTable"), "User accounts",
                 "User name and full name of each account");
  list_->setModel(model_);
  list_->horizontalHeader()->hide();
  list_->verticalHeader()->hide();
  list_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setShowGrid(false);
  list_->setWordWrap(false);
  list_->setFrameShadow(QFrame::Sunken);
  // Rows are the font height plus 4 pixels.
  list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 4);
  // The filter turns Return, Enter, Insert and Delete on the list into Edit, Add and Delete.
  list_->installEventFilter(this);
  edit_ = Spoken(PageButton(this, "&Edit", "editUserButton"), "Edit user");
  add_ = Spoken(PageButton(this, "A&dd", "addUserButton"), "Add user");
  delete_ = Spoken(PageButton(this, "De&lete", "deleteUserButton"), "Delete users");

  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(edit_);
  buttons->addWidget(add_);
  buttons->addWidget(delete_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(webAuth_);
  layout->addWidget(list_, 1);
  layout->addLayout(buttons);
  setTabOrder(webAuth_, list_);
  setTabOrder(list_, edit_);
  setTabOrder(edit_, add_);
  setTabOrder(add_, delete_);

  // clicked, not toggled, so the setChecked in Initialise does not mark the page as edited.
  connect(webAuth_, &QCheckBox::clicked, this, [this] { NoteEdit(); });
  connect(edit_, &QPushButton::clicked, this, &UsersPage::EditClicked);
  connect(add_, &QPushButton::clicked, this, &UsersPage::AddClicked);
  connect(delete_, &QPushButton::clicked, this, &UsersPage::DeleteClicked);
  connect(list_, &QTableView::doubleClicked, this, [this] { EditClicked(); });
}

// If Open fails, Count returns 0 and the list stays empty.
void UsersPage::Initialise() {
  initialising_ = true;
  webAuth_->setChecked(pages::ReadWebAuth());
  file_.Open();
  model_->SetRowCount(file_.Count());
  if (model_->rowCount() > 0) {
    list_->selectRow(0);
    list_->setCurrentIndex(model_->index(0, 0));
  }
  list_->setFocus();
  initialising_ = false;
}

void UsersPage::Entered() { Refresh(); }

void UsersPage::Refresh() {
  // Selection and current row are captured first, because SetRowCount resets the model and clears
  // them.
  std::vector<int> selected = SelectedRows();
  int current = list_->currentIndex().row();
  file_.DropCache();
  model_->SetRowCount(file_.Count());
  // The selection stays on the rows that remain, as in a list that only changes its count.
  QItemSelection keep;
  // For example, with rows {2, 4} selected and the count now 4, row 2 is kept and row 4 dropped.
  for (int row : selected)
    if (row < model_->rowCount()) keep.select(model_->index(row, 0), model_->index(row, 1));
  if (current >= 0 && current < model_->rowCount())
    list_->selectionModel()->setCurrentIndex(model_->index(current, 0),
                                             QItemSelectionModel::NoUpdate);
  list_->selectionModel()->select(keep, QItemSelectionModel::ClearAndSelect);
}

// Only rows selected across all columns count, so each row appears once; sorted ascending.
std::vector<int> UsersPage::SelectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& i : list_->selectionModel()->selectedRows()) rows.push_back(i.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

bool UsersPage::RunEditor(UserRecord& record) {
  // The dialog lives on the stack, and record changes only when it ends Accepted.
  UserEditor editor(record, file_.Handle(), this);
  if (editor.exec() != QDialog::Accepted) return false;
  record = editor.Record();
  return true;
}

void UsersPage::EditClicked() {
  std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  // Only the first selected row is edited.
  if (pages::EditUser(file_, rows.front(), [this](UserRecord& r) { return RunEditor(r); }))
    Refresh();
}

void UsersPage::AddClicked() {
  if (pages::AddUser(file_, [this](UserRecord& r) { return RunEditor(r); })) Refresh();
}

void UsersPage::DeleteClicked() {
  std::vector<int> rows = SelectedRows();
  // rows is already sorted and free of duplicates, matching the order in which DeleteUsers removes
  // them.
  int removed = pages::DeleteUsers(file_, rows);
  // Each earlier removal shifts later rows up by one. For example, rows {1, 3} with two removed
  // take out list row 1, then 3 - 1 = 2.
  for (int k = 0; k < removed; ++k) model_->RemoveListRow(rows[static_cast<std::size_t>(k)] - k);
}

bool UsersPage::Apply() {
  // Only the web login switch waits for Apply; on failure the reason is shown and false is
  // returned.
  if (!pages::WriteWebAuth(webAuth_->isChecked())) {
    ShowError("The web login setting could not be saved: " +
              config::WriteProblemOr("SMSGW.INI is not writable."));
    return false;
  }
  app::AppliedUsersPage();
  return true;
}

bool UsersPage::CanCancel() { return app::ConfirmCancel(app::Flags().configChanged); }

bool UsersPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_ && event->type() == QEvent::KeyPress) {
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter: EditClicked(); return true;
      case Qt::Key_Insert: AddClicked(); return true;
      // Each of these keys is consumed; any other key goes to the base filter.
      case Qt::Key_Delete: DeleteClicked(); return true;
      default: break;
    }
  }
  return SheetPage::eventFilter(watched, event);
}

}  // namespace vyk::ui
