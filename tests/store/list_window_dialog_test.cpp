// The message list windows over a real store in the test program's data directory: one
// run of every case per window kind.
#include "store/list_window_dialog.h"

#include <sys/stat.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "app/console_qt.h"
#include "config/paths.h"
#include "interaction/interaction_qt.h"
#include "interaction/window_settings_qt.h"
#include "pages/status_page.h"
#include "store/dialog_units_qt.h"
#include "store/list_filter_model.h"
#include "store/list_model.h"
#include "support/process_data_dir.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"
#include "support/ui_support.h"
#include "support/undeletable.h"

namespace vyk::ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using store::ListKind;
using test::Find;

const char* KindLabel(ListKind kind) { return store::KindName(kind); }

// The store files of one message of a kind: written with the store's formats.
struct StoredMessage {
  std::string id;                  // the ID column: the message file's name
  std::string listed;              // the path the window opens (full)
  std::vector<std::string> files;  // every file and directory that belongs to it
};

class StoreFixture {
 public:
  explicit StoreFixture(ListKind kind) : kind_(kind) {}

  static void ResetStores() {
    const std::string& dir = test::ProcessDataDir();
    for (const char* d : {"Q", "VASPQ", "SMS-IN", "MMS-IN"}) {
      fs::remove_all(dir + d);
      fs::create_directories(dir + d);
    }
    test::WriteFile(dir + "SMSGW.INI", "[SMSGW]\nQDir=" + dir + "Q\nSmsInDir=" + dir +
                                           "SMS-IN\nMMSDir=" + dir + "MMS-IN\n");
    test::WriteFile(dir + "MMSC.INI", "[MMSC]\nVASPQDir=" + dir + "VASPQ\n");
    config::SetConfigPaths(dir + "SMSGW.INI", dir + "MMSC.INI");
  }

  // A message whose "Recipient" column (index 2 in every kind) is `recipient`.
  StoredMessage Write(const std::string& name, const std::string& recipient) {
    const std::string& dir = test::ProcessDataDir();
    StoredMessage m;
    switch (kind_) {
      case ListKind::OutboundSms:
        m.id = name + ".REQ";
        m.listed = test::WriteFile(dir + "Q/" + m.id, "[SMS]\r\nPhoneNumber=" + recipient +
                                                          "\r\nSubmitUser=web\r\nData=Hi\r\n");
        m.files = {m.listed};
        break;
      case ListKind::OutboundMms: {
        m.id = name + ".MMS";
        std::string mms = test::WriteFile(dir + "VASPQ/" + m.id, "MMS body");
        m.listed = test::WriteFile(dir + "VASPQ/" + name + ".INI",
                                   "[Routing]\r\nSenderAddress=+15550001\r\nRetryCount=0\r\n"
                                   "[Recipients]\r\nR1=" +
                                       recipient + "/TYPE=PLMN\r\n");
        m.files = {mms, m.listed};
        break;
      }
      case ListKind::ReceivedSms:
        m.id = name + ".SMS";
        m.listed = test::WriteFile(
            dir + "SMS-IN/" + m.id,
            "[SMS-IN]\r\nSender=+15550001\r\nPhoneNumber=" + recipient + "\r\nData=Hello\r\n");
        m.files = {m.listed};
        break;
      case ListKind::ReceivedMms:
        m.id = name + ".HDR";
        fs::create_directories(dir + "MMS-IN/" + name);
        test::WriteFile(dir + "MMS-IN/" + name + "/text.txt", "hello");
        m.listed = test::WriteFile(dir + "MMS-IN/" + m.id,
                                   "From: +15550001/TYPE=PLMN\r\nTo: " + recipient +
                                       "\r\nSubject: Photo\r\nX-VykMMS-Content-Location: " + name +
                                       "\\text.txt;text/plain\r\n");
        m.files = {m.listed, dir + "MMS-IN/" + name};
        break;
    }
    return m;
  }

  // The file that the service may hold (for the outbound MMS queue: the message itself).
  static std::string HeldFile(const StoredMessage& m) { return m.files.front(); }

 private:
  ListKind kind_;
};

std::vector<std::string> Ids(ListWindowDialog& w) {
  std::vector<std::string> ids;
  for (int r = 0; r < w.Model()->rowCount(); ++r)
    ids.push_back(w.Model()->index(r, 0).data().toString().toStdString());
  return ids;
}

std::vector<std::string> SelectedIds(ListWindowDialog& w) {
  std::vector<std::string> ids;
  for (const QModelIndex& i : w.View()->selectionModel()->selectedRows())
    ids.push_back(i.data().toString().toStdString());
  std::sort(ids.begin(), ids.end());
  return ids;
}

