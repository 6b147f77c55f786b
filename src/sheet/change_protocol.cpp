/*
 * Keeps the three process-wide change flags in one file-local ChangeFlags and moves them through a
 * cycle. An edit sets configChanged. An Apply of each page kind turns that into configApplied and
 * restartPending. The next one-second tick of the Status or Server page then asks the restart
 * question and clears what it handled. Every question goes through ShowOwned with a question icon,
 * and only a Yes answer counts as agreement.
 */
#include "sheet/change_protocol.h"

#include "interaction/interaction.h"

namespace vyk::app {

namespace {
ChangeFlags g_flags;

bool AskOwned(std::string_view text, Buttons buttons) {
  return ShowOwned(text, Icon::Question, buttons) == Answer::Yes;
}

bool AskRestart() { return AskOwned(kRestartQuestion, Buttons::YesNo); }
}  // namespace

ChangeFlags& Flags() { return g_flags; }
void ClearFlags() { g_flags = ChangeFlags{}; }

void NoteEdit(PageSheet& sheet, bool initialising) {
  if (initialising) return;
  sheet.PageChanged();
  g_flags.configChanged = true;
}

bool PageHasUnsavedChanges() { return g_flags.configChanged; }

void AppliedStatusPage() {
  g_flags.configApplied = true;
  if (g_flags.configChanged) g_flags.restartPending = true;
}

void AppliedSettingsPage() {
  if (!g_flags.configChanged) return;
  g_flags.configApplied = true;
  g_flags.restartPending = true;
  g_flags.configChanged = false;
}

void AppliedUsersPage() {
  if (g_flags.configChanged) g_flags.restartPending = true;
}

// The flags are handled once, on the first tick after an apply: a declined restart leaves
// RestartPending for the question when the Console closes, not for a question every second.
bool StatusPageRestartTick(RunningServices running) {
  // configApplied is cleared at once, so later ticks return false until the next apply reaches a
  // page.
  if (!g_flags.configApplied) return false;
  g_flags.configApplied = false;
  if (!g_flags.restartPending) return false;
  // The changes count as handled here; only restartPending survives when the gateway is stopped or
  // the user declines.
  g_flags.configChanged = false;
  if (!running.gateway || !AskRestart()) return false;
  g_flags.restartPending = false;
  return true;
}

bool ServerPageRestartTick(RunningServices running) {
  // Waits while an edit is still unapplied, and asks when either service runs.
  if (!g_flags.configApplied || g_flags.configChanged) return false;
  g_flags.configApplied = false;
  if (!(running.gateway || running.mmsc) || !AskRestart()) return false;
  g_flags.restartPending = false;
  return true;
}

bool ConfirmCancel(bool unsaved) {
  if (!unsaved) return true;
  // No and Cancel both keep the sheet open.
  return AskOwned(kExitWithoutSaving, Buttons::YesNoCancel);
}

bool SaveBeforeActing(PageSheet& sheet) {
  bool unsaved = g_flags.configChanged || sheet.HasUnsavedChanges();
  if (!unsaved) return true;
  // No and Cancel both let the action go ahead unapplied; only Yes applies, and then the apply's
  // result decides.
  if (!AskOwned(kSaveChanges, Buttons::YesNoCancel)) return true;
  return sheet.ApplyNow();
}

}  // namespace vyk::app
