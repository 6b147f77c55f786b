// The 2-Way page: received SMS and MMS processing, routing to a local user or through the
// 2-way command table, the command character set, and MMS routing through MM7 or a PHP
// upload.
#pragma once

#include <QAbstractTableModel>

#include <functional>

#include "pages/commands.h"
#include "pages/two_way.h"
#include "sheet/sheet_page.h"
#include "store/list_window_logic.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableView;
class QVBoxLayout;

namespace vyk::ui {

// The command table's model: each entry stays one CommandEntry text and is shown in three
// columns (prefix, command, response flag).
class CommandTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit CommandTableModel(const pages::CommandTable& table, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  void Reset();

 private:
  const pages::CommandTable& table_;
};

class TwoWayPage : public SheetPage {
  Q_OBJECT
 public:
  explicit TwoWayPage(QWidget* parent = nullptr);

  // The received SMS and MMS windows the View buttons open (modal, owned by the page); the
  // buttons stay disabled while no opener is set. Same form as the Status page's hook.
  using ListOpener = std::function<void(store::ListKind kind, QWidget* owner)>;
  static void SetListOpener(ListOpener opener);

  void Initialise() override;
  void Entered() override;
  bool CanLeave() override;
  bool Apply() override;
  bool CanCancel() override;

  void AddClicked();
  void EditClicked();
  void RemoveClicked();
  void ConfigureClicked();

  const pages::CommandTable& Commands() const { return table_; }
  int SelectedCommand() const;

 private:
  // The constructor's parts, called in this order.
  void BuildSmsControls();   // Process received SMS, View, local user or command processor
  void BuildCommandTable();  // the table, Add/Edit/Remove, the character set
  void BuildMmsControls();   // Process received MMS, MMS-IN and View, MM7 and Configure
  void LayOutSms(QVBoxLayout* layout);
  void LayOutCommandTable(QVBoxLayout* layout);
  void LayOutMms(QVBoxLayout* layout);
  void OrderTabs();
  void ConnectSignals();

  void UpdateEnabling();
  void FillUserCombo();
  void SelectCommand(int index);
  bool RunEditor(std::string& entry);
  void OpenList(store::ListKind kind);

  pages::LocalUserList users_;
  pages::CommandTable table_;
  CommandTableModel* model_;

  QCheckBox* receiveSms_;
  QPushButton* viewSms_;
  QRadioButton* routeLocal_;
  QComboBox* userList_;
  QRadioButton* useCommands_;
  QLabel* tableLabel_;
  QTableView* commands_;
  QPushButton* add_;
  QPushButton* edit_;
  QPushButton* remove_;
  QLabel* charsetLabel_;
  QComboBox* charset_;
  QCheckBox* receiveMms_;
  QRadioButton* mmsIn_;
  QPushButton* viewMms_;
  QRadioButton* mm7_;
  QPushButton* configure_;
};

}  // namespace vyk::ui