int RowOf(ListWindowDialog& w, const std::string& id) {
  std::vector<std::string> ids = Ids(w);
  auto it = std::find(ids.begin(), ids.end(), id);
  return it == ids.end() ? -1 : static_cast<int>(it - ids.begin());
}

void ClickHeader(ListWindowDialog& w, int section) {
  QHeaderView* h = w.View()->horizontalHeader();
  int x = h->sectionViewportPosition(section) + h->sectionSize(section) / 2;
  QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
}

// The IDs of the rows shown (through the filter), in the order shown.
std::vector<std::string> ShownIds(ListWindowDialog& w) {
  std::vector<std::string> ids;
  QAbstractItemModel* shown = w.View()->model();
  for (int r = 0; r < shown->rowCount(); ++r)
    ids.push_back(shown->index(r, 0).data().toString().toStdString());
  return ids;
}

int ShownRowOf(ListWindowDialog& w, const std::string& id) {
  std::vector<std::string> ids = ShownIds(w);
  auto it = std::find(ids.begin(), ids.end(), id);
  return it == ids.end() ? -1 : static_cast<int>(it - ids.begin());
}

// A click on a shown row as the user makes it (with Ctrl: added to the selection).
void ClickRow(ListWindowDialog& w, int row, Qt::KeyboardModifiers modifiers = {}) {
  QTableView* v = w.View();
  QModelIndex index = v->model()->index(row, 0);
  v->scrollTo(index);
  QTest::mouseClick(v->viewport(), Qt::LeftButton, modifiers, v->visualRect(index).center());
}

std::string Label(ListWindowDialog& w) {
  return Find<QLabel>(&w, "countLabel")->text().toStdString();
}

// The list's size in the dialog template, in the window's font.
QSize ListSize(ListWindowDialog& w) {
  const DialogUnits du(w.fontMetrics());
  return QSize(du.X(480), du.Y(200));
}

class ListWindowDialogTest : public ::testing::TestWithParam<ListKind> {
 protected:
  void SetUp() override {
    StoreFixture::ResetStores();
    for (int k = 0; k < 4; ++k)
      store::SetSortState(static_cast<ListKind>(k),
                          store::Parameters(static_cast<ListKind>(k)).initialSortState);
    store::SetDeleteRetryTiming({3000ms, 10ms});
    QFile::remove(WindowSettingsPath());  // every test opens the windows as a first time
  }
  void TearDown() override {
    test::WaitUntil([] { return store::RunningRetryThreads() == 0; }, 10s);
  }

  ListKind kind() const { return GetParam(); }
  std::string Prefix() const { return store::Parameters(kind()).labelPrefix; }

  StoreFixture stores{GetParam()};
  test::ScriptedInteraction port;
  ScopedUi scoped{port};
};

