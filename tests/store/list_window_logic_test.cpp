/*
 * Exercises the list-window logic for the four message stores against a temporary directory whose
 * SMSGW.INI and MMSC.INI point the queue, VASP queue and received SMS and MMS stores at its
 * subdirectories. Each test drives the free functions as a window would: OpenListWindow fills a
 * MemoryListControl, SortList and RefreshList reorder or reload it, and DeleteSelected and
 * OpenSelected act on its selection. Questions and viewers go through the scripted interaction,
 * whose recorded messages and paths the tests inspect. Sort states and the delete retry timing
 * outlive a single test, so SetUp resets them and TearDown waits for background retry threads to
 * end.
 */
#include "store/list_window_logic.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <thread>

#include "config/paths.h"
#include "store/list_print.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"
#include "support/undeletable.h"

namespace vyk::store {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::DeleteDenied;
using test::Undeletable;

// Stands in for the window's nested event loop: while a question or the details dialog is
// up, the window's timer and cell requests run on the same thread.
class NestedLoopInteraction final : public test::ForwardingInteraction {
 public:
  using ForwardingInteraction::ForwardingInteraction;
  // Runs whileOpen first, as the nested loop would while the question is up, then forwards so the
  // scripted answer is still returned.
  Answer Show(const Message& m) override {
    if (whileOpen) whileOpen();
    return ForwardingInteraction::Show(m);
  }
  // Same hook for the details dialog, so cell requests made while it is open can be checked.
  void ShowMmsDetails(const std::string& p) override {
    if (whileOpen) whileOpen();
    ForwardingInteraction::ShowMmsDetails(p);
  }
  // Empty unless a test sets what runs inside the modal call.
  std::function<void()> whileOpen;
};

// Polls done every 5 ms and returns false once limit has passed without done turning true, so
// callers can EXPECT on the result instead of hanging.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

class ListWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each of the four stores gets its own subdirectory, which the INI files below name.
    for (const char* d : {"Q", "VASPQ", "SMS-IN", "MMS-IN"}) fs::create_directories(dir / d);
    test::WriteFile(dir / "SMSGW.INI", "[SMSGW]\nQDir=" + dir / "Q" + "\nSmsInDir=" +
                                           dir / "SMS-IN" + "\nMMSDir=" + dir / "MMS-IN" + "\n");
    test::WriteFile(dir / "MMSC.INI", "[MMSC]\nVASPQDir=" + dir / "VASPQ" + "\n");
    // Later calls into the store code read the directories from these two files.
    config::SetConfigPaths(dir / "SMSGW.INI", dir / "MMSC.INI");
    // Sort state carries over between tests, so kinds 0 through 3 are each put back to their
    // initial state.
    for (int k = 0; k < 4; ++k)
      SetSortState(static_cast<ListKind>(k), Parameters(static_cast<ListKind>(k)).initialSortState);
    // A 2000 ms bound gives held files time to be released in the retry tests; one test shortens
    // it to 150 ms.
    SetDeleteRetryTiming({2000ms, 10ms});
  }
  void TearDown() override {
    // Waits up to 10 s so no retry thread is still deleting in the directory when the fixture is
    // torn down.
    WaitFor([] { return RunningRetryThreads() == 0; }, 10s);
  }

  // Writes an outbound request into Q with recipient, submitter and a RetryCount in ErrorDetail,
  // and returns the file's path for tests that hold or remove it.
  std::string Req(const std::string& name, const std::string& phone, const std::string& user,
                  int retries = 0) {
    return test::WriteFile(dir / ("Q/" + name),
                           "[SMS]\nPhoneNumber=" + phone + "\nSubmitUser=" + user +
                               "\n[ErrorDetail]\nRetryCount=" + std::to_string(retries) + "\n");
  }
  // The ID column of every row, in row order.
  std::vector<std::string> Ids(ListKind kind) {
    std::vector<std::string> ids;
    // Column 0 of a row is the file name, as the ID assertions show.
    for (std::size_t r = 0; r < ListCount(kind); ++r)
      ids.push_back(CellText(kind, static_cast<int>(r), 0));
    return ids;
  }

  // Declared before the list and the interaction, so it is built first and destroyed last.
  test::TempDir dir;
  MemoryListControl list;
  test::ScriptedInteraction ui;
  // Routes the store code's questions and viewers to ui for the fixture's lifetime.
  ScopedUi scoped{ui};
};

