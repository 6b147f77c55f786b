// The 2-Way page and the command editor against SMSGW.INI reference files and the real
// account database in the test program's data directory.
#include "pages/two_way_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include <cstring>
#include <filesystem>

#include "companion/vykaccounts.h"
#include "config/paths.h"
#include "config/profile.h"
#include "sheet/change_protocol.h"
#include "support/modal_script.h"
#include "support/process_data_dir.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"
#include "support/ui_support.h"

namespace vyk::ui {
namespace {

using test::Find;

// The build supplies this directory of reference INI files; file names are appended with no
// separator, so its value has to end in one.
const std::string kData = VYK_UI_TEST_DATA;

// Each test starts from the reference SMSGW.INI copied into the process data directory, with no
// VASPOUT tree, and with an account store holding exactly carol and bob with SMPP login and alice
// without it.
class TwoWayPageTest : public ::testing::Test {
 protected:
  // Flags are cleared first so that change marks from an earlier test do not carry over. The
  // config paths are set before anything is written, so GatewayIniPath and the page both resolve
  // to this directory.
  void SetUp() override {
    app::ClearFlags();
    dir_ = test::ProcessDataDir();
    config::SetConfigPaths(dir_ + "SMSGW.INI", dir_ + "MMSC.INI");
    test::WriteFile(dir_ + "SMSGW.INI", test::ReadFile(kData + "twoway_smsgw.ini"));
    // Removing VASPOUT leaves the MM7 settings unconfigured unless a test creates them, which the
    // leave-refusal test depends on.
    std::filesystem::remove_all(dir_ + "VASPOUT");
    // The store is opened read-write and stays open until TearDown; AddUser and the tests' own
    // deletes go through this handle.
    ASSERT_TRUE(SMSOpenUserFile(&handle_, VYK_GENERIC_READ | VYK_GENERIC_WRITE));
    // The database persists between runs, so the loop below reads record 0 and deletes it until
    // nothing is left.
    UserRecord r{};
    while (SMSGetUserRecord(handle_, 0, &r)) SMSDeleteUser(handle_, r.UserName);
    // The insertion order differs from the combo's order, and alice has no SMPP login, so the
    // checks on the user combo show both its order and its filtering.
    AddUser("carol", true);
    AddUser("alice", false);
    AddUser("bob", true);
  }
  // The list opener is static; resetting it stops a lambda that captured one test's local vector
  // from running after that test has returned.
  void TearDown() override {
    SMSCloseUserFile(handle_);
    TwoWayPage::SetListOpener(nullptr);
  }
  // Only the name and the SMPP flag are set on a zeroed record. A failed ASSERT here ends only
  // this helper, not the calling test.
  void AddUser(const char* name, bool smpp) {
    UserRecord r{};
    std::strcpy(r.UserName, name);
    r.SmppLoginEnabled = smpp ? 1 : 0;
    ASSERT_TRUE(SMSAddUser(handle_, &r));
  }
  // Every item is collected in order, including the empty first item.
  static QStringList Items(QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
  }
  static QString Cell(TwoWayPage& page, int row, int column) {
    auto* table = Find<QTableView>(&page, "commandTable");
    return table->model()->index(row, column).data().toString();
  }
  // The SMSGW section is read from the INI path set in SetUp. With no default given, an absent key
  // reads as empty.
  std::string Gateway(const char* key) {
    return config::ReadProfileString(config::GatewayIniPath(), "SMSGW", key);
  }
  // One editor run: fills the fields and presses OK.
  static test::ModalScript::Handler Editor(const char* prefix, const char* command, bool response) {
    // The handler runs later, once the modal editor is open, so its arguments are captured by
    // value. OK is clicked rather than the dialog accepted, so that the editor's own checks run.
    return [=](QDialog* d) {
      EXPECT_EQ(d->objectName(), "commandEditorDialog");
      EXPECT_EQ(d->windowTitle(), "2-Way SMS Command");
      Find<QLineEdit>(d, "prefixEdit")->setText(prefix);
      Find<QLineEdit>(d, "commandEdit")->setText(command);
      Find<QCheckBox>(d, "returnsResponseCheck")->setChecked(response);
      Find<QPushButton>(d, "okButton")->click();
    };
  }