TEST_P(ListWindowDialogTest, OpensSortsRefreshesByPathOpensAndDeletes) {
  StoredMessage a = stores.Write("A", "+3");
  StoredMessage b = stores.Write("B", "+1");
  StoredMessage c = stores.Write("C", "+2");

  ListWindowDialog w(kind());
  // The model's signals checked while it opens, sorts and refreshes. (Not across a delete:
  // the list logic drops the entry before it tells the view, as an owner-data list is
  // told, and the tester would read the shifted rows as a fault.)
  auto tester = std::make_unique<QAbstractItemModelTester>(
      w.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const store::ListParameters& p = store::Parameters(kind());
  EXPECT_EQ(w.objectName(), "messageListDialog");
  EXPECT_EQ(w.windowTitle().toStdString(), p.title);
  EXPECT_EQ(Label(w), Prefix() + "3 messages");
  EXPECT_EQ(w.View()->size(), ListSize(w));  // the template's size at first
  ASSERT_EQ(w.Model()->columnCount(), static_cast<int>(p.columns.size()));
  QTableView* view = Find<QTableView>(&w, "messageTable");
  ASSERT_EQ(view, w.View());
  int client = view->viewport()->width();
  for (int col = 0; col < w.Model()->columnCount(); ++col) {
    EXPECT_EQ(w.Model()->headerData(col, Qt::Horizontal).toString().toStdString(),
              p.columns[static_cast<std::size_t>(col)]);
    EXPECT_EQ(view->horizontalHeader()->sectionSize(col), store::ColumnWidth(kind(), col, client))
        << col;
  }
  auto* timer = w.findChild<QTimer*>("refreshTimer");
  ASSERT_NE(timer, nullptr);
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), store::kListRefreshPeriodMs);
  EXPECT_EQ(SelectedIds(w), std::vector<std::string>{});
  // Opened in time order: the sort indicator is on the time column.
  EXPECT_EQ(view->horizontalHeader()->sortIndicatorSection(), 3);
  EXPECT_EQ(w.ShownOrder(), p.initialSortState > 0 ? 4 : -4);

  // "Recipient" clicked twice: ascending, then the order reverses.
  ClickHeader(w, 2);
  EXPECT_EQ(Ids(w), (std::vector<std::string>{b.id, c.id, a.id}));
  EXPECT_EQ(view->horizontalHeader()->sortIndicatorSection(), 2);
  EXPECT_EQ(view->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
  ClickHeader(w, 2);
  EXPECT_EQ(Ids(w), (std::vector<std::string>{a.id, c.id, b.id}));
  EXPECT_EQ(view->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
  EXPECT_EQ(store::SortState(kind()), -3);

  // One message selected; a refresh that adds files keeps it selected by its path.
  ClickRow(w, RowOf(w, c.id));
  ASSERT_EQ(SelectedIds(w), std::vector<std::string>{c.id});
  StoredMessage d = stores.Write("D", "+9");  // sorts first
  StoredMessage e = stores.Write("E", "+0");  // sorts last
  w.Refresh();
  EXPECT_EQ(Ids(w), (std::vector<std::string>{d.id, a.id, c.id, b.id, e.id}));
  EXPECT_EQ(SelectedIds(w), std::vector<std::string>{c.id});
  EXPECT_EQ(view->currentIndex().row(), 2);
  EXPECT_EQ(Label(w), Prefix() + "5 messages");

  // Two selected: a refresh changes nothing, not even the label.
  ClickRow(w, RowOf(w, d.id), Qt::ControlModifier);
  StoredMessage f = stores.Write("F", "+5");
  w.Refresh();
  EXPECT_EQ(w.Model()->rowCount(), 5);
  EXPECT_EQ(Label(w), Prefix() + "5 messages");
  EXPECT_EQ(SelectedIds(w), (std::vector<std::string>{c.id, d.id}));

  tester.reset();

  // Enter opens the first selected message; the window stays open.
  QTest::keyClick(view, Qt::Key_Return);
  EXPECT_TRUE(w.isVisible());
  std::vector<std::string> opened =
      kind() == ListKind::ReceivedMms ? port.detailsPaths : port.viewerPaths;
  EXPECT_EQ(opened, std::vector<std::string>{d.listed});

  // Three selected and Delete: the question, No keeps them, Yes deletes them at once.
  ClickRow(w, RowOf(w, b.id), Qt::ControlModifier);
  ASSERT_EQ(SelectedIds(w), (std::vector<std::string>{b.id, c.id, d.id}));
  port.Script({Answer::No});
  QTest::keyClick(view, Qt::Key_Delete);
  ASSERT_EQ(port.Texts(), std::vector<std::string>{"Delete 3 messages?"});
  EXPECT_EQ(port.messages[0].icon, Icon::Question);
  EXPECT_EQ(port.messages[0].buttons, Buttons::YesNo);
  EXPECT_EQ(w.Model()->rowCount(), 5);
  port.Script({Answer::Yes});
  QTest::keyClick(view, Qt::Key_Delete);
  EXPECT_EQ(Ids(w), (std::vector<std::string>{a.id, e.id}));
  EXPECT_EQ(SelectedIds(w), std::vector<std::string>{});
  for (const StoredMessage* m : {&b, &c, &d})
    for (const std::string& file : m->files) EXPECT_FALSE(fs::exists(file)) << file;
  for (const StoredMessage* m : {&a, &e, &f})
    for (const std::string& file : m->files) EXPECT_TRUE(fs::exists(file)) << file;
  EXPECT_EQ(Label(w), Prefix() + "5 messages");  // until the next refresh
  w.Refresh();
  EXPECT_EQ(Ids(w), (std::vector<std::string>{f.id, a.id, e.id}));
  EXPECT_EQ(Label(w), Prefix() + "3 messages");

  // A double-click opens the row under the pointer.
  // (The first click of the two, then the double-click event.)
  QTableView* v = w.View();
  QPoint second = v->visualRect(v->model()->index(1, 0)).center();
  QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, second);
  QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, second);
  opened = kind() == ListKind::ReceivedMms ? port.detailsPaths : port.viewerPaths;
  EXPECT_EQ(opened, (std::vector<std::string>{d.listed, a.listed}));
}