TEST_F(ListWindowTest, ParameterSetsAndColumns) {
  EXPECT_STREQ(Parameters(ListKind::OutboundSms).title, "Outbound SMS Queue");
  EXPECT_STREQ(Parameters(ListKind::ReceivedMms).title, "Received MMS Messages");
  EXPECT_EQ(Parameters(ListKind::ReceivedSms).columns.size(), 6u);
  EXPECT_STREQ(Parameters(ListKind::OutboundMms).columns[1], "Sender");
  // -4 means descending by column 3, by the state encoding traced in the next test.
  EXPECT_EQ(Parameters(ListKind::ReceivedSms).initialSortState, -4);
  // Column 4 of the outbound SMS list takes the whole width passed in, here 600, while the other
  // columns checked get 100.
  EXPECT_EQ(ColumnWidth(ListKind::OutboundSms, 0, 600), 100);
  EXPECT_EQ(ColumnWidth(ListKind::OutboundSms, 4, 600), 600);
  EXPECT_EQ(ColumnWidth(ListKind::ReceivedSms, 4, 600), 100);
  EXPECT_EQ(kListRefreshPeriodMs, 60000);
}

// The 1100 ms sleeps put more than a second between the files' times, so the time order on opening
// is fixed.
TEST_F(ListWindowTest, OpeningOrderIsByTimeAndClicksToggleTheSort) {
  Req("A.REQ", "+3", "carol", 2);  // created first
  std::this_thread::sleep_for(1100ms);
  Req("B.REQ", "+1", "alice");
  std::this_thread::sleep_for(1100ms);
  Req("C.REQ", "+2", "bob", 1);
  // Opening applies the kind's initial state 4, ascending by column 3, which orders by time: A, B,
  // C.
  OpenListWindow(ListKind::OutboundSms, list);
  EXPECT_EQ(Ids(ListKind::OutboundSms), (std::vector<std::string>{"A.REQ", "B.REQ", "C.REQ"}));
  EXPECT_EQ(list.RowCount(), 3);
  EXPECT_EQ(list.SelectedCount(), 0);
  EXPECT_EQ(list.LabelText(), "Outbound SMS Message Queue:  3 messages");

  // Clicking column c sets state c + 1, ascending: column 2 gives 3 and orders by recipient +1,
  // +2, +3, that is B, C, A.
  SortList(ListKind::OutboundSms, list, 2);  // "Recipient"
  EXPECT_EQ(SortState(ListKind::OutboundSms), 3);
  EXPECT_EQ(Ids(ListKind::OutboundSms), (std::vector<std::string>{"B.REQ", "C.REQ", "A.REQ"}));
  // A second click on the same column negates the state to -3 and reverses the order.
  SortList(ListKind::OutboundSms, list, 2);
  EXPECT_EQ(SortState(ListKind::OutboundSms), -3);
  EXPECT_EQ(Ids(ListKind::OutboundSms), (std::vector<std::string>{"A.REQ", "C.REQ", "B.REQ"}));
  // Column 4 gives state 5; RetryCount 0 shows Queued and 1 shows the retry text, two spaces
  // included.
  SortList(ListKind::OutboundSms, list, 4);  // "Status"
  EXPECT_EQ(SortState(ListKind::OutboundSms), 5);
  EXPECT_EQ(CellText(ListKind::OutboundSms, 0, 4), "Queued");
  EXPECT_EQ(CellText(ListKind::OutboundSms, 1, 4), "Retry -  1 attempt(s)");
  SortList(ListKind::OutboundSms, list, 7);  // not a column: nothing changes
  EXPECT_EQ(SortState(ListKind::OutboundSms), 5);

  // Descending by "Submit User": not applied on the next opening, applied by its refresh.
  SortList(ListKind::OutboundSms, list, 1);
  // Two clicks on column 1 give -2, descending by submit user: carol, bob, alice.
  SortList(ListKind::OutboundSms, list, 1);
  EXPECT_EQ(SortState(ListKind::OutboundSms), -2);
  // Reopening uses time order again although the state stays -2.
  OpenListWindow(ListKind::OutboundSms, list);
  EXPECT_EQ(Ids(ListKind::OutboundSms), (std::vector<std::string>{"A.REQ", "B.REQ", "C.REQ"}));
  // The refresh applies -2: A (carol), C (bob), B (alice).
  RefreshList(ListKind::OutboundSms, list);
  EXPECT_EQ(Ids(ListKind::OutboundSms), (std::vector<std::string>{"A.REQ", "C.REQ", "B.REQ"}));
}

