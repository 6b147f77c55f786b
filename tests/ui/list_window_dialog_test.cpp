// The message list windows over a real store in the test program's data directory: one
// run of every case per window kind.
#include "store/list_window_dialog.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "app/console_windows.h"
#include "config/paths.h"
#include "interaction/qt_interaction.h"
#include "monitor/status_page.h"
#include "store/list_model.h"
#include "support/process_data_dir.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"
#include "support/undeletable.h"
#include "ui_support.h"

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
                                   "[Recipients]\r\nR1=" + recipient + "/TYPE=PLMN\r\n");
        m.files = {mms, m.listed};
        break;
      }
      case ListKind::ReceivedSms:
        m.id = name + ".SMS";
        m.listed = test::WriteFile(dir + "SMS-IN/" + m.id, "[SMS-IN]\r\nSender=+15550001\r\nPhoneNumber=" +
                                                               recipient + "\r\nData=Hello\r\n");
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

// A click on a row as the user makes it (with Ctrl: added to the selection).
void ClickRow(ListWindowDialog& w, int row, Qt::KeyboardModifiers modifiers = {}) {
  QTableView* v = w.View();
  v->scrollTo(w.Model()->index(row, 0));
  QRect cell = v->visualRect(w.Model()->index(row, 0));
  QTest::mouseClick(v->viewport(), Qt::LeftButton, modifiers, cell.center());
}

std::string Label(ListWindowDialog& w) { return Find<QLabel>(&w, "countLabel")->text().toStdString(); }

class ListWindowDialogTest : public ::testing::TestWithParam<ListKind> {
 protected:
  void SetUp() override {
    StoreFixture::ResetStores();
    for (int k = 0; k < 4; ++k)
      store::SetSortState(static_cast<ListKind>(k), store::Parameters(static_cast<ListKind>(k)).initialSortState);
    store::SetDeleteRetryTiming({3000ms, 10ms, 1ms});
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
  ASSERT_EQ(w.Model()->columnCount(), static_cast<int>(p.columns.size()));
  QTableView* view = Find<QTableView>(&w, "messageTable");
  ASSERT_EQ(view, w.View());
  int client = view->viewport()->width();
  for (int col = 0; col < w.Model()->columnCount(); ++col) {
    EXPECT_EQ(w.Model()->headerData(col, Qt::Horizontal).toString().toStdString(), p.columns[static_cast<std::size_t>(col)]);
    EXPECT_EQ(view->horizontalHeader()->sectionSize(col), store::ColumnWidth(kind(), col, client)) << col;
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
  std::vector<std::string> opened = kind() == ListKind::ReceivedMms ? port.detailsPaths : port.viewerPaths;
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
  QPoint second = v->visualRect(w.Model()->index(1, 0)).center();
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
  EXPECT_EQ(port.Texts(), std::vector<std::string>{"Delete Message?"});
  EXPECT_EQ(w.Model()->rowCount(), 0);  // the row goes at once
  EXPECT_TRUE(fs::exists(path));
  if (kind() == ListKind::ReceivedMms) {
    // No retry for a received MMS: the header stays, and so does its content.
    EXPECT_EQ(store::RunningRetryThreads(), 0);
    EXPECT_TRUE(fs::exists(held.files[1]));
    lock.Release();
    w.Refresh();
    EXPECT_EQ(Ids(w), std::vector<std::string>{held.id});
    return;
  }
  EXPECT_EQ(store::RunningRetryThreads(), 1);
  lock.Release();  // the service lets go of it
  EXPECT_TRUE(test::WaitUntil([] { return store::RunningRetryThreads() == 0; }, 5s));
  for (const std::string& file : held.files) EXPECT_FALSE(fs::exists(file)) << file;
  w.Refresh();
  EXPECT_EQ(w.Model()->rowCount(), 0);
  EXPECT_EQ(Label(w), Prefix() + store::Parameters(kind()).emptyLabel);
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