TEST_P(ListWindowDialogTest, EmptyStoreAndAFreshOpeningInTimeOrder) {
  {
    ListWindowDialog w(kind());
    EXPECT_EQ(Label(w), Prefix() + store::Parameters(kind()).emptyLabel);
    EXPECT_EQ(w.Model()->rowCount(), 0);
    w.show();
    ClickHeader(w, 1);  // nothing to sort: the state stays
    EXPECT_EQ(store::SortState(kind()), store::Parameters(kind()).initialSortState);
    EXPECT_EQ(w.View()->horizontalHeader()->sortIndicatorSection(), 3);
    port.Script({});
    QTest::keyClick(w.View(), Qt::Key_Delete);  // nothing selected: no question
    EXPECT_TRUE(port.messages.empty());
  }
  StoredMessage first = stores.Write("Z", "+1");
  std::this_thread::sleep_for(1100ms);
  StoredMessage second = stores.Write("Y", "+2");
  {
    ListWindowDialog w(kind());
    w.show();
    ClickHeader(w, 1);
    ClickHeader(w, 1);
  }
  // The next opening is in time order again, whatever was chosen before.
  ListWindowDialog again(kind());
  again.show();
  bool ascending = store::Parameters(kind()).initialSortState > 0;
  EXPECT_EQ(Ids(again), ascending ? (std::vector<std::string>{first.id, second.id})
                                  : (std::vector<std::string>{second.id, first.id}));
  EXPECT_EQ(Label(again), Prefix() + "2 messages");
  stores.Write("X", "+3");
  again.Refresh();  // the remembered order: descending by the second column
  EXPECT_EQ(store::SortState(kind()), -2);
  EXPECT_EQ(again.ShownOrder(), -2);
}

TEST_P(ListWindowDialogTest, FileThatResistsDeletionIsRetried) {
  StoredMessage held = stores.Write("HELD", "+1");
  std::string path = StoreFixture::HeldFile(held);
  test::Undeletable lock(path);
  if (!lock.ok()) GTEST_SKIP() << "no way to make a file undeletable here";
  ListWindowDialog w(kind());
  w.show();
  ClickRow(w, 0);
  port.Script({Answer::Yes});
  QTest::keyClick(w.View(), Qt::Key_Delete);
  EXPECT_EQ(port.Texts().front(), "Delete Message?");
  EXPECT_TRUE(fs::exists(path));
  if (kind() == ListKind::ReceivedMms) {
    // No retry for a received MMS: the header stays, and so does its content; its row stays
    // and the box says so.
    EXPECT_EQ(store::RunningRetryThreads(), 0);
    EXPECT_EQ(Ids(w), std::vector<std::string>{held.id});
    ASSERT_EQ(port.messages.size(), 2u);
    EXPECT_EQ(port.messages[1].text,
              store::DeleteFailuresText({{path, "Operation not permitted"}}));
    EXPECT_TRUE(fs::exists(held.files[1]));
    return;
  }
  EXPECT_EQ(w.Model()->rowCount(), 0);  // the row goes at once
  EXPECT_EQ(store::RunningRetryThreads(), 1);
  EXPECT_TRUE(port.messages.size() == 1u);  // retried, not reported
  lock.Release();                           // the service lets go of it
  EXPECT_TRUE(test::WaitUntil([] { return store::RunningRetryThreads() == 0; }, 5s));
  for (const std::string& file : held.files) EXPECT_FALSE(fs::exists(file)) << file;
  w.Refresh();
  EXPECT_EQ(w.Model()->rowCount(), 0);
  EXPECT_EQ(Label(w), Prefix() + store::Parameters(kind()).emptyLabel);
}