TEST_F(ListWindowTest, SortOfAnEmptyListKeepsTheState) {
  OpenListWindow(ListKind::OutboundSms, list);
  // With no rows the click leaves the state at the initial 4 instead of making it 3.
  SortList(ListKind::OutboundSms, list, 2);
  EXPECT_EQ(SortState(ListKind::OutboundSms), 4);
  // An empty outbound queue is labelled Empty.
  EXPECT_EQ(list.LabelText(), "Outbound SMS Message Queue:  Empty");
}

TEST_F(ListWindowTest, RefreshKeepsTheSelectedMessageByPath) {
  SetSortState(ListKind::OutboundSms, 3);  // by recipient
  Req("A.REQ", "+5", "u");
  Req("B.REQ", "+7", "u");
  OpenListWindow(ListKind::OutboundSms, list);
  // The refresh applies state 3, ordering rows by recipient +5, +7.
  RefreshList(ListKind::OutboundSms, list);
  ASSERT_EQ(Ids(ListKind::OutboundSms), (std::vector<std::string>{"A.REQ", "B.REQ"}));
  // A single selected row is the case the refresh keeps across reordering.
  list.AddToSelection(1);   // B.REQ
  Req("C.REQ", "+1", "u");  // sorts first
  RefreshList(ListKind::OutboundSms, list);
  EXPECT_EQ(Ids(ListKind::OutboundSms), (std::vector<std::string>{"C.REQ", "A.REQ", "B.REQ"}));
  EXPECT_EQ(list.SelectedCount(), 1);
  // The selection follows B.REQ by its path from row 1 to row 2, and focus and the visible row
  // move with it.
  EXPECT_TRUE(list.IsSelected(2));
  EXPECT_EQ(list.focusedRow, 2);
  EXPECT_EQ(list.visibleRow, 2);
  EXPECT_EQ(list.LabelText(), "Outbound SMS Message Queue:  3 messages");

  // The selected message's file is gone: nothing selected, first row in view.
  fs::remove(dir / "Q/B.REQ");
  // No row matches the remembered path, so the selection is dropped and the view returns to row 0.
  RefreshList(ListKind::OutboundSms, list);
  EXPECT_EQ(list.SelectedCount(), 0);
  EXPECT_EQ(list.visibleRow, 0);
  EXPECT_EQ(list.RowCount(), 2);
}

TEST_F(ListWindowTest, NothingChangesWhileTwoRowsAreSelected) {
  Req("A.REQ", "+5", "u");
  Req("B.REQ", "+7", "u");
  OpenListWindow(ListKind::OutboundSms, list);
  list.AddToSelection(0);
  list.AddToSelection(1);
  Req("C.REQ", "+1", "u");
  int labelWrites = list.labelWrites;
  // With two rows selected the refresh does nothing: C.REQ is not listed and the label is not even
  // rewritten.
  RefreshList(ListKind::OutboundSms, list);
  EXPECT_EQ(ListCount(ListKind::OutboundSms), 2u);
  // ListTotal stays at 2 as well.
  EXPECT_EQ(ListTotal(ListKind::OutboundSms), 2u);
  EXPECT_EQ(list.labelWrites, labelWrites);
  EXPECT_EQ(list.LabelText(), "Outbound SMS Message Queue:  2 messages");
  // Once the selection shrinks, the next refresh shows the third message.
  list.ClearSelection();
  // With nothing selected the refresh runs and picks up C.REQ.
  RefreshList(ListKind::OutboundSms, list);
  EXPECT_EQ(ListCount(ListKind::OutboundSms), 3u);
  EXPECT_EQ(list.LabelText(), "Outbound SMS Message Queue:  3 messages");
}