  std::string dir_;
  std::uint32_t handle_ = 0;
  test::ScriptedInteraction port;
  ScopedUi scoped{port};
};

// Only two commands load from the reference file. Comparing the whole file after Apply checks both
// the keys the page rewrites and those it did not load.
TEST_F(TwoWayPageTest, LoadsOldEntriesAndRewritesTheKeysWithoutTouchingKeysPastAGap) {
  TwoWayPage page;
  page.Initialise();
  // RouteLocal names a listed user: the route radio and the SMS box are checked.
  EXPECT_TRUE(Find<QCheckBox>(&page, "processSmsCheck")->isChecked());
  EXPECT_TRUE(Find<QRadioButton>(&page, "routeLocalRadio")->isChecked());
  auto* users = Find<QComboBox>(&page, "localUserCombo");
  // The empty first item stands for no user. alice is left out because her SMPP login is off.
  EXPECT_EQ(Items(users), (QStringList{"", "bob", "carol"}));
  EXPECT_EQ(users->currentText(), "bob");
  EXPECT_TRUE(Find<QCheckBox>(&page, "processMmsCheck")->isChecked());
  EXPECT_EQ(Find<QComboBox>(&page, "charsetCombo")->currentText(), "utf-8");
  // Item 0 is "(default)"; the current text comes from the stored character set.
  EXPECT_EQ(Find<QComboBox>(&page, "charsetCombo")->itemText(0), "(default)");

  ASSERT_EQ(page.Commands().Size(), 2);
  // Each entry holds prefix, command and response field separated by tabs. The third field is kept
  // as stored, even when it is a quoted placeholder rather than Yes or No.
  EXPECT_EQ(page.Commands().At(0), "ECHO\trun.exe\tYes");
  EXPECT_EQ(page.Commands().At(1), "ECHO2\trun.exe\t\"@@SMS@@\"");
  EXPECT_EQ(Cell(page, 0, 0), "ECHO");
  EXPECT_EQ(Cell(page, 0, 1), "run.exe");
  EXPECT_EQ(Cell(page, 0, 2), "Yes");
  EXPECT_EQ(Cell(page, 1, 2), "\"@@SMS@@\"");
  EXPECT_EQ(page.SelectedCommand(), 0);
  // The table is only usable with the command processor chosen.
  EXPECT_FALSE(Find<QTableView>(&page, "commandTable")->isEnabled());

  // CanLeave is checked before Apply, in the order the sheet uses.
  ASSERT_TRUE(page.CanLeave());
  ASSERT_TRUE(page.Apply());
  EXPECT_EQ(test::ReadFile(dir_ + "SMSGW.INI"),
            test::ReadFile(kData + "twoway_applied.expected.ini"));
}

TEST_F(TwoWayPageTest, WithSmsOffReceiveMmsIsWrittenNoAndControlsFollowTheBoxes) {
  // Writing std::nullopt removes the key. With RouteLocal gone and ReceiveSMS set, the page opens
  // on the command processor.
  config::WriteProfileString(config::GatewayIniPath(), "Modem - usb-Demo\\x5B1\\x5D", "RouteLocal",
                             std::nullopt);
  config::WriteProfileString(config::GatewayIniPath(), "SMSGW", "ReceiveSMS", "Yes");
  TwoWayPage page;
  page.Initialise();
  auto* sms = Find<QCheckBox>(&page, "processSmsCheck");
  auto* mms = Find<QCheckBox>(&page, "processMmsCheck");
  EXPECT_TRUE(Find<QRadioButton>(&page, "useCommandsRadio")->isChecked());
  EXPECT_TRUE(Find<QRadioButton>(&page, "mmsInRadio")->isChecked());
  EXPECT_TRUE(mms->isChecked());
  EXPECT_TRUE(Find<QTableView>(&page, "commandTable")->isEnabled());
  EXPECT_FALSE(Find<QComboBox>(&page, "localUserCombo")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>(&page, "configureMm7Button")->isEnabled());
  // The view buttons stay disabled because TearDown of every test leaves the list opener empty.
  EXPECT_FALSE(
      Find<QPushButton>(&page, "viewSmsInButton")->isEnabled());  // no list window opener set

  // Unchecking SMS disables the MMS box but leaves it checked. Apply still writes ReceiveMMS=No,
  // so the value written follows both boxes, not only the MMS check.
  sms->click();
  EXPECT_FALSE(mms->isEnabled());
  EXPECT_TRUE(mms->isChecked());
  EXPECT_FALSE(Find<QRadioButton>(&page, "mmsInRadio")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>(&page, "addCommandButton")->isEnabled());
  ASSERT_TRUE(page.CanLeave());
  ASSERT_TRUE(page.Apply());
  EXPECT_EQ(Gateway("ReceiveSMS"), "No");
  EXPECT_EQ(Gateway("ReceiveMMS"), "No");
  EXPECT_EQ(config::ReadProfileString(config::GatewayIniPath(), "Modem - usb-Demo\\x5B1\\x5D",
                                      "RouteLocal"),
            "");

  // "(default)" removes the character set key.
  Find<QComboBox>(&page, "charsetCombo")->setCurrentIndex(0);
  // This is a second Apply on the same page. The "absent" default shows that the key is removed
  // rather than written empty.
  ASSERT_TRUE(page.Apply());
  EXPECT_EQ(
      config::ReadProfileString(config::GatewayIniPath(), "SMSGW", "ReceiveSMSCharset", "absent"),
      "absent");
}

TEST_F(TwoWayPageTest, LeavingIsRefusedWithoutALocalUserOrWithoutMm7Settings) {
  config::WriteProfileString(config::GatewayIniPath(), "SMSGW", "ReceiveSMS", "Yes");
  TwoWayPage page;
  page.Initialise();
  // RouteLocal still names bob here; index 0 picks the empty item, so no local user is selected.
  Find<QComboBox>(&page, "localUserCombo")->setCurrentIndex(0);
  EXPECT_FALSE(page.CanLeave());
  EXPECT_EQ(port.Texts(),
            std::vector<std::string>{"Please select a local user account to receive messages"});
  EXPECT_EQ(port.messages[0].icon, Icon::Error);

  // Choosing commands lifts the local-user rule. The MM7 route then makes MM7 settings the reason
  // for refusal.
  Find<QRadioButton>(&page, "useCommandsRadio")->click();
  Find<QRadioButton>(&page, "mm7RouteRadio")->click();
  EXPECT_TRUE(Find<QCheckBox>(&page, "processMmsCheck")->isChecked());
  EXPECT_TRUE(Find<QRadioButton>(&page, "mm7RouteRadio")->isChecked());
  EXPECT_TRUE(Find<QPushButton>(&page, "configureMm7Button")->isEnabled());
  EXPECT_FALSE(page.CanLeave());
  EXPECT_EQ(port.Texts().back(), "MM7 Settings must be configured");

  // A VASP.INI in this folder counts as configured. The page is not reinitialised, so CanLeave
  // looks at the disk again each time it is called.
  std::filesystem::create_directories(dir_ + "VASPOUT/vyksmslitemm7");
  test::WriteFile(dir_ + "VASPOUT/vyksmslitemm7/VASP.INI",
                  "[VASP]\r\nServer=http://mm7.example/\r\n");
  EXPECT_TRUE(page.CanLeave());
  ASSERT_TRUE(page.Apply());
  // MMSRouting is written as the name of the MM7 folder.
  EXPECT_EQ(config::ReadProfileString(config::GatewayIniPath(), "Modem - usb-Demo\\x5B1\\x5D",
                                      "MMSRouting"),
            "vyksmslitemm7");
}

TEST_F(TwoWayPageTest, UserListOffersSmppUsersAndIsToppedUpWhenShownAgain) {
  TwoWayPage page;
  page.Initialise();
  // Dave has SMPP login and aaron does not, so only Dave may be added when the page is entered
  // again.
  AddUser("Dave", true);
  AddUser("aaron", false);
  page.Entered();
  auto* users = Find<QComboBox>(&page, "localUserCombo");
  // New SMPP users appear after the items already there, and the selection is kept.
  EXPECT_EQ(Items(users), (QStringList{"", "bob", "carol", "Dave"}));
  EXPECT_EQ(users->currentText(), "bob");
  // The combo keeps carol after her record is deleted: re-entering the page only adds names.
  SMSDeleteUser(handle_, "carol");
  page.Entered();
  EXPECT_EQ(Items(users), (QStringList{"", "bob", "carol", "Dave"}));  // never removed
}

TEST_F(TwoWayPageTest, EmptyPrefixIsStoredAsStarAndASecondOneAsksToReplace) {
  // The file holds only ReceiveSMS=Yes, with no route, so the command table and its buttons are
  // usable.
  test::WriteFile(dir_ + "SMSGW.INI", "[SMSGW]\r\nReceiveSMS=Yes\r\n");
  TwoWayPage page;
  page.Initialise();
  test::ModalScript modals;
  // Handlers are used in order, one for each modal dialog that opens.
  modals.Then(Editor("", "http://first/@@SMS@@", false));
  Find<QPushButton>(&page, "addCommandButton")->click();
  // The empty prefix is stored as "*", and an unchecked response box is stored as "No".
  ASSERT_EQ(page.Commands().Entries(), std::vector<std::string>{"*\thttp://first/@@SMS@@\tNo"});

  // No: the editor comes back with the entry just made; Cancel ends without a change.
  modals.Then(Editor("", "http://second", true));
  // This handler sees the editor reopened after No. It already shows "*", because the empty prefix
  // was turned into "*" before the question was asked.
  modals.Then([](QDialog* d) {
    EXPECT_EQ(Find<QLineEdit>(d, "prefixEdit")->text(), "*");
    EXPECT_EQ(Find<QLineEdit>(d, "commandEdit")->text(), "http://second");
    d->reject();
  });
  // Script queues the answers that the question boxes will get, in order.
  port.Script({Answer::No});
  Find<QPushButton>(&page, "addCommandButton")->click();
  ASSERT_EQ(port.Texts(),
            std::vector<std::string>{"Replace existing defintion for command prefix '*'?"});
  EXPECT_EQ(port.messages[0].icon, Icon::Question);
  EXPECT_EQ(page.Commands().Entries(), std::vector<std::string>{"*\thttp://first/@@SMS@@\tNo"});

  modals.Then(Editor("", "http://second", true));
  port.Script({Answer::Yes});
  Find<QPushButton>(&page, "addCommandButton")->click();
  // Yes replaces the existing "*" entry in place, so there is still only one entry. Done confirms
  // that all four handlers were used.
  EXPECT_EQ(page.Commands().Entries(), std::vector<std::string>{"*\thttp://second\tYes"});
  EXPECT_TRUE(modals.Done());
}

TEST_F(TwoWayPageTest, EditingOntoAnotherPrefixLeavesOneEntryAndRemoveSelectsTheNext) {
  test::WriteFile(dir_ + "SMSGW.INI",
                  "[SMSGW]\r\nReceiveSMS=Yes\r\nReceiveSMSCommand1=A\thttp://a\tYes\r\n"
                  "ReceiveSMSCommand2=B\thttp://b\tYes\r\nReceiveSMSCommand3=C\thttp://c\tYes\r\n");
  TwoWayPage page;
  page.Initialise();
  auto* table = Find<QTableView>(&page, "commandTable");
  // Row 2 is C; it is edited to prefix "a", which clashes with A only if the prefix comparison
  // ignores case.
  table->selectRow(2);
  test::ModalScript modals;
  modals.Then(Editor("a", "http://c2", true));
  port.Script({Answer::Yes});
  Find<QPushButton>(&page, "editCommandButton")->click();
  // After Yes, the "a" entry holds C's command at A's position, and C is gone, so one entry is
  // left for the two prefixes.
  EXPECT_EQ(page.Commands().Entries(),
            (std::vector<std::string>{"a\thttp://c2\tYes", "B\thttp://b\tYes"}));
  EXPECT_EQ(page.SelectedCommand(), 0);

  // Removing selects the row that moves into the removed one's place; removing the last row leaves
  // no selection (-1).
  Find<QPushButton>(&page, "removeCommandButton")->click();
  EXPECT_EQ(page.Commands().Entries(), std::vector<std::string>{"B\thttp://b\tYes"});
  EXPECT_EQ(page.SelectedCommand(), 0);
  Find<QPushButton>(&page, "removeCommandButton")->click();
  EXPECT_EQ(page.Commands().Size(), 0);
  EXPECT_EQ(page.SelectedCommand(), -1);
}

TEST_F(TwoWayPageTest, EditorShowsItsMessagesInOrderAndStaysOpen) {
  test::WriteFile(dir_ + "SMSGW.INI", "[SMSGW]\r\nReceiveSMS=Yes\r\n");
  TwoWayPage page;
  page.Initialise();
  test::ModalScript modals;
  modals.Then([](QDialog* d) {
    auto* command = Find<QLineEdit>(d, "commandEdit");
    auto* ok = Find<QPushButton>(d, "okButton");
    // Each text gets exactly one message, and the dialog stays visible. The empty command gives
    // the required-field message, and the last text is cut at the space to form the program name.
    for (const char* text : {"", "MAILTO:x@@SMS@@", "http://x", "/no/such/program @@SMS@@"}) {
      command->setText(text);
      ok->click();
      EXPECT_TRUE(d->isVisible()) << text;
    }
    d->reject();
  });
  Find<QPushButton>(&page, "addCommandButton")->click();
  std::vector<std::string> texts = port.Texts();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], "Field is required!");
  EXPECT_EQ(texts[1], "mailto: not supported by this edition of VykSMS");
  // rfind with position 0 matches only at the start, so this checks that the message begins with
  // that text.
  EXPECT_EQ(texts[2].rfind("You must include one or more of the following replacement strings", 0),
            0u);
  EXPECT_EQ(texts[3],
            "Cannot locate program file:  /no/such/program.EXE\r\n\r\nPlease specify an "
            "http://url, or a valid executable file name.");
  // Rejecting after the errors adds nothing.
  EXPECT_EQ(page.Commands().Size(), 0);
}

