// The Users page and the user editor against the real account database and SMSGW.INI in the
// test program's own data directory.
#include "pages/users_page.h"

#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include <cstring>
#include <filesystem>
#include <sqlite3.h>

#include "app/main_sheet_dialog.h"
#include "app/page_catalog_qt.h"
#include "companion/vykaccounts.h"
#include "companion/vykmediaacct.h"
#include "config/fileops.h"
#include "config/paths.h"
#include "config/profile.h"
#include "pages/user_editor_dialog.h"
#include "pages/users.h"
#include "sheet/change_protocol.h"
#include "support/modal_script.h"
#include "support/process_data_dir.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"
#include "support/ui_support.h"

namespace vyk::ui {
namespace {

using test::Find;
namespace fs = std::filesystem;

const std::string kData = VYK_UI_TEST_DATA;

// A seed record for Add. menu 0xB0 is the value that the editor's first web-menu option stores, as
// the web-menu test checks.
struct User {
  const char* name;
  const char* fullName;
  bool smpp = false;
  std::uint8_t menu = 0xB0;
};

// The account store, the MMSC accounts and the USERS folders are real and persist between tests,
// so SetUp empties each one. users_smsgw.ini already holds the Inbound SMS Routing keys that the
// rename and routing tests expect for bob, carol and dave.
class UsersPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app::ClearFlags();
    dir_ = test::ProcessDataDir();
    config::SetConfigPaths(dir_ + "SMSGW.INI", dir_ + "MMSC.INI");
    test::WriteFile(dir_ + "SMSGW.INI", test::ReadFile(kData + "users_smsgw.ini"));
    ASSERT_TRUE(SMSOpenUserFile(&handle_, VYK_GENERIC_READ | VYK_GENERIC_WRITE));
    UserRecord r{};
    while (SMSGetUserRecord(handle_, 0, &r)) SMSDeleteUser(handle_, r.UserName);
    // MMSC accounts live in a store of their own that the loop above does not empty, so every name
    // a test may create, robert and Zed included, is removed here.
    for (const char* n : {"alice", "bob", "carol", "dave", "robert", "Zed"}) VASPDeleteUser(n);
    fs::remove_all(dir_ + "USERS");
  }
  void TearDown() override { SMSCloseUserFile(handle_); }

  // Every seeded user gets the password "secret". The strings are copied into the record's fixed
  // arrays, so seed names must fit them.
  void Add(const User& u) {
    UserRecord r{};
    std::strcpy(r.UserName, u.name);
    std::strcpy(r.Password, "secret");
    std::strcpy(r.FullName, u.fullName);
    r.SmppLoginEnabled = u.smpp ? 1 : 0;
    r.WebMenuOption = u.menu;
    ASSERT_TRUE(SMSAddUser(handle_, &r));
  }
  // A nonzero result from the find call means the name was found; r is filled only then.
  bool Get(const char* name, UserRecord& r) { return SMSFindUserRecord(handle_, name, &r) != 0; }
  int Count() { return SMSGetRecordCount(handle_); }
  // The folder gets a file holding the user's name, so a move can be checked by reading which name
  // ends up where.
  void MakeUserDir(const std::string& name) {
    fs::create_directories(dir_ + "USERS/" + name);
    test::WriteFile(dir_ + "USERS/" + name + "/inbox.txt", name);
  }
  std::string Ini() { return test::ReadFile(dir_ + "SMSGW.INI"); }

  // The press is delivered to the widget at once, with no release event, which is enough for the
  // list's key handling.
  static void Key(QWidget* w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
  }
  static void Type(QDialog* d, const char* name, const QString& text) {
    QLineEdit* e = Find<QLineEdit>(d, name);
    e->setText(text);
  }
  static void Ok(QDialog* d) { Find<QPushButton>(d, "okButton")->click(); }

  std::string dir_;
  std::uint32_t handle_ = 0;
  test::ScriptedInteraction port;
  ScopedUi scoped{port};
};

