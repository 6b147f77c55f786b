// The change protocol shared by the pages: edits, the unsaved-changes question, apply by page kind,
// the restart question on a page tick, Cancel, and saving before acting on the services.
#include "sheet/change_protocol.h"

#include <gtest/gtest.h>

#include "support/scripted_interaction.h"

namespace vyk::app {
namespace {

// Counts page changes and applies, and lets a test choose what HasUnsavedChanges and ApplyNow
// report.
struct RecordingSheet : PageSheet {
  void PageChanged() override { ++changed; }
  bool HasUnsavedChanges() override { return siblingsUnsaved; }
  bool ApplyNow() override {
    ++applies;
    return applyResult;
  }
  int changed = 0;
  int applies = 0;
  bool siblingsUnsaved = false;
  bool applyResult = true;
};

class ChangeProtocol : public ::testing::Test {
 protected:
  // The flags are shared state that outlives a test, so each test starts from cleared flags.
  void SetUp() override { ClearFlags(); }
  test::ScriptedInteraction port;
  ScopedUi scoped{port};
  RecordingSheet sheet;
};

constexpr RunningServices kGatewayRuns{true, false};
constexpr RunningServices kMmscRuns{false, true};
constexpr RunningServices kNothingRuns{};

// The second argument marks edits made while the page is being filled; those change neither the
// page nor the flags.
TEST_F(ChangeProtocol, EditsWhileFillingAreNotEdits) {
  NoteEdit(sheet, true);
  EXPECT_EQ(sheet.changed, 0);
  EXPECT_FALSE(Flags().configChanged);
  EXPECT_FALSE(PageHasUnsavedChanges());
  NoteEdit(sheet, false);
  EXPECT_EQ(sheet.changed, 1);
  EXPECT_TRUE(Flags().configChanged);
  EXPECT_TRUE(PageHasUnsavedChanges());
}

TEST_F(ChangeProtocol, ApplyByPageKind) {
  struct Case {
    void (*apply)();
    bool changedBefore;
    // Its three flags are, in order, configChanged, configApplied and restartPending, as the
    // checks below read them.
    ChangeFlags after;
  };
  const Case cases[] = {
      {AppliedStatusPage, false, {false, true, false}},
      {AppliedStatusPage, true, {true, true, true}},
      {AppliedSettingsPage, false, {false, false, false}},
      {AppliedSettingsPage, true, {false, true, true}},
      {AppliedUsersPage, false, {false, false, false}},
      {AppliedUsersPage, true, {true, false, true}},
  };
  for (const Case& c : cases) {
    ClearFlags();
    Flags().configChanged = c.changedBefore;
    c.apply();
    EXPECT_EQ(Flags().configChanged, c.after.configChanged);
    EXPECT_EQ(Flags().configApplied, c.after.configApplied);
    EXPECT_EQ(Flags().restartPending, c.after.restartPending);
  }
}

TEST_F(ChangeProtocol, StatusTickAsksOnceWhenTheGatewayRuns) {
  Flags() = {true, true, true};
  port.Script({Answer::No});
  // Answering No clears changed and applied but keeps restartPending; with configApplied cleared
  // the next tick does not ask again.
  EXPECT_FALSE(StatusPageRestartTick(kGatewayRuns));
  ASSERT_EQ(port.Texts(), std::vector<std::string>{std::string(kRestartQuestion)});
  EXPECT_TRUE(port.messages[0].owned);
  EXPECT_EQ(port.messages[0].buttons, Buttons::YesNo);
  EXPECT_FALSE(Flags().configChanged);
  EXPECT_FALSE(Flags().configApplied);
  EXPECT_TRUE(Flags().restartPending);  // left for the question on closing
  EXPECT_FALSE(StatusPageRestartTick(kGatewayRuns));
  EXPECT_EQ(port.messages.size(), 1u);  // not again on the next tick

  Flags().configApplied = true;
  port.Script({Answer::Yes});
  // Yes makes the tick return true and clears restartPending.
  EXPECT_TRUE(StatusPageRestartTick(kGatewayRuns));
  EXPECT_FALSE(Flags().restartPending);
}

TEST_F(ChangeProtocol, StatusTickDoesNotAskWhileOnlyTheMmscRuns) {
  Flags() = {false, true, true};
  // Only the gateway running prompts the question on the status page.
  EXPECT_FALSE(StatusPageRestartTick(kMmscRuns));
  EXPECT_TRUE(port.messages.empty());
  EXPECT_TRUE(Flags().restartPending);
}

TEST_F(ChangeProtocol, ServerTickWaitsForUnsavedChangesAndAsksForEitherService) {
  Flags() = {true, true, true};
  // While a page holds unsaved changes the tick neither asks nor clears anything.
  EXPECT_FALSE(ServerPageRestartTick(kMmscRuns));
  EXPECT_TRUE(Flags().configApplied);  // unsaved changes: left alone
  Flags().configChanged = false;
  port.Script({Answer::Yes});
  EXPECT_TRUE(ServerPageRestartTick(kMmscRuns));
  EXPECT_FALSE(Flags().restartPending);
  Flags() = {false, true, true};
  // With nothing running there is no question, but configApplied is still cleared.
  EXPECT_FALSE(ServerPageRestartTick(kNothingRuns));
  EXPECT_FALSE(Flags().configApplied);
  EXPECT_EQ(port.messages.size(), 1u);
}

TEST_F(ChangeProtocol, CancelAsksOnlyWithUnsavedChangesAndOnlyYesCloses) {
  EXPECT_TRUE(ConfirmCancel(false));
  EXPECT_TRUE(port.messages.empty());
  for (auto [answer, closes] :
       {std::pair{Answer::Yes, true}, {Answer::No, false}, {Answer::Cancel, false}}) {
    port.Script({answer});
    // Only Yes closes; No and Cancel both keep the sheet open.
    EXPECT_EQ(ConfirmCancel(true), closes);
  }
  EXPECT_EQ(port.messages.back().text, std::string(kExitWithoutSaving));
  EXPECT_EQ(port.messages.back().buttons, Buttons::YesNoCancel);
}

TEST_F(ChangeProtocol, SaveBeforeActing) {
  // The question is only asked when HasUnsavedChanges reports an edit on some page.
  EXPECT_TRUE(SaveBeforeActing(sheet));  // nothing unsaved: no question
  EXPECT_TRUE(port.messages.empty());

  sheet.siblingsUnsaved = true;  // another page holds an edit
  struct Case {
    Answer answer;
    bool applyResult;
    bool proceed;
    int applies;
  };
  // Yes applies once and proceeds only if the apply succeeds; No and Cancel proceed without
  // applying.
  for (Case c : {Case{Answer::Yes, true, true, 1}, Case{Answer::Yes, false, false, 1},
                 Case{Answer::No, true, true, 0}, Case{Answer::Cancel, true, true, 0}}) {
    sheet.applies = 0;
    sheet.applyResult = c.applyResult;
    port.Script({c.answer});
    EXPECT_EQ(SaveBeforeActing(sheet), c.proceed);
    EXPECT_EQ(sheet.applies, c.applies);
  }
  EXPECT_EQ(port.messages.back().text, std::string(kSaveChanges));
}

}  // namespace
}  // namespace vyk::app