TEST_F(ListWindowTest, LabelCountsEveryFileBeyondTheRows) {
  // 6000 requests, more than the list takes as rows.
  for (int i = 0; i < 6000; ++i)
    test::WriteFile(dir / ("Q/" + std::to_string(i) + ".REQ"), "[SMS]\nPhoneNumber=+1\n");
  OpenListWindow(ListKind::OutboundSms, list);
  // Rows stop at 5000 while the label reports all 6000 files.
  EXPECT_EQ(list.RowCount(), 5000);
  EXPECT_EQ(list.LabelText(), "Outbound SMS Message Queue:  6000 messages");

  OpenListWindow(ListKind::ReceivedSms, list);
  // An empty received SMS store reads None, not Empty as the outbound queue does.
  EXPECT_EQ(list.LabelText(), "Received SMS Messages:  None");
  test::WriteFile(dir / "SMS-IN/1.SMS", "[SMS-IN]\nSender=+1\n");
  RefreshList(ListKind::ReceivedSms, list);
  // One file gives the singular wording.
  EXPECT_EQ(list.LabelText(), "Received SMS Messages:  1 message");
  // The label is rewritten only when it differs ignoring case.
  list.label = "RECEIVED SMS MESSAGES:  1 MESSAGE";
  int writes = list.labelWrites;
  // The stored label differs only in case, so the refresh leaves labelWrites unchanged.
  RefreshList(ListKind::ReceivedSms, list);
  EXPECT_EQ(list.labelWrites, writes);
}

TEST_F(ListWindowTest, DeleteThreeRowsAfterTheQuestion) {
  for (const char* n : {"A.REQ", "B.REQ", "C.REQ", "D.REQ", "E.REQ"}) Req(n, "+1", "u");
  // State 1 sorts ascending by ID, column 0, so after the refresh the rows are A to E.
  SetSortState(ListKind::OutboundSms, 1);
  OpenListWindow(ListKind::OutboundSms, list);
  RefreshList(ListKind::OutboundSms, list);  // by ID
  // Rows 0, 2 and 4 are A, C and E.
  list.AddToSelection(0);
  list.AddToSelection(2);
  list.AddToSelection(4);

  // Answer No: the question is asked once and nothing is deleted.
  ui.Script({Answer::No});
  DeleteSelected(ListKind::OutboundSms, list);
  ASSERT_EQ(ui.messages.size(), 1u);
  // With three rows selected the question counts them.
  EXPECT_EQ(ui.messages[0].text, "Delete 3 messages?");
  EXPECT_EQ(ui.messages[0].title, kProductTitle);
  EXPECT_EQ(ui.messages[0].icon, Icon::Question);
  EXPECT_EQ(ui.messages[0].buttons, Buttons::YesNo);
  EXPECT_EQ(ListCount(ListKind::OutboundSms), 5u);
  EXPECT_TRUE(fs::exists(dir / "Q/A.REQ"));

  ui.Script({Answer::Yes});
  // Yes deletes the three files and removes their rows, leaving B and D unselected.
  DeleteSelected(ListKind::OutboundSms, list);
  EXPECT_EQ(Ids(ListKind::OutboundSms), (std::vector<std::string>{"B.REQ", "D.REQ"}));
  EXPECT_EQ(list.RowCount(), 2);
  EXPECT_EQ(list.SelectedCount(), 0);
  for (const char* gone : {"A.REQ", "C.REQ", "E.REQ"})
    EXPECT_FALSE(fs::exists(dir / (std::string("Q/") + gone)));
  EXPECT_TRUE(fs::exists(dir / "Q/B.REQ"));
  EXPECT_EQ(list.LabelText(), "Outbound SMS Message Queue:  5 messages");  // until the refresh
  RefreshList(ListKind::OutboundSms, list);
  // The refresh recounts the files: 2.
  EXPECT_EQ(list.LabelText(), "Outbound SMS Message Queue:  2 messages");

  list.AddToSelection(1);
  ui.Script({Answer::Yes});
  DeleteSelected(ListKind::OutboundSms, list);
  // A single selected row gets the singular question.
  EXPECT_EQ(ui.messages.back().text, "Delete Message?");
  EXPECT_EQ(Ids(ListKind::OutboundSms), (std::vector<std::string>{"B.REQ"}));

  // No selection: no question.
  DeleteSelected(ListKind::OutboundSms, list);
  // Still three messages: two questions before plus the one for D.REQ; the empty selection added
  // none.
  EXPECT_EQ(ui.messages.size(), 3u);
}