// The filter narrows the rows as the user types, from the entries the window holds (a new
// file shows only after a refresh); sorting, opening and deleting act on the rows shown.
TEST_P(ListWindowDialogTest, FilterNarrowsAsOneTypesAndTheRowsShownAreTheOnesActedOn) {
  StoredMessage a = stores.Write("A", "+3");
  StoredMessage b = stores.Write("B", "+1");
  StoredMessage c = stores.Write("C", "+2");
  StoredMessage d = stores.Write("D", "+31");
  ListWindowDialog w(kind());
  w.show();
  auto* filter = Find<QLineEdit>(&w, "filterEdit");
  ASSERT_EQ(Find<QLabel>(&w, "filterLabel")->buddy(), filter);

  QTest::keyClicks(filter, "+3");
  std::vector<std::string> shown = ShownIds(w);
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<std::string>{a.id, d.id}));
  EXPECT_EQ(Label(w), Prefix() + "4 messages (2 shown)");

  // Typing reads no store: a message written now is shown after the next refresh.
  StoredMessage e = stores.Write("E", "+39");
  QTest::keyClicks(filter, "9");
  EXPECT_EQ(ShownIds(w), std::vector<std::string>{});
  EXPECT_EQ(Label(w), Prefix() + "4 messages (0 shown)");
  w.Refresh();
  EXPECT_EQ(ShownIds(w), std::vector<std::string>{e.id});
  EXPECT_EQ(Label(w), Prefix() + "5 messages (1 shown)");
  QTest::keyClick(filter, Qt::Key_Backspace);

  // "Recipient" clicked: the rows shown in its order.
  ClickHeader(w, 2);
  EXPECT_EQ(ShownIds(w), (std::vector<std::string>{a.id, d.id, e.id}));
  ClickHeader(w, 2);
  EXPECT_EQ(ShownIds(w), (std::vector<std::string>{e.id, d.id, a.id}));

  // The row clicked is the message opened and the message deleted.
  ClickRow(w, ShownRowOf(w, d.id));
  QTest::keyClick(w.View(), Qt::Key_Return);
  std::vector<std::string> opened =
      kind() == ListKind::ReceivedMms ? port.detailsPaths : port.viewerPaths;
  EXPECT_EQ(opened, std::vector<std::string>{d.listed});
  port.Script({Answer::Yes});
  QTest::keyClick(w.View(), Qt::Key_Delete);
  EXPECT_EQ(port.Texts(), std::vector<std::string>{"Delete Message?"});
  for (const std::string& file : d.files) EXPECT_FALSE(fs::exists(file)) << file;
  for (const StoredMessage* m : {&a, &b, &c, &e})
    for (const std::string& file : m->files) EXPECT_TRUE(fs::exists(file)) << file;
  EXPECT_EQ(ShownIds(w), (std::vector<std::string>{e.id, a.id}));
  EXPECT_EQ(Label(w), Prefix() + "5 messages (2 shown)");

  // A refresh keeps the selected message selected through the filter.
  ClickRow(w, ShownRowOf(w, a.id));
  w.Refresh();
  EXPECT_EQ(SelectedIds(w), std::vector<std::string>{a.id});

  // Cleared: every row again, and the label as it was.
  filter->clear();
  EXPECT_EQ(w.View()->model()->rowCount(), 4);
  EXPECT_EQ(Label(w), Prefix() + "4 messages");
}

TEST(ListWindowDialog, CopiesTheSelectedRowsAndOffersOpenCopyAndDeleteInItsMenu) {
  StoreFixture::ResetStores();
  test::ScriptedInteraction port;
  ScopedUi scoped{port};
  const std::string& dir = test::ProcessDataDir();
  test::WriteFile(dir + "SMS-IN/A.SMS",
                  "[SMS-IN]\r\nSender=+15550001\r\nPhoneNumber=+15550002\r\nData=Hello\r\n");
  // A tab as it stands, a line break written as the message format writes it.
  test::WriteFile(
      dir + "SMS-IN/B.SMS",
      "[SMS-IN]\r\nSender=+15550003\r\nPhoneNumber=+15550004\r\nData=Tab\there\\nnext\r\n");
  ListWindowDialog w(ListKind::ReceivedSms);
  w.show();

  // Nothing selected: nothing to copy, the menu's entries are off.
  std::unique_ptr<QMenu> menu = w.ContextMenu();
  std::vector<std::string> entries;
  for (QAction* a : menu->actions()) {
    entries.push_back(a->text().section('\t', 0, 0).remove('&').toStdString());
    EXPECT_FALSE(a->isEnabled()) << entries.back();
  }
  EXPECT_EQ(entries, (std::vector<std::string>{"Open", "Copy", "Delete"}));

  w.View()->selectAll();
  QApplication::clipboard()->clear();
  QTest::keyClick(w.View(), Qt::Key_C, Qt::ControlModifier);
  QStringList lines = QApplication::clipboard()->text().split('\n');
  ASSERT_EQ(lines.size(), 4)
      << QApplication::clipboard()->text().toStdString();  // titles, two rows, ""
  EXPECT_EQ(lines[0], "ID\tSender\tRecipient\tReceive Time\tStatus\tText");
  EXPECT_EQ(lines[3], "");
  std::map<QString, QStringList> rows;
  for (int i = 1; i <= 2; ++i) rows[lines[i].section('\t', 0, 0)] = lines[i].split('\t');
  ASSERT_EQ(rows.count("A.SMS"), 1u);
  ASSERT_EQ(rows.count("B.SMS"), 1u);
  EXPECT_EQ(rows["A.SMS"].size(), 6);
  EXPECT_EQ(rows["A.SMS"][1], "+15550001");
  EXPECT_EQ(rows["A.SMS"][2], "+15550002");
  EXPECT_EQ(rows["A.SMS"][5], "Hello");
  // A tab or line break in a text is written as the headless listing writes it.
  EXPECT_EQ(rows["B.SMS"].size(), 6);
  EXPECT_EQ(rows["B.SMS"][5], "Tab\\there\\nnext");

  // The menu's entries take the same paths as the keys.
  w.View()->clearSelection();
  ClickRow(w, 0);
  std::string first = Ids(w).front();
  menu = w.ContextMenu();
  QApplication::clipboard()->clear();
  menu->findChild<QAction*>("copyAction")->trigger();
  EXPECT_EQ(QApplication::clipboard()->text().count('\n'), 2);
  menu->findChild<QAction*>("openAction")->trigger();
  EXPECT_EQ(port.viewerPaths, std::vector<std::string>{dir + "SMS-IN/" + first});
  port.Script({Answer::Yes});
  menu->findChild<QAction*>("deleteAction")->trigger();
  EXPECT_EQ(port.Texts(), std::vector<std::string>{"Delete Message?"});
  EXPECT_FALSE(fs::exists(dir + "SMS-IN/" + first));
  EXPECT_EQ(w.Model()->rowCount(), 1);
}

