/*
 * Builds the 2-Way page's widgets, loads them from the settings in Initialise and writes them back
 * in Apply. CommandTableModel shows the page's own CommandTable through a reference and has no
 * finer signals, so each change to the table must be followed by Reset and then a new selection.
 * Clicks on the check boxes and radio buttons mark an edit and re-run UpdateEnabling, which sets
 * every control's enabled state from the checked states. The user list is filled in Initialise and
 * topped up on each Entered. Both View buttons call one process-wide opener set through
 * SetListOpener.
 */
#include "pages/two_way_page.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

#include "config/safe_files.h"
#include "interaction/interaction.h"
#include "interaction/named_widgets_qt.h"
#include "pages/command_editor_dialog.h"
#include "pages/mm7_dialog.h"
#include "sheet/change_protocol.h"

namespace vyk::ui {

namespace {

// One function-local static shared by every TwoWayPage. It stays empty until SetListOpener is
// called, and UpdateEnabling and OpenList test it.
TwoWayPage::ListOpener& ListOpenerSlot() {
  static TwoWayPage::ListOpener opener;
  return opener;
}

}  // namespace

CommandTableModel::CommandTableModel(const pages::CommandTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table) {}

int CommandTableModel::rowCount(const QModelIndex& parent) const {
  // A flat table: only the invisible root reports rows or columns.
  return parent.isValid() ? 0 : table_.Size();
}
int CommandTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 3;
}

// Each entry is one tab-separated string. Column n skips n tabs; columns 0 and 1 stop at the next
// tab, and column 2 takes the rest. For "a\tb\tc", column 1 skips "a\t" and shows "b". An entry
// with too few tabs shows an empty cell.
QVariant CommandTableModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= table_.Size()) return {};
  std::string_view entry = table_.At(index.row());
  for (int column = 0; column < index.column(); ++column) {
    std::size_t tab = entry.find('\t');
    if (tab == std::string_view::npos) return QString();
    entry.remove_prefix(tab + 1);
  }
  // Column 2 keeps any further tabs as part of its text.
  if (index.column() < 2) entry = entry.substr(0, entry.find('\t'));
  return QString::fromUtf8(entry.data(), static_cast<int>(entry.size()));
}

// Rebuilds the whole view from the table. The reset also drops the view's selection, which is why
// every caller follows it with SelectCommand.
void CommandTableModel::Reset() {
  beginResetModel();
  endResetModel();
}

void TwoWayPage::SetListOpener(ListOpener opener) { ListOpenerSlot() = std::move(opener); }

// Every widget must exist before the layouts and the tab order refer to it.
TwoWayPage::TwoWayPage(QWidget* parent) : SheetPage("twoWayPage", parent) {
  BuildSmsControls();
  BuildCommandTable();
  BuildMmsControls();
  auto* layout = new QVBoxLayout(this);
  LayOutSms(layout);
  LayOutCommandTable(layout);
  LayOutMms(layout);
  OrderTabs();
  ConnectSignals();
}

void TwoWayPage::BuildSmsControls() {
  receiveSms_ = Named(new QCheckBox("&Process received SMS Messages", this), "processSmsCheck");
  receiveSms_->setToolTip(
      "The gateway service handles the SMS the modem receives: passes each one to a local user or "
      "to the command processor");
  viewSms_ = Spoken(PageButton(this, "&View", "viewSmsInButton"), "View received SMS messages");
  routeLocal_ = Named(new QRadioButton("Route SMS to &local user", this), "routeLocalRadio");
  routeLocal_->setToolTip("Every received SMS goes to the chosen user's SMPP connection");
  userList_ = Named(new QComboBox(this), "localUserCombo");
  SpokenCombo(userList_, "Local user");
  userList_->setToolTip("The user that receives every SMS; only users with SMPP login are listed");
  userList_->setMinimumContentsLength(20);
  useCommands_ = Named(new QRadioButton("&Use 2-way command processor", this), "useCommandsRadio");
  useCommands_->setToolTip(
      "The first word of a received SMS chooses a command of the table below, which runs with the "
      "message; its response text can go back to the sender");
  // The group makes the two radios exclusive. It is parented to the page and not kept in a member.
  auto* smsGroup = new QButtonGroup(this);
  smsGroup->addButton(routeLocal_);
  smsGroup->addButton(useCommands_);
}