TEST_F(ListWindowTest, UndeletableFileIsRetriedInTheBackground) {
  std::string path = Req("HELD.REQ", "+1", "u");
  // Holds the file so deletion fails; the test is skipped where no way of holding it works.
  Undeletable held(path);
  if (!held.ok()) GTEST_SKIP() << "no way to make a file undeletable here";
  OpenListWindow(ListKind::OutboundSms, list);
  list.AddToSelection(0);
  ui.Script({Answer::Yes});
  // Deletion fails, so one background thread starts retrying within the 2000 ms bound.
  DeleteSelected(ListKind::OutboundSms, list);
  EXPECT_EQ(list.RowCount(), 0);  // the row goes at once
  EXPECT_TRUE(fs::exists(path));  // the file is still there
  EXPECT_EQ(RunningRetryThreads(), 1);
  held.Release();  // the service lets go of it
  // Once released, a later retry removes the file and the thread ends.
  EXPECT_TRUE(WaitFor([] { return RunningRetryThreads() == 0; }));
  EXPECT_FALSE(fs::exists(path));
}

// Received SMS in three directories: one anybody may delete in, one whose files cannot be
// deleted (no right to), and for root an immutable file, which may still go.
TEST_F(ListWindowTest, FilesThatCannotBeDeletedAreReportedAtOnceAndStayListed) {
  ::chmod(dir.path().c_str(), 0711);  // the thread acting as an ordinary user gets through
  // LOCKED is where DeleteDenied refuses deletion below; OPEN is made writable by everyone so
  // deletion there succeeds.
  for (const char* d : {"SMS-IN/OPEN", "SMS-IN/LOCKED"}) fs::create_directories(dir / d);
  ::chmod((dir / "SMS-IN").c_str(), 0755);
  ::chmod((dir / "SMS-IN/OPEN").c_str(), 0777);
  // Writes a received SMS below SMS-IN and returns its path.
  auto sms = [&](const std::string& name) {
    return test::WriteFile(dir / ("SMS-IN/" + name), "[SMS-IN]\nSender=+1\n");
  };
  std::string open = sms("OPEN/a.SMS");
  std::string lockedB = sms("LOCKED/b.SMS");
  std::string lockedC = sms("LOCKED/c.SMS");
  std::string held = sms("OPEN/held.SMS");
  // Where immutable.ok() is false, held.SMS is deleted like any other file.
  Undeletable immutable(held);
  SetSortState(ListKind::ReceivedSms, 1);
  OpenListWindow(ListKind::ReceivedSms, list);
  RefreshList(ListKind::ReceivedSms, list);  // by ID: LOCKED/b, LOCKED/c, OPEN/a, OPEN/held
  ASSERT_EQ(list.RowCount(), 4);
  // All four rows are selected.
  for (int r = 0; r < 4; ++r) list.AddToSelection(r);

  ui.Script({Answer::Yes});
  auto start = std::chrono::steady_clock::now();
  {
    // DeleteDenied limits the refusal to this block around the delete.
    DeleteDenied denied(dir / "SMS-IN/LOCKED");
    ASSERT_TRUE(denied.ok());
    DeleteSelected(ListKind::ReceivedSms, list);
  }
  // Nothing waits for the retries: the window is never frozen.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  // The question and one error box; the assertion's message shows the last text if the count
  // differs.
  ASSERT_EQ(ui.messages.size(), 2u) << ui.Texts().back();
  // Both refused paths appear with the system's error text, in row order.
  EXPECT_EQ(ui.messages[1].text,
            DeleteFailuresText({{lockedB, "Permission denied"}, {lockedC, "Permission denied"}}));
  EXPECT_EQ(ui.messages[1].icon, Icon::Error);
  EXPECT_EQ(ui.messages[1].title, kProductTitle);
  // The refused messages keep their rows, unselected; the others' rows went.
  EXPECT_EQ(Ids(ListKind::ReceivedSms), (std::vector<std::string>{"b.SMS", "c.SMS"}));
  EXPECT_EQ(list.RowCount(), 2);
  EXPECT_EQ(list.SelectedCount(), 0);
  EXPECT_TRUE(fs::exists(lockedB));
  EXPECT_TRUE(fs::exists(lockedC));
  EXPECT_FALSE(fs::exists(open));
  // Only when a file is held does a retry thread run; it finishes after the release.
  if (immutable.ok()) {
    EXPECT_EQ(RunningRetryThreads(), 1);  // retried, not reported
    immutable.Release();
    EXPECT_TRUE(WaitFor([] { return RunningRetryThreads() == 0; }));
  }
  EXPECT_FALSE(fs::exists(held));
}