TEST(ListWindowDialog, ResizesAndRemembersItsSizeAndColumnWidthsPerKindInTheUsersConfiguration) {
  StoreFixture::ResetStores();
  QFile::remove(WindowSettingsPath());
  test::ScriptedInteraction port;
  ScopedUi scoped{port};
  // The settings live in the user's configuration folder (the tests' own), never in the data
  // directory.
  const QString config = QString::fromLocal8Bit(std::getenv("XDG_CONFIG_HOME"));
  ASSERT_FALSE(config.isEmpty());
  EXPECT_TRUE(WindowSettingsPath().startsWith(config + "/")) << WindowSettingsPath().toStdString();
  EXPECT_FALSE(WindowSettingsPath().startsWith(QString::fromStdString(test::ProcessDataDir())));

  QSize grown;
  std::vector<int> widths;
  {
    ListWindowDialog w(ListKind::ReceivedSms);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.View()->size(), ListSize(w));
    EXPECT_LT(w.minimumSize().width(), w.width());  // not a fixed size
    QSize list = w.View()->size();
    w.resize(w.width() - 100, w.height() + 120);  // within the test's 800 x 600 screen
    test::ProcessEvents(20);
    EXPECT_EQ(w.View()->size(), list + QSize(-100, 120));  // the list follows the window
    w.View()->horizontalHeader()->resizeSection(0, 150);
    w.View()->horizontalHeader()->resizeSection(5, 900);
    grown = w.size();
    for (int c = 0; c < 6; ++c) widths.push_back(w.View()->horizontalHeader()->sectionSize(c));
    w.accept();
  }
  EXPECT_TRUE(QFile::exists(WindowSettingsPath()));
  {
    ListWindowDialog again(ListKind::ReceivedSms);
    again.show();
    EXPECT_EQ(again.size(), grown);
    for (int c = 0; c < 6; ++c)
      EXPECT_EQ(again.View()->horizontalHeader()->sectionSize(c),
                widths[static_cast<std::size_t>(c)])
          << c;
    again.reject();  // Cancel and the close box keep them too
  }
  // Sizes the file should not hold are not taken: the screen bounds the window, and widths
  // that are no numbers, or too few, leave the first widths.
  {
    QSettings edited(WindowSettingsPath(), QSettings::IniFormat);
    edited.setValue("received-sms/size", QSize(100000, 100000));
    edited.setValue("received-sms/columnWidths", QStringList{"wide", "1", "1", "1", "1", "1"});
  }
  {
    ListWindowDialog again(ListKind::ReceivedSms);
    again.show();
    QSize bound = again.screen()->availableGeometry().size().expandedTo(again.sizeHint());
    EXPECT_LE(again.width(), bound.width());
    EXPECT_LE(again.height(), bound.height());
    EXPECT_EQ(again.View()->horizontalHeader()->sectionSize(0),
              store::ColumnWidth(ListKind::ReceivedSms, 0, again.View()->viewport()->width()));
  }
  // Another kind keeps its own: at first, the template's size and a sixth of the list each.
  ListWindowDialog other(ListKind::OutboundSms);
  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
  EXPECT_EQ(other.View()->size(), ListSize(other));
  EXPECT_EQ(other.View()->horizontalHeader()->sectionSize(0),
            store::ColumnWidth(ListKind::OutboundSms, 0, other.View()->viewport()->width()));
}