void TwoWayPage::BuildCommandTable() {
  tableLabel_ = Label(this, "Received SMS &Command Table", "commandTableLabel");
  model_ = new CommandTableModel(table_, this);
  commands_ = Spoken(Named(new QTableView(this), "commandTable"), "Received SMS command table",
                     "Prefix, command and whether it returns response text, one command a row");
  tableLabel_->setBuddy(commands_);
  commands_->setModel(model_);
  commands_->horizontalHeader()->hide();
  commands_->verticalHeader()->hide();
  commands_->setSelectionBehavior(QAbstractItemView::SelectRows);
  commands_->setSelectionMode(QAbstractItemView::SingleSelection);
  commands_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  commands_->setShowGrid(false);
  commands_->setWordWrap(false);
  commands_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Rows a little taller than one line of text.
  commands_->verticalHeader()->setDefaultSectionSize(commands_->fontMetrics().height() + 4);
  {
    // Columns where the list's tab stops stood (50 and 300 dialog units), 1500 pixels in all.
    int unit = commands_->fontMetrics().averageCharWidth();
    // A horizontal dialog unit is a quarter of the average character width. With 8-pixel
    // characters, first is 100, second is 500 (the 250 units between the stops), and the last
    // column is 900, never below 48.
    int first = unit * 50 / 4, second = unit * 250 / 4;
    commands_->setColumnWidth(0, first);
    commands_->setColumnWidth(1, second);
    commands_->setColumnWidth(2, std::max(unit * 6, 1500 - first - second));
  }
  add_ = Spoken(PageButton(this, "&Add", "addCommandButton"), "Add command");
  edit_ = Spoken(PageButton(this, "&Edit", "editCommandButton"), "Edit command");
  remove_ = Spoken(PageButton(this, "&Remove", "removeCommandButton"), "Remove command");
  charsetLabel_ = Label(this, "Command Character &Set:", "charsetLabel");
  charset_ = Named(new QComboBox(this), "charsetCombo");
  SpokenCombo(charset_, "Command character set");
  charset_->setToolTip("The character set in which the commands receive the message text");
  charsetLabel_->setBuddy(charset_);
  // Only the built-in names are added here. Initialise appends an unknown stored name past the
  // current count.
  for (const std::string& name : pages::CharacterSets())
    charset_->addItem(QString::fromStdString(name));
}

void TwoWayPage::BuildMmsControls() {
  receiveMms_ = Named(new QCheckBox("Process received &MMS Messages", this), "processMmsCheck");
  receiveMms_->setToolTip(
      "The gateway service handles the MMS the modem receives (Receive MMS Messages on the Modem "
      "page)");
  mmsIn_ = Named(new QRadioButton("Receive to MMS-&IN Directory", this), "mmsInRadio");
  mmsIn_->setToolTip("Received MMS stay in the MMS-IN directory, where View lists them");
  viewMms_ = Spoken(PageButton(this, "Vie&w", "viewMmsInButton"), "View received MMS messages");
  mm7_ = Named(new QRadioButton("R&oute via MM7 or PHP Upload", this), "mm7RouteRadio");
  mm7_->setToolTip(
      "Received MMS are passed on to a server over MM7 or a PHP upload, set up with Configure");
  configure_ =
      Spoken(PageButton(this, "Con&figure", "configureMm7Button"), "Configure MM7 or PHP upload");
  auto* mmsGroup = new QButtonGroup(this);
  mmsGroup->addButton(mmsIn_);
  mmsGroup->addButton(mm7_);
}

