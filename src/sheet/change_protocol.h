// The protocol every page of the two sheets follows for unsaved changes, applied changes and
// a pending service restart. The sheets and pages of the windows only bind to these rules.
#pragma once

#include <string_view>

namespace vyk::app {

// The three process-wide flags.
struct ChangeFlags {
  bool configChanged = false;   // a page holds an edit that is not applied yet
  bool configApplied = false;   // Apply (or OK) reached a page that applies
  bool restartPending = false;  // the services may run with the old configuration
};
ChangeFlags& Flags();
void ClearFlags();

inline constexpr std::string_view kRestartQuestion =
    "Configuration changes have been applied, do you wish to restart the service for the changes "
    "to take effect?";
inline constexpr std::string_view kExitWithoutSaving = "Exit without saving configuration changes?";
inline constexpr std::string_view kSaveChanges = "Save configuration changes?";
inline constexpr std::string_view kActivateQuestion =
    "Service is not active, do you wish to activate the service?";

// What a page may ask of the sheet that holds it (the main sheet or the wizard).
class PageSheet {
 public:
  virtual ~PageSheet() = default;
  // The changed notification: enables Apply.
  virtual void PageChanged() = 0;
  // Asks the created pages in order whether any holds unsaved changes.
  virtual bool HasUnsavedChanges() = 0;
  // Applies every created page at once; false when a page refused.
  virtual bool ApplyNow() = 0;
};

// An edit of a settings control. Edits made while the page fills its controls are not edits.
void NoteEdit(PageSheet& sheet, bool initialising);

// A page's own answer to "are there unsaved changes?": ConfigChanged.
bool PageHasUnsavedChanges();

// Apply, by page kind.
void AppliedStatusPage();    // sets ConfigApplied; RestartPending when ConfigChanged
void AppliedSettingsPage();  // Server, Modem, 2-Way: when ConfigChanged, applied + pending, clear
                             // changed
void AppliedUsersPage();     // RestartPending when ConfigChanged

// Which services run now, as the page's tick found them.
struct RunningServices {
  bool gateway = false;
  bool mmsc = false;
};

// The restart question on a page's one-second tick. Each returns true when the user accepted
// the restart: the caller restarts both services (interactive form); RestartPending is
// already cleared.
bool StatusPageRestartTick(RunningServices running);
bool ServerPageRestartTick(RunningServices running);

// Cancel, asked of the current page: true when the sheet may close. The question is asked
// only when `unsaved`; only Yes closes.
bool ConfirmCancel(bool unsaved);

// A page button about to install or start the services: with unsaved changes, asks whether
// to save and applies on Yes. False when the action is to be abandoned (the apply failed).
bool SaveBeforeActing(PageSheet& sheet);

}  // namespace vyk::app