TEST_F(TwoWayPageTest, ViewButtonsOpenTheReceivedListsOnceAnOpenerIsSet) {
  std::vector<store::ListKind> opened;
  // The opener is set before the page is built; TearDown clears it again.
  TwoWayPage::SetListOpener([&](store::ListKind kind, QWidget*) { opened.push_back(kind); });
  TwoWayPage page;
  page.Initialise();
  Find<QPushButton>(&page, "viewSmsInButton")->click();
  Find<QPushButton>(&page, "viewMmsInButton")->click();
  EXPECT_EQ(opened, (std::vector<store::ListKind>{store::ListKind::ReceivedSms,
                                                  store::ListKind::ReceivedMms}));
}

// A stored name that is not in the list is shown as it is, and Apply writes it back unchanged.
TEST_F(TwoWayPageTest, AnUnknownStoredCharacterSetSurvivesAnApplyUntilAnotherIsPicked) {
  config::WriteProfileString(config::GatewayIniPath(), "SMSGW", "ReceiveSMSCharset", "x-mac-roman");
  {
    TwoWayPage page;
    page.Initialise();
    auto* charset = Find<QComboBox>(&page, "charsetCombo");
    EXPECT_EQ(charset->currentText(), "x-mac-roman");
    ASSERT_TRUE(page.Apply());
    EXPECT_EQ(Gateway("ReceiveSMSCharset"), "x-mac-roman");
  }
  TwoWayPage page;
  page.Initialise();
  auto* charset = Find<QComboBox>(&page, "charsetCombo");
  // The count is the known list plus one, so the unknown name appears once even after it has been
  // stored and applied again.
  EXPECT_EQ(charset->count(), static_cast<int>(pages::CharacterSets().size()) + 1) << "listed once";
  charset->setCurrentText("koi8-r");
  ASSERT_TRUE(page.Apply());
  EXPECT_EQ(Gateway("ReceiveSMSCharset"), "koi8-r");
}

}  // namespace
}  // namespace vyk::ui