void TwoWayPage::LayOutSms(QVBoxLayout* layout) {
  auto* smsRow = new QHBoxLayout();
  smsRow->addWidget(receiveSms_);
  smsRow->addStretch();
  smsRow->addWidget(viewSms_);
  layout->addLayout(smsRow);
  auto* sms = new QGridLayout();
  // Indents the routing choices under their check box.
  sms->setContentsMargins(20, 0, 0, 0);
  sms->addWidget(routeLocal_, 0, 0);
  sms->addWidget(userList_, 0, 1, Qt::AlignLeft);
  sms->addWidget(useCommands_, 1, 0, 1, 2);
  sms->setColumnStretch(1, 1);
  layout->addLayout(sms);
}

void TwoWayPage::LayOutCommandTable(QVBoxLayout* layout) {
  auto* table = new QGridLayout();
  table->setContentsMargins(40, 0, 0, 0);
  table->addWidget(tableLabel_, 0, 0);
  table->addWidget(commands_, 1, 0, 4, 1);
  table->addWidget(add_, 1, 1);
  table->addWidget(edit_, 2, 1);
  table->addWidget(remove_, 3, 1);
  table->setRowStretch(4, 1);
  auto* charsetRow = new QHBoxLayout();
  charsetRow->addWidget(charsetLabel_);
  charsetRow->addWidget(charset_);
  charsetRow->addStretch();
  table->addLayout(charsetRow, 5, 0, 1, 2);
  // Stretch 1 gives the command table the page's spare height.
  layout->addLayout(table, 1);
}

void TwoWayPage::LayOutMms(QVBoxLayout* layout) {
  layout->addWidget(receiveMms_);
  auto* mms = new QGridLayout();
  mms->setContentsMargins(20, 0, 0, 0);
  mms->addWidget(mmsIn_, 0, 0);
  mms->addWidget(viewMms_, 0, 1);
  mms->addWidget(mm7_, 1, 0);
  mms->addWidget(configure_, 1, 1);
  mms->setColumnStretch(0, 1);
  layout->addLayout(mms);
}

void TwoWayPage::OrderTabs() {
  QWidget* order[] = {receiveSms_, viewSms_, routeLocal_, userList_, useCommands_,
                      commands_,   add_,     edit_,       remove_,   charset_,
                      receiveMms_, mmsIn_,   viewMms_,    mm7_,      configure_};
  // Chains each widget to the next, so Tab follows the array's order.
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

void TwoWayPage::ConnectSignals() {
  // These buttons change which controls apply, so they also re-run UpdateEnabling. clicked fires
  // only for the user, so setChecked in Initialise does not mark an edit.
  auto clicked = [this] {
    NoteEdit();
    UpdateEnabling();
  };
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
           receiveSms_, routeLocal_, useCommands_, receiveMms_, mmsIn_, mm7_})
    connect(b, &QAbstractButton::clicked, this, clicked);
  // activated fires only on a user's choice, not on setCurrentIndex.
  connect(userList_, &QComboBox::activated, this, [this] { NoteEdit(); });
  connect(charset_, &QComboBox::activated, this, [this] { NoteEdit(); });
  connect(add_, &QPushButton::clicked, this, &TwoWayPage::AddClicked);
  connect(edit_, &QPushButton::clicked, this, &TwoWayPage::EditClicked);
  connect(remove_, &QPushButton::clicked, this, &TwoWayPage::RemoveClicked);
  connect(configure_, &QPushButton::clicked, this, &TwoWayPage::ConfigureClicked);
  connect(viewSms_, &QPushButton::clicked, this,
          [this] { OpenList(store::ListKind::ReceivedSms); });
  connect(viewMms_, &QPushButton::clicked, this,
          [this] { OpenList(store::ListKind::ReceivedMms); });
}