TEST_F(ListWindowTest, TheFailureBoxListsTenFilesAtMost) {
  // One failure takes the singular heading, ten are all listed, and thirteen list ten followed by
  // a line counting the three left out; the heading is followed by two CRLF pairs.
  struct Case {
    std::size_t failures;
    const char* first;
    const char* last;
  } cases[] = {
      {1, "This file could not be deleted:\r\n\r\n/q/0.REQ: Read-only file system",
       "/q/0.REQ: Read-only file system"},
      {10, "These files could not be deleted:\r\n\r\n/q/0.REQ: Read-only file system",
       "/q/9.REQ: Read-only file system"},
      {13, "These files could not be deleted:\r\n\r\n/q/0.REQ: Read-only file system",
       "... and 3 more"},
  };
  // Each case builds failures for /q/0.REQ upward, then checks the start and end of the text and
  // that an eleventh path, /q/10.REQ, never appears.
  for (const Case& c : cases) {
    std::vector<DeleteFailure> failures;
    for (std::size_t i = 0; i < c.failures; ++i)
      failures.push_back({"/q/" + std::to_string(i) + ".REQ", "Read-only file system"});
    std::string text = DeleteFailuresText(failures);
    EXPECT_EQ(text.rfind(c.first, 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - std::string(c.last).size()), c.last) << text;
    EXPECT_EQ(text.find("/q/10.REQ"), std::string::npos);
  }
}

TEST_F(ListWindowTest, RetryGivesUpAfterItsBoundAndTheFileIsListedAgain) {
  // A 150 ms bound so the retry gives up quickly.
  SetDeleteRetryTiming({150ms, 10ms});
  std::string path = Req("STUCK.REQ", "+1", "u");
  Undeletable held(path);
  if (!held.ok()) GTEST_SKIP() << "no way to make a file undeletable here";
  OpenListWindow(ListKind::OutboundSms, list);
  list.AddToSelection(0);
  ui.Script({Answer::Yes});
  auto start = std::chrono::steady_clock::now();
  DeleteSelected(ListKind::OutboundSms, list);
  EXPECT_EQ(list.RowCount(), 0);
  // The thread ends by giving up, not by deleting: it ran for at least the bound and the file
  // remains.
  EXPECT_TRUE(WaitFor([] { return RunningRetryThreads() == 0; }));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
  EXPECT_TRUE(fs::exists(path));
  // The row removed at delete time returns once the refresh finds the file again.
  RefreshList(ListKind::OutboundSms, list);
  EXPECT_EQ(Ids(ListKind::OutboundSms), (std::vector<std::string>{"STUCK.REQ"}));
}

TEST_F(ListWindowTest, OutboundMmsOpensAndDeletesTheControlFileToo) {
  // An outbound MMS is a content file and an INI control file of the same stem in VASPQ.
  test::WriteFile(dir / "VASPQ/M1.MMS", "x");
  test::WriteFile(dir / "VASPQ/M1.INI", "[Routing]\nSenderAddress=+1\n[Recipients]\nR=+2\n");
  OpenListWindow(ListKind::OutboundMms, list);
  ASSERT_EQ(list.RowCount(), 1);
  list.AddToSelection(0);
  // Opening shows the control file in the viewer, not the .MMS content.
  OpenSelected(ListKind::OutboundMms, list);
  EXPECT_EQ(ui.viewerPaths, (std::vector<std::string>{dir / "VASPQ/M1.INI"}));
  ui.Script({Answer::Yes});
  // Deleting the row removes both files.
  DeleteSelected(ListKind::OutboundMms, list);
  EXPECT_FALSE(fs::exists(dir / "VASPQ/M1.MMS"));
  EXPECT_FALSE(fs::exists(dir / "VASPQ/M1.INI"));
}