TEST(ListWindowDialog, ACellShownCutHasItsWholeTextAsTooltip) {
  StoreFixture::ResetStores();
  QFile::remove(WindowSettingsPath());
  test::ScriptedInteraction port;
  ScopedUi scoped{port};
  const std::string& dir = test::ProcessDataDir();
  std::string text(600, 'x');
  text.replace(0, 5, "Hello");
  test::WriteFile(dir + "SMS-IN/A.SMS",
                  "[SMS-IN]\r\nSender=+15550001234\r\nPhoneNumber=+2\r\nData=" + text + "\r\n");
  ListWindowDialog w(ListKind::ReceivedSms);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QAbstractItemModel* shown = w.View()->model();
  QModelIndex sender = shown->index(0, 1), message = shown->index(0, 5);
  EXPECT_EQ(w.CutCellToolTip(sender), "");                   // whole in its column
  EXPECT_EQ(w.CutCellToolTip(message).toStdString(), text);  // beyond the 499 shown
  w.View()->horizontalHeader()->resizeSection(1, 4);         // as narrow as it goes
  EXPECT_EQ(w.CutCellToolTip(sender), "+15550001234");       // cut by its column

  // Hovering shows it.
  QRect cell = w.View()->visualRect(message);
  QHelpEvent hover(QEvent::ToolTip, cell.center(),
                   w.View()->viewport()->mapToGlobal(cell.center()));
  QApplication::sendEvent(w.View()->viewport(), &hover);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_TRUE(QToolTip::text().contains(QString::fromStdString(text)));
  QToolTip::hideText();
}

// A message file that cannot be deleted (no right to) is said at once in one box, its row
// stays, and the window does not wait on anything.
TEST(ListWindowDialog, ADeleteRefusedForGoodIsReportedAtOnce) {
  StoreFixture::ResetStores();
  QFile::remove(WindowSettingsPath());
  store::SetDeleteRetryTiming({});  // the real bound and pause
  test::ScriptedInteraction port;
  ScopedUi scoped{port};
  const std::string& dir = test::ProcessDataDir();
  ::chmod(dir.c_str(), 0711);  // the thread acting as an ordinary user gets through
  ::chmod((dir + "SMS-IN").c_str(), 0755);
  fs::create_directories(dir + "SMS-IN/LOCKED");
  std::string first = test::WriteFile(dir + "SMS-IN/LOCKED/1.SMS", "[SMS-IN]\r\nSender=+1\r\n");
  std::string second = test::WriteFile(dir + "SMS-IN/LOCKED/2.SMS", "[SMS-IN]\r\nSender=+2\r\n");
  ListWindowDialog w(ListKind::ReceivedSms);
  w.show();
  w.View()->selectAll();
  port.Script({Answer::Yes});
  QElapsedTimer took;
  {
    test::DeleteDenied denied(dir + "SMS-IN/LOCKED");
    ASSERT_TRUE(denied.ok());
    took.start();
    QTest::keyClick(w.View(), Qt::Key_Delete);
  }
  EXPECT_LT(took.elapsed(), 1000);
  ::chmod(dir.c_str(), 0700);
  ASSERT_EQ(port.messages.size(), 2u);
  const std::string& box = port.messages[1].text;
  EXPECT_EQ(box.rfind("These files could not be deleted:", 0), 0u) << box;
  EXPECT_NE(box.find(first + ": Permission denied"), std::string::npos) << box;
  EXPECT_NE(box.find(second + ": Permission denied"), std::string::npos) << box;
  EXPECT_EQ(port.messages[1].icon, Icon::Error);
  EXPECT_EQ(w.Model()->rowCount(), 2);
  EXPECT_EQ(w.View()->selectionModel()->selectedRows().size(), 0);
  EXPECT_EQ(store::RunningRetryThreads(), 0);
  EXPECT_TRUE(fs::exists(first));
  EXPECT_TRUE(fs::exists(second));
  store::SetDeleteRetryTiming({3000ms, 10ms});
}

INSTANTIATE_TEST_SUITE_P(Kinds, ListWindowDialogTest,
                         ::testing::Values(ListKind::OutboundSms, ListKind::OutboundMms,
                                           ListKind::ReceivedSms, ListKind::ReceivedMms),
                         [](const auto& kindInfo) {
                           std::string name = KindLabel(kindInfo.param);
                           name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                           return name;
                         });