// The list is shown sorted by name whatever the insertion order, and its first row starts
// selected.
TEST_F(UsersPageTest, ListShowsNamesAndFullNamesAndTypeAheadFindsThroughTheStore) {
  Add({"bob", "Bob Brown"});
  Add({"alice", "Alice Able"});
  Add({"carol", "Carol Cole"});
  UsersPage page;
  page.Initialise();
  QTableView* list = page.List();
  ASSERT_EQ(list->model()->rowCount(), 3);
  EXPECT_EQ(list->model()->index(0, 0).data().toString(), "alice");
  EXPECT_EQ(list->model()->index(0, 1).data().toString(), "Alice Able");
  EXPECT_EQ(list->model()->index(2, 1).data().toString(), "Carol Cole");
  EXPECT_EQ(list->selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(list->selectionModel()->selectedRows()[0].row(), 0);

  // "CA" moves the current row to carol at row 2. A prefix that no name starts with leaves the row
  // where it was.
  list->keyboardSearch("CA");
  EXPECT_EQ(list->currentIndex().row(), 2);
  list->keyboardSearch("x");  // nothing begins with it: the selection stays
  EXPECT_EQ(list->currentIndex().row(), 2);
}

// Ten accounts reach the limit. The Insert key takes the add path, which must refuse before any
// editor opens.
TEST_F(UsersPageTest, TenAccountsRefuseAddWithoutOpeningTheEditor) {
  for (int i = 0; i < 10; ++i) {
    std::string n = "user" + std::to_string(i);
    Add({n.c_str(), "Someone"});
  }
  UsersPage page;
  page.Initialise();
  // ModalScript has no handler, so any dialog that opens counts as seen and fails the Seen check
  // below.
  test::ModalScript modals;  // no handler: an editor would fail the test
  Key(page.List(), Qt::Key_Insert);
  // Processing events gives a queued editor the chance to appear before the count is checked.
  test::ProcessEvents(50);
  EXPECT_EQ(modals.Seen(), 0);
  ASSERT_EQ(port.Texts(), std::vector<std::string>{"User Limit Exceeded"});
  EXPECT_EQ(port.messages[0].icon, Icon::Error);
  EXPECT_EQ(Count(), 10);
}

// One OK writes three places: the account record, a routing key under the user's name in Inbound
// SMS Routing, and an MMSC account with the same password, full name and allowed addresses.
TEST_F(UsersPageTest, AddWritesTheRecordTheRoutingKeyAndTheMmscAccount) {
  Add({"bob", "Bob Brown"});
  UsersPage page;
  page.Initialise();
  test::ModalScript modals;
  modals.Then([](QDialog* d) {
    EXPECT_EQ(d->objectName(), "userEditorDialog");
    EXPECT_EQ(d->windowTitle(), "Edit User");
    EXPECT_EQ(Find<QLineEdit>(d, "passwordEdit")->echoMode(), QLineEdit::Password);
    // The route box depends on SMPP login, and the address field depends on the route box; the
    // clicks below enable each in turn.
    EXPECT_FALSE(Find<QCheckBox>(d, "smppRouteCheck")->isEnabled());  // SMPP login off
    Type(d, "userNameEdit", "alice");
    Type(d, "passwordEdit", "pw1");
    Type(d, "fullNameEdit", "Alice Able");
    Find<QComboBox>(d, "webMenuCombo")->setCurrentIndex(1);
    Find<QCheckBox>(d, "smppLoginCheck")->click();
    EXPECT_TRUE(Find<QCheckBox>(d, "smppRouteCheck")->isEnabled());
    EXPECT_FALSE(Find<QLineEdit>(d, "addressesEdit")->isEnabled());
    Find<QCheckBox>(d, "smppRouteCheck")->click();
    EXPECT_TRUE(Find<QLineEdit>(d, "addressesEdit")->isEnabled());
    Type(d, "addressesEdit", "+15559999");
    Find<QCheckBox>(d, "mm7LoginCheck")->click();
    Type(d, "allowedAddressesEdit", "10.0.0.1");
    Ok(d);
  });
  Find<QPushButton>(&page, "addUserButton")->click();
  EXPECT_TRUE(modals.Done());
  EXPECT_TRUE(port.messages.empty());
  ASSERT_EQ(page.List()->model()->rowCount(), 2);

  UserRecord r{};
  ASSERT_TRUE(Get("alice", r));
  EXPECT_STREQ(r.Password, "pw1");
  EXPECT_STREQ(r.FullName, "Alice Able");
  EXPECT_EQ(r.WebLoginDisabled, 0);
  EXPECT_EQ(r.SmppLoginEnabled, 1);
  EXPECT_STREQ(r.AllowedAddresses, "10.0.0.1");
  // Combo index 1 is stored as 0xB1, one above the first option's 0xB0.
  EXPECT_EQ(r.WebMenuOption, 0xB1);
  EXPECT_EQ(config::ReadProfileString(config::GatewayIniPath(), "Inbound SMS Routing", "alice"),
            "+15559999");
  MmscAccountRecord a{};
  ASSERT_TRUE(VASPFindUserRecord("alice", &a));
  EXPECT_STREQ(a.Password, "pw1");
  EXPECT_STREQ(a.FullName, "Alice Able");
  EXPECT_EQ(std::vector<int>(a.Flags, a.Flags + 4), (std::vector<int>{1, 0, 1, 1}));
  EXPECT_STREQ(a.AllowedAddresses, "10.0.0.1");
}

// Each bad name gives one error and leaves the editor open: empty, "CAROL" (taken, since the check
// ignores case against carol), "..", and "a=b" with routing, which could not be stored as a
// routing key.
TEST_F(UsersPageTest, EditorRefusesAnEmptyNameAndANameInUseAndStaysOpen) {
  Add({"bob", "Bob Brown"});
  Add({"carol", "Carol Cole"});
  UsersPage page;
  page.Initialise();
  test::ModalScript modals;
  modals.Then([&](QDialog* d) {
    Type(d, "userNameEdit", "");
    Ok(d);
    EXPECT_TRUE(d->isVisible());
    Type(d, "userNameEdit", "CAROL");
    Ok(d);
    EXPECT_TRUE(d->isVisible());
    Type(d, "userNameEdit", "..");
    Ok(d);
    EXPECT_TRUE(d->isVisible());
    // A name that cannot be a routing key keeps its routing from being lost.
    Type(d, "userNameEdit", "a=b");
    Find<QCheckBox>(d, "smppLoginCheck")->setChecked(true);
    Find<QCheckBox>(d, "smppRouteCheck")->setChecked(true);
    Type(d, "addressesEdit", "+1555");
    Ok(d);
    EXPECT_TRUE(d->isVisible());
    d->reject();
  });
  // Return on the list edits the selected row, which is bob, the first after sorting.
  Key(page.List(), Qt::Key_Return);  // Enter edits the selected row (bob)
  EXPECT_EQ(port.Texts(),
            (std::vector<std::string>{"Field is required!", "User CAROL is already defined.",
                                      pages::kUnusableUserName, pages::kRoutingNotSaved}));
  for (const Message& m : port.messages) EXPECT_EQ(m.icon, Icon::Error);
  UserRecord r{};
  // bob is still there and the count is unchanged, so no refused attempt wrote anything.
  EXPECT_TRUE(Get("bob", r));
  EXPECT_EQ(Count(), 2);
}

// bob's routing addresses come from the reference INI. The editor opens with MM7 login checked
// because an MMSC account named bob exists.
TEST_F(UsersPageTest, RenameMovesDirectoryAndRoutingKey) {
  Add({"bob", "Bob Brown", true});
  Add({"carol", "Carol Cole", true});
  MakeUserDir("bob");
  MmscAccountRecord account{};
  std::strcpy(account.AccountName, "bob");
  ASSERT_TRUE(VASPAddUser(&account));
  UsersPage page;
  page.Initialise();
  test::ModalScript modals;
  modals.Then([](QDialog* d) {
    EXPECT_TRUE(Find<QCheckBox>(d, "mm7LoginCheck")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>(d, "smppRouteCheck")->isChecked());
    EXPECT_EQ(Find<QLineEdit>(d, "addressesEdit")->text(), "+15550001,+15550002");
    Type(d, "userNameEdit", "robert");
    Ok(d);
  });
  QTableView* list = page.List();
  // Emitting doubleClicked on row 0 opens the editor for bob without any mouse events.
  emit list->doubleClicked(list->model()->index(0, 0));
  EXPECT_TRUE(modals.Done());
  UserRecord r{};
  EXPECT_FALSE(Get("bob", r));
  ASSERT_TRUE(Get("robert", r));
  EXPECT_STREQ(r.FullName, "Bob Brown");
  EXPECT_EQ(test::ReadFile(dir_ + "USERS/robert/inbox.txt"), "bob");
  EXPECT_FALSE(config::FileExists(dir_ + "USERS/bob"));
  // The whole-file comparison checks that the routing key moved from bob to robert and that
  // nothing else changed.
  EXPECT_EQ(Ini(), test::ReadFile(kData + "users_renamed.expected.ini"));
  EXPECT_EQ(list->model()->index(1, 0).data().toString(), "robert");
  // The MMSC account follows the name in the editor; the old one stays.
  EXPECT_TRUE(VASPFindUserRecord("bob", &account));
  ASSERT_TRUE(VASPFindUserRecord("robert", &account));
  EXPECT_EQ(account.Flags[0], 1);
}

// Renaming stores the new record before the old one goes: when the store refuses the new
// record (here a trigger of the real database), the old user is still there, whole.
TEST_F(UsersPageTest, RenameThatCannotBeStoredKeepsTheOldUser) {
  Add({"bob", "Bob Brown", true});
  MakeUserDir("bob");
  // The page's store lives in this SQLite file, so a trigger added here is enforced on the page's
  // own writes.
  const std::string db = dir_ + "accounts.db";
  ASSERT_TRUE(config::FileExists(db));
  // Each statement uses its own connection, with a busy timeout because the fixture's handle may
  // have the database open. An ASSERT inside the lambda returns only from the lambda.
  auto sql = [&](const char* statement) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    sqlite3_busy_timeout(h, 5000);
    EXPECT_EQ(sqlite3_exec(h, statement, nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(h);
    sqlite3_close(h);
  };
  sql("CREATE TRIGGER refuse_robert BEFORE INSERT ON users WHEN NEW.name = 'robert' BEGIN SELECT "
      "RAISE(ABORT, 'refused'); END;");
  UsersPage page;
  page.Initialise();
  test::ModalScript modals;
  modals.Then([](QDialog* d) {
    Type(d, "userNameEdit", "robert");
    Ok(d);
  });
  Find<QPushButton>(&page, "editUserButton")->click();
  // The trigger is dropped right after the click, before any ASSERT could end the test, so it
  // cannot survive into later tests on the same database.
  sql("DROP TRIGGER refuse_robert;");
  // The only message is the not-saved error. The folder, the routing key and the list below all
  // still name bob.
  EXPECT_EQ(port.Texts(), std::vector<std::string>{pages::kUserNotSaved});
  UserRecord r{};
  ASSERT_TRUE(Get("bob", r));
  EXPECT_STREQ(r.FullName, "Bob Brown");
  EXPECT_FALSE(Get("robert", r));
  EXPECT_EQ(test::ReadFile(dir_ + "USERS/bob/inbox.txt"), "bob");
  EXPECT_EQ(config::ReadProfileString(config::GatewayIniPath(), "Inbound SMS Routing", "bob"),
            "+15550001,+15550002");
  EXPECT_EQ(page.List()->model()->index(0, 0).data().toString(), "bob");
}

// When USERS/robert already exists, neither folder is moved or merged: each keeps its own file.
// The record and the routing key still move to robert.
TEST_F(UsersPageTest, RenameOntoAnExistingDirectoryKeepsBoth) {
  Add({"bob", "Bob Brown", true});
  MakeUserDir("bob");
  fs::create_directories(dir_ + "USERS/robert");
  test::WriteFile(dir_ + "USERS/robert/inbox.txt", "older");
  UsersPage page;
  page.Initialise();
  test::ModalScript modals;
  modals.Then([](QDialog* d) {
    Type(d, "userNameEdit", "robert");
    Ok(d);
  });
  Find<QPushButton>(&page, "editUserButton")->click();
  UserRecord r{};
  EXPECT_TRUE(Get("robert", r));
  EXPECT_FALSE(Get("bob", r));
  EXPECT_EQ(test::ReadFile(dir_ + "USERS/bob/inbox.txt"), "bob");
  EXPECT_EQ(test::ReadFile(dir_ + "USERS/robert/inbox.txt"), "older");
  EXPECT_EQ(config::ReadProfileString(config::GatewayIniPath(), "Inbound SMS Routing", "robert"),
            "+15550001,+15550002");
  EXPECT_EQ(config::ReadProfileString(config::GatewayIniPath(), "Inbound SMS Routing", "bob"), "");
}

// A rename that changes only case keeps a single record. The folder stays at its lowercase path,
// and the routing key can still be read under "carol".
TEST_F(UsersPageTest, CaseOnlyRenameReplacesTheRecordInPlace) {
  Add({"carol", "Carol Cole", true});
  MakeUserDir("carol");
  UsersPage page;
  page.Initialise();
  test::ModalScript modals;
  modals.Then([](QDialog* d) {
    Type(d, "userNameEdit", "Carol");
    Ok(d);
  });
  Find<QPushButton>(&page, "editUserButton")->click();
  EXPECT_EQ(Count(), 1);
  UserRecord r{};
  ASSERT_TRUE(SMSGetUserRecord(handle_, 0, &r));
  EXPECT_STREQ(r.UserName, "Carol");
  EXPECT_EQ(test::ReadFile(dir_ + "USERS/carol/inbox.txt"), "carol");
  EXPECT_EQ(config::ReadProfileString(config::GatewayIniPath(), "Inbound SMS Routing", "carol"),
            "+15550003");
}

TEST_F(UsersPageTest, WebMenuBeyondTheListOpensUnselectedAndStoresTheFirstOption) {
  // Options 0xB2 to 0xB4 have no combo entry. bob is deleted and added again so that each round
  // starts from a record with that option.
  for (std::uint8_t option : {0xB2, 0xB3, 0xB4}) {
    SMSDeleteUser(handle_, "bob");
    Add({"bob", "Bob Brown", false, option});
    UsersPage page;
    page.Initialise();
    test::ModalScript modals;
    modals.Then([](QDialog* d) {
      // With no matching entry the combo opens unselected (-1), and OK then stores the first
      // option's 0xB0.
      EXPECT_EQ(Find<QComboBox>(d, "webMenuCombo")->currentIndex(), -1);
      Ok(d);
    });
    Find<QPushButton>(&page, "editUserButton")->click();
    UserRecord r{};
    ASSERT_TRUE(Get("bob", r));
    EXPECT_EQ(r.WebMenuOption, 0xB0) << int(option);
  }
}

// With SMPP login cleared, the route box is disabled but keeps its check; the routing key is
// removed anyway, and dave's key is left alone.
TEST_F(UsersPageTest, ClearingSmppLoginRemovesTheRoutingKeyEvenWithRouteChecked) {
  Add({"bob", "Bob Brown", true});
  Add({"dave", "Dave Dune", true});
  UsersPage page;
  page.Initialise();
  test::ModalScript modals;
  modals.Then([](QDialog* d) {
    auto* route = Find<QCheckBox>(d, "smppRouteCheck");
    EXPECT_TRUE(route->isChecked());
    Find<QCheckBox>(d, "smppLoginCheck")->click();
    EXPECT_FALSE(route->isEnabled());
    EXPECT_TRUE(route->isChecked());  // keeps its check
    Ok(d);
  });
  Find<QPushButton>(&page, "editUserButton")->click();
  EXPECT_EQ(config::ReadProfileString(config::GatewayIniPath(), "Inbound SMS Routing", "bob"), "");
  EXPECT_EQ(config::ReadProfileString(config::GatewayIniPath(), "Inbound SMS Routing", "dave"),
            "+15550004");

  // An empty address text with the route box checked removes the key as well.
  page.List()->selectRow(1);
  // Row 1 is dave. An empty address text with the route still checked removes his key.
  modals.Then([](QDialog* d) {
    Type(d, "addressesEdit", "");
    Ok(d);
  });
  Find<QPushButton>(&page, "editUserButton")->click();
  EXPECT_EQ(config::ReadProfileString(config::GatewayIniPath(), "Inbound SMS Routing", "dave"), "");
}

TEST_F(UsersPageTest, DeletingThreeUsersAsksOnceAndRemovesEachWithItsDirectoryAndKey) {
  Add({"alice", "Alice Able"});
  Add({"bob", "Bob Brown"});
  Add({"carol", "Carol Cole"});
  Add({"dave", "Dave Dune"});
  for (const char* n : {"bob", "carol", "dave"}) MakeUserDir(n);
  MakeUserDir("alice");
  MmscAccountRecord a{};
  std::strcpy(a.AccountName, "bob");
  ASSERT_TRUE(VASPAddUser(&a));
  UsersPage page;
  page.Initialise();
  QTableView* list = page.List();
  // Rows 1 to 3 across both columns select bob, carol and dave, leaving alice unselected.
  list->selectionModel()->select(
      QItemSelection(list->model()->index(1, 0), list->model()->index(3, 1)),
      QItemSelectionModel::ClearAndSelect);
  // No leaves all four accounts. The same question is then asked again and answered Yes.
  port.Script({Answer::No});
  Key(list, Qt::Key_Delete);
  EXPECT_EQ(Count(), 4);
  port.Script({Answer::Yes});
  Key(list, Qt::Key_Delete);
  ASSERT_EQ(port.Texts(), (std::vector<std::string>{"Delete 3 users?", "Delete 3 users?"}));
  EXPECT_EQ(port.messages[1].icon, Icon::Question);
  EXPECT_EQ(port.messages[1].buttons, Buttons::YesNo);
  // Each deleted user loses its folder. alice's folder stays, and bob's MMSC account survives the
  // delete.
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(list->model()->rowCount(), 1);
  EXPECT_EQ(list->model()->index(0, 0).data().toString(), "alice");
  for (const char* n : {"bob", "carol", "dave"})
    EXPECT_FALSE(config::FileExists(dir_ + "USERS/" + n)) << n;
  EXPECT_TRUE(config::FileExists(dir_ + "USERS/alice/inbox.txt"));
  EXPECT_TRUE(VASPFindUserRecord("bob", &a));  // only the editor removes an MMSC account

  // One user: the singular question. The web switch applied at the same time.
  config::WriteProfileString(config::GatewayIniPath(), "SMSGW", "WebAuth", "Yes");
  port.Script({Answer::Yes});
  list->selectRow(0);
  Find<QPushButton>(&page, "deleteUserButton")->click();
  EXPECT_EQ(port.Texts().back(), "Delete User?");
  EXPECT_EQ(Count(), 0);
  // The whole file is compared after the last delete, so this covers the removed routing keys and
  // the WebAuth value together.
  EXPECT_EQ(Ini(), test::ReadFile(kData + "users_deleted.expected.ini"));
}

// The full sheet is built and the Users tab is made current. Clicking the box must mark the
// configuration changed and enable Apply; ApplyNow then writes WebAuth and marks a restart as
// pending.
TEST_F(UsersPageTest, WebLoginSwitchIsAnEditAndApplyWritesIt) {
  MainSheet sheet(MainSheetPages(), QString());
  sheet.show();
  QTabWidget* tabs = sheet.Tabs();
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->tabText(i) == "Users") tabs->setCurrentIndex(i);
  auto* page = qobject_cast<UsersPage*>(sheet.Page("usersPage"));
  ASSERT_NE(page, nullptr);
  QCheckBox* webAuth = Find<QCheckBox>(page, "webAuthCheck");
  EXPECT_FALSE(webAuth->isChecked());
  webAuth->click();
  // This holds only because SetUp cleared the flags, so the mark comes from this click.
  EXPECT_TRUE(app::Flags().configChanged);
  EXPECT_TRUE(Find<QPushButton>(&sheet, "applyButton")->isEnabled());
  ASSERT_TRUE(sheet.ApplyNow());
  EXPECT_EQ(config::ReadProfileString(config::GatewayIniPath(), "SMSGW", "WebAuth"), "Yes");
  EXPECT_TRUE(app::Flags().restartPending);
}

}  // namespace
}  // namespace vyk::ui