void TwoWayPage::Initialise() {
  initialising_ = true;
  const std::string modemName = pages::CurrentModemName();
  pages::TwoWaySettings s = pages::ReadTwoWay(modemName);
  receiveSms_->setChecked(s.receiveSms);
  // A failed read leaves the combo empty, so Find returns -1 and the local-user route is not
  // restored.
  users_.Fill();
  FillUserCombo();
  if (!modemName.empty()) {
    // at > 0 rules out both not found (-1) and the empty entry. A stored user without SMPP login
    // is dropped, and the command processor is used instead. A routed user turns the SMS box on
    // even if ReceiveSMS read "No".
    int at = s.routeLocal.empty() ? -1 : users_.Find(s.routeLocal);
    if (at > 0) {
      userList_->setCurrentIndex(at);
      routeLocal_->setChecked(true);
      receiveSms_->setChecked(true);
    }
    if (s.mm7Routing) mm7_->setChecked(true);
  }
  // Command processor and MMS-IN are the fallbacks, so each group has a checked radio.
  if (!routeLocal_->isChecked()) useCommands_->setChecked(true);
  if (!mm7_->isChecked()) mmsIn_->setChecked(true);
  // A stored name the list does not know is shown, and kept, as it stands.
  pages::CharsetChoice charsets = pages::CharsetChoiceFor(s.charset);
  // Only names beyond the combo's current count are added. With the built-ins already there, that
  // is at most the appended stored name.
  for (std::size_t i = static_cast<std::size_t>(charset_->count()); i < charsets.names.size(); ++i)
    charset_->addItem(QString::fromStdString(charsets.names[i]));
  charset_->setCurrentIndex(charsets.selected);
  table_.Clear();
  for (std::string& entry : s.commands) table_.Insert(std::move(entry));
  model_->Reset();
  // Selects the first command, or clears the selection when the table is empty.
  SelectCommand(table_.Size() > 0 ? 0 : -1);
  // ReceiveMMS is loaded only with SMS on, matching WriteTwoWay, which stores "No" for MMS without
  // SMS.
  if (receiveSms_->isChecked()) receiveMms_->setChecked(s.receiveMms);
  // Called once all states are set, since enabling depends on every check box and radio.
  UpdateEnabling();
  initialising_ = false;
}

void TwoWayPage::FillUserCombo() {
  // Remembers the chosen user by name across the refill. Index 0, the empty entry, is not
  // remembered.
  QString selected = userList_->currentIndex() > 0 ? userList_->currentText() : QString();
  userList_->clear();
  for (const std::string& name : users_.Names()) userList_->addItem(QString::fromStdString(name));
  // Find ignores case. If the name is gone, -1 leaves nothing selected.
  if (!selected.isEmpty()) userList_->setCurrentIndex(users_.Find(selected.toStdString()));
  else if (userList_->count() > 0) userList_->setCurrentIndex(0);
}

// Disabling keeps the checked states, so Apply and CanLeave still read them. MMS choices need both
// boxes on, and Configure also needs MM7 chosen.
void TwoWayPage::UpdateEnabling() {
  bool sms = receiveSms_->isChecked();
  bool mms = sms && receiveMms_->isChecked();
  routeLocal_->setEnabled(sms);
  useCommands_->setEnabled(sms);
  userList_->setEnabled(sms && routeLocal_->isChecked());
  bool commands = sms && useCommands_->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{tableLabel_, commands_, add_, edit_, remove_,
                                                    charsetLabel_, charset_})
    w->setEnabled(commands);
  receiveMms_->setEnabled(sms);
  mmsIn_->setEnabled(mms);
  mm7_->setEnabled(mms);
  configure_->setEnabled(mms && mm7_->isChecked());
  // The View buttons depend only on an opener being set, not on the check boxes.
  bool opener = static_cast<bool>(ListOpenerSlot());
  viewSms_->setEnabled(opener);
  viewMms_->setEnabled(opener);
}

void TwoWayPage::Entered() {
  // Picks up users given SMPP login since the page was last shown. The combo is rebuilt only when
  // the user file could be read.
  if (users_.TopUp()) FillUserCombo();
  UpdateEnabling();
}