TEST(ListWindowDialog, OnlyTheVisibleRowsAreAskedFor) {
  StoreFixture::ResetStores();
  const std::string& dir = test::ProcessDataDir();
  for (int i = 0; i < 3000; ++i)
    test::WriteFile(dir + "Q/" + std::to_string(100000 + i) + ".REQ", "[SMS]\nPhoneNumber=+1\n");
  test::ScriptedInteraction port;
  ScopedUi scoped{port};
  ListWindowDialog w(ListKind::OutboundSms);
  w.Model()->ResetRequestCount();
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  test::ProcessEvents(50);
  ASSERT_EQ(w.Model()->rowCount(), 3000);
  int visibleRows = w.View()->viewport()->height() / w.View()->rowHeight(0) + 2;
  EXPECT_GT(w.Model()->CellRequests(), 0);
  EXPECT_LE(w.Model()->HighestRowRequested(), visibleRows);
  // Scrolled to the end, the last rows are asked for, not the ones in between.
  w.Model()->ResetRequestCount();
  w.View()->scrollToBottom();
  test::ProcessEvents(50);
  EXPECT_EQ(w.Model()->HighestRowRequested(), 2999);
  EXPECT_LE(w.Model()->CellRequests(), (visibleRows + 1) * 5 * 3);
}

// Waits for a modal window of the name and hands it to `act` (from the event loop that the
// modal window runs).
void WhenModal(const QString& name, std::function<void(QWidget*)> act, int triesLeft = 250) {
  QTimer::singleShot(20, [name, act, triesLeft] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->objectName() == name) act(modal);
    else if (triesLeft > 0) WhenModal(name, act, triesLeft - 1);
    else ADD_FAILURE() << "no modal window " << name.toStdString();
  });
}

// The scripted port, except that the MMS details go to the dialog the windows register.
class DetailsThroughQt final : public test::ForwardingInteraction {
 public:
  using ForwardingInteraction::ForwardingInteraction;
  void ShowMmsDetails(const std::string& p) override { qt_.ShowMmsDetails(p); }

 private:
  QtInteraction qt_;
};

TEST(ListWindowDialog, StatusPageViewButtonsOpenTheWindowsModallyAndAReceivedMmsItsDetails) {
  StoreFixture::ResetStores();
  StoreFixture mms(ListKind::ReceivedMms);
  StoredMessage m = mms.Write("M1", "+15550002");
  test::ScriptedInteraction scripted;
  DetailsThroughQt port(scripted);
  ScopedUi scoped{port};
  RegisterWindowOpeners();

  StatusPage page;
  page.show();
  struct Button {
    const char* name;
    const char* title;
  };
  for (Button b : {Button{"viewSmsQueueButton", "Outbound SMS Queue"},
                   Button{"viewMmsQueueButton", "Outbound MMS Queue"},
                   Button{"viewReceivedSmsButton", "Received SMS Messages"}}) {
    QPushButton* view = Find<QPushButton>(&page, b.name);
    ASSERT_TRUE(view->isEnabled()) << b.name;
    std::string seen;
    WhenModal("messageListDialog", [&](QWidget* w) {
      seen = w->windowTitle().toStdString();
      EXPECT_EQ(w->parentWidget(), &page);
      static_cast<QDialog*>(w)->reject();
    });
    view->click();
    EXPECT_EQ(seen, b.title);
  }

  // Received MMS: Enter on the row opens the details over the list window.
  std::string details;
  bool listClosed = false;
  WhenModal("messageListDialog", [&](QWidget* w) {
    auto* list = static_cast<ListWindowDialog*>(w);
    EXPECT_EQ(list->windowTitle(), "Received MMS Messages");
    list->View()->selectRow(0);
    WhenModal("mmsDetailsDialog", [&, list](QWidget* d) {
      EXPECT_EQ(d->parentWidget(), list);
      details = d->windowTitle().toStdString();
      static_cast<QDialog*>(d)->accept();
    });
    QTest::keyClick(list->View(), Qt::Key_Return);
    list->accept();
    listClosed = true;
  });
  Find<QPushButton>(&page, "viewReceivedMmsButton")->click();
  EXPECT_TRUE(listClosed);
  EXPECT_EQ(details, "MMS Message Details");
  EXPECT_TRUE(scripted.messages.empty());
  StatusPage::SetListOpener(nullptr);
  QtInteraction::SetMmsDetailsHandler(nullptr);
}

}  // namespace
}  // namespace vyk::ui