TEST_F(ListWindowTest, OpenReceivedMessages) {
  // Received SMS are also found in subdirectories of SMS-IN, here COM1-.
  fs::create_directories(dir / "SMS-IN/COM1-");
  test::WriteFile(dir / "SMS-IN/COM1-/a.SMS", "[SMS-IN]\nSender=+1\n");
  OpenListWindow(ListKind::ReceivedSms, list);
  OpenSelected(ListKind::ReceivedSms, list);  // nothing selected: nothing opens
  EXPECT_TRUE(ui.viewerPaths.empty());
  list.AddToSelection(0);
  OpenSelected(ListKind::ReceivedSms, list);
  EXPECT_EQ(ui.viewerPaths, (std::vector<std::string>{dir / "SMS-IN/COM1-/a.SMS"}));

  test::WriteFile(dir / "MMS-IN/M1.HDR", "From: +1\n");
  // A received MMS row is a .HDR file, and opening it passes the header's path to the details
  // dialog.
  OpenListWindow(ListKind::ReceivedMms, list);
  list.AddToSelection(0);
  OpenSelected(ListKind::ReceivedMms, list);
  EXPECT_EQ(ui.detailsPaths, (std::vector<std::string>{dir / "MMS-IN/M1.HDR"}));
}

TEST_F(ListWindowTest, ReceivedMmsDeleteTakesTheContentDirectoryOnlyWithTheHeader) {
  // M1 has a header and a content directory with a nested subdirectory; M2's header is held; .HDR
  // has an empty stem; keep.txt is not a message.
  fs::create_directories(dir / "MMS-IN/M1/sub");
  test::WriteFile(dir / "MMS-IN/M1.HDR", "From: +1\n");
  test::WriteFile(dir / "MMS-IN/M1/sub/a.jpg", "x");
  fs::create_directories(dir / "MMS-IN/M2");
  std::string held = test::WriteFile(dir / "MMS-IN/M2.HDR", "From: +2\n");
  test::WriteFile(dir / "MMS-IN/M2/b.jpg", "x");
  test::WriteFile(dir / "MMS-IN/.HDR", "From: nameless\n");  // its stem is the store itself
  test::WriteFile(dir / "MMS-IN/keep.txt", "x");
  Undeletable stuck(held);
  if (!stuck.ok()) GTEST_SKIP() << "no way to make a file undeletable here";

  OpenListWindow(ListKind::ReceivedMms, list);
  // Three rows, one per .HDR file; keep.txt is not listed.
  ASSERT_EQ(list.RowCount(), 3);
  for (int r = 0; r < 3; ++r) list.AddToSelection(r);
  ui.Script({Answer::Yes});
  DeleteSelected(ListKind::ReceivedMms, list);
  // No retry thread for received MMS: the header that stays keeps its row and is reported.
  EXPECT_EQ(list.RowCount(), 1);
  EXPECT_EQ(RunningRetryThreads(), 0);
  ASSERT_EQ(ui.messages.size(), 2u);
  // The held header is reported with the system text, and its M2 directory stays since its header
  // did.
  EXPECT_EQ(ui.messages[1].text, DeleteFailuresText({{held, "Operation not permitted"}}));
  EXPECT_FALSE(fs::exists(dir / "MMS-IN/M1.HDR"));
  // M1's directory went with its subdirectory and file.
  EXPECT_FALSE(fs::exists(dir / "MMS-IN/M1"));
  EXPECT_TRUE(fs::exists(dir / "MMS-IN/M2.HDR"));
  EXPECT_TRUE(fs::exists(dir / "MMS-IN/M2/b.jpg"));
  // Only the file goes; keep.txt below shows the store directory was not removed as its content
  // directory.
  EXPECT_FALSE(fs::exists(dir / "MMS-IN/.HDR"));
  EXPECT_TRUE(fs::exists(dir / "MMS-IN/keep.txt"));
}