bool TwoWayPage::CanLeave() {
  // With SMS off neither routing nor MMS applies, so nothing is checked.
  if (!receiveSms_->isChecked()) return true;
  // The local-user check comes first. Each failure puts focus on the control that fixes it.
  if (routeLocal_->isChecked() && userList_->currentIndex() <= 0) {
    ShowOwned(pages::kSelectLocalUser, Icon::Error);
    userList_->setFocus();
    return false;
  }
  // The INI is read again on each check, so a save made through Configure counts at once.
  if (receiveMms_->isChecked() && mm7_->isChecked() && !pages::Mm7RouteConfigured()) {
    ShowOwned(pages::kMm7NotConfigured, Icon::Error);
    configure_->setFocus();
    return false;
  }
  return true;
}

bool TwoWayPage::Apply() {
  pages::TwoWayChoices c;
  c.receiveSms = receiveSms_->isChecked();
  c.receiveMms = receiveMms_->isChecked();
  // RouteLocal stays empty unless a real user is chosen, and WriteTwoWay then removes the key.
  if (routeLocal_->isChecked() && userList_->currentIndex() > 0)
    c.routeLocal = userList_->currentText().toStdString();
  // May be "(default)", which WriteTwoWay turns into removing the key.
  c.charset = charset_->currentText().toStdString();
  c.mm7Routing = mm7_->isChecked();
  c.commands = table_.Entries();
  // The modem's keys go to the modem named now: "Change Modem" may have chosen another
  // since the page was made.
  if (!pages::WriteTwoWay(c, pages::CurrentModemName())) {
    ShowError("The 2-way settings could not be saved: " +
              config::WriteProblemOr("SMSGW.INI is not writable."));
    return false;
  }
  app::AppliedSettingsPage();
  return true;
}

bool TwoWayPage::CanCancel() { return app::ConfirmCancel(app::Flags().configChanged); }

int TwoWayPage::SelectedCommand() const {
  // Single selection, so at most one row is returned. -1 means none.
  QModelIndexList rows = commands_->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.front().row();
}

void TwoWayPage::SelectCommand(int index) {
  // Cleared first, so an index outside the table, such as -1, leaves nothing selected.
  commands_->clearSelection();
  if (index < 0 || index >= table_.Size()) return;
  commands_->selectRow(index);
  commands_->scrollTo(model_->index(index, 0));
}

bool TwoWayPage::RunEditor(std::string& entry) {
  CommandEditor editor(entry, this);
  // On cancel the entry keeps its value and false is returned. The table is changed only after an
  // OK.
  if (editor.exec() != QDialog::Accepted) return false;
  entry = editor.Entry();
  return true;
}

void TwoWayPage::AddClicked() {
  int at = pages::AddCommand(table_, [this](std::string& e) { return RunEditor(e); });
  // A negative result means nothing changed, so the model, selection and edit flag are left as
  // they are.
  if (at < 0) return;
  model_->Reset();
  SelectCommand(at);
  NoteEdit();
}

void TwoWayPage::EditClicked() {
  // With nothing selected, -1 is passed, and a negative result is handled the same way.
  int at = pages::EditCommand(table_, SelectedCommand(),
                              [this](std::string& e) { return RunEditor(e); });
  if (at < 0) return;
  model_->Reset();
  SelectCommand(at);
  NoteEdit();
}

void TwoWayPage::RemoveClicked() {
  int index = SelectedCommand();
  // Remove acts only on a selected row, and SelectCommand then selects the row RemoveCommand
  // returns.
  if (index < 0) return;
  int next = pages::RemoveCommand(table_, index);
  model_->Reset();
  SelectCommand(next);
  NoteEdit();
}

void TwoWayPage::ConfigureClicked() {
  // The result is ignored and no edit is noted. The dialog's setup is checked again in CanLeave.
  Mm7Dialog dialog(this);
  dialog.exec();
}

void TwoWayPage::OpenList(store::ListKind kind) {
  // Does nothing without an opener; the View buttons are disabled then anyway.
  if (ListOpenerSlot()) ListOpenerSlot()(kind, this);
}

}  // namespace vyk::ui