TEST_F(ListWindowTest, NestedLoopsReenterTheLock) {
  Req("A.REQ", "+1", "u");
  Req("B.REQ", "+2", "u");
  // Wraps ui so the hook runs inside each question and details call while the scripted answers
  // still come from ui.
  NestedLoopInteraction nested(ui);
  ScopedUi scope(nested);
  OpenListWindow(ListKind::OutboundSms, list);
  list.AddToSelection(0);
  std::string seen;
  // These calls take the same list-window lock the delete holds, on the same thread, so that lock
  // must let the thread take it again.
  nested.whileOpen = [&] {
    // The timer and a cell request of the same window while the question is up.
    RefreshList(ListKind::OutboundSms, list);
    seen = CellText(ListKind::OutboundSms, 0, 0);
  };
  ui.Script({Answer::Yes});
  DeleteSelected(ListKind::OutboundSms, list);
  // The cell request made during the question returned a row's text.
  EXPECT_FALSE(seen.empty());
  // Despite the refresh inside the question, the delete still removes A.REQ, leaving one row.
  EXPECT_EQ(ListCount(ListKind::OutboundSms), 1u);
  EXPECT_EQ(list.RowCount(), 1);

  test::WriteFile(dir / "MMS-IN/M1.HDR", "From: +1\n");
  OpenListWindow(ListKind::ReceivedMms, list);
  list.AddToSelection(0);
  // While the details dialog is up, the header's sender in column 1 is read.
  nested.whileOpen = [&] { seen = CellText(ListKind::ReceivedMms, 0, 1); };
  OpenSelected(ListKind::ReceivedMms, list);
  EXPECT_EQ(seen, "+1");
}

TEST_F(ListWindowTest, CellTextBoundsAndCut) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "\xC3\xA9";  // 600 bytes of two-byte characters
  // The data value is A followed by 600 bytes, longer than a cell holds.
  test::WriteFile(dir / "SMS-IN/x.SMS", "[SMS-IN]\nSender=+1\nData=A" + text + "\n");
  OpenListWindow(ListKind::ReceivedSms, list);
  // Column 5 is the data; the cut stops at 499 bytes, 1 + 249 × 2, without splitting a character.
  std::string cell = CellText(ListKind::ReceivedSms, 0, 5);
  EXPECT_EQ(cell.size(), 499u);  // "A" and 249 whole characters
  EXPECT_EQ(cell.substr(0, 3), "A\xC3\xA9");
  // Column 6, row 1 and row -1 are out of range and give empty text.
  EXPECT_EQ(CellText(ListKind::ReceivedSms, 0, 6), "");
  EXPECT_EQ(CellText(ListKind::ReceivedSms, 1, 0), "");
  EXPECT_EQ(CellText(ListKind::ReceivedSms, -1, 0), "");
  // Column 4, the status, reads Received for a .SMS file.
  EXPECT_EQ(CellText(ListKind::ReceivedSms, 0, 4), "Received");
}

TEST_F(ListWindowTest, HeadlessListingPrintsTheLabelAndOneLinePerEntry) {
  fs::create_directories(dir / "SMS-IN/COM1-");
  // Binary data with dcs 8, given in hex, in a COM1- subdirectory.
  test::WriteFile(dir / "SMS-IN/COM1-/a.SMS",
                  "[SMS-IN]\nSender=+1\nPhoneNumber=+2\nbinary=1\ndcs=8\nData=00410009005C0042\n");
  // Leaves more than a second between the files so b.IN is the newer.
  std::this_thread::sleep_for(1100ms);
  test::WriteFile(dir / "SMS-IN/b.IN", "[SMS-IN]\nSender=+3\nData=two\\nlines\n");
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  // received-sms names the received SMS list, and 0 means it was printed.
  EXPECT_EQ(PrintStoreList("received-sms", out), 0);
  std::rewind(out);
  std::string text;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, out)) text.append(buffer, n);
  std::fclose(out);
  // Newest first, as the window opens; tabs and line breaks inside a cell are escaped.
  std::regex expected(
      "Received SMS Messages:  2 messages\n"
      "b\\.IN\t\\+3\t\t[0-9: -]{19}\tQueued\ttwo\\\\nlines\n"
      "a\\.SMS\t\\+1\t\\+2\t[0-9: -]{19}\tReceived\tA\\\\t\\\\\\\\B\n");
  // The label, then one tab-separated line per file in opening order, b.IN first: its \n escape is
  // parsed to a line break and printed back as a backslash and n, and the tab and backslash in the
  // decoded binary data print as escapes too.
  EXPECT_TRUE(std::regex_match(text, expected)) << text;

  std::FILE* sink = std::tmpfile();
  // sent-sms gives 2; its output goes to a scratch file that is discarded.
  EXPECT_EQ(PrintStoreList("sent-sms", sink), 2);
  std::fclose(sink);
}

}  // namespace
}  // namespace vyk::store
