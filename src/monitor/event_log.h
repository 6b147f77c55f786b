// Reading the gateway's entries from the system journal, for the event log viewer.
//
// An entry belongs to the gateway when its SYSLOG_IDENTIFIER equals "VykSMS" ignoring case
// and the journal's own fields, which no sender can set, show that the gateway wrote it: it
// comes from the unit VykSMS.service or VykMMSC.service, or from root (GatewayEntryTrusted).
// Anyone may send an entry with the identifier ("logger -t VykSMS"); such an entry is passed
// over like one of another source.
// The reader keeps a cursor (the journal's cursor of the last entry it has passed, empty
// until it is placed at the oldest entry); every refresh opens the journal, reads what lies
// after the cursor, moves the cursor past every entry it read (other sources included) and
// closes the journal again.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vyk::monitor {

inline constexpr const char* kEventSource = "VykSMS";
// The units of the gateway's services.
inline constexpr const char* kGatewayUnits[] = {"VykSMS.service", "VykMMSC.service"};

// Whether an entry with the source's identifier is the gateway's, by the journal's trusted
// fields: `systemdUnit` (_SYSTEMD_UNIT) is one of kGatewayUnits, or `uid` (_UID) is "0". With
// the services on the user's own manager (`userManager`), also an entry of this user
// (`ownUid`) from a unit of that name of the user's manager (`userUnit`, _SYSTEMD_USER_UNIT).
bool GatewayEntryTrusted(std::string_view systemdUnit, std::string_view uid,
                         std::string_view userUnit, bool userManager, unsigned ownUid);
inline constexpr std::size_t kEventLineCapacity = 2048;  // at most 2047 characters

// "%04d-%02d-%02d %02d:%02d:%02d - " in local time, then "Error: " (priority 0-3),
// "Warning: " (4) or "Info: " (anything else, a missing priority too), then the message,
// cut to 2047 characters.
std::string FormatEventLine(std::uint64_t realtimeMicroseconds, int priority,
                            const std::string& message);

// The level a viewer line shows: the word after its time stamp ("Error: ", "Warning: ",
// anything else Info), for the viewer's level filter.
enum class EventLevel { Info, Warning, Error };
EventLevel LevelOfLine(std::string_view line);

// The line of one journal entry from the values of its PRIORITY, _SOURCE_REALTIME_TIMESTAMP
// and MESSAGE fields (empty when the entry lacks one) and the time the journal received it.
// The priority is one digit 0-7, anything else counts as 6 (Info); the entry's time is the
// source timestamp (decimal microseconds, at most 19 digits) when it is well formed, else
// the receive time.
std::string EventLineFromFields(std::string_view priority, std::string_view sourceTimestamp,
                                std::string_view message, std::uint64_t receivedMicroseconds);

// Texts of the viewer.
inline constexpr const char* kUnableToOpenEventLog = "Unable to open event log";
inline constexpr const char* kClearEventLogQuestion =
    "This will clear all events from the application event log for this system, which includes "
    "events from applications other than VykSMS.\r\n\r\nContinue?";
inline constexpr const char* kTooManyEvents =
    "Too many events.  Please use the system journal viewer to view all events.";
inline constexpr const char* kTooManyEventsTitle = "Warning";
inline constexpr const char* kJournalNotClearedNoRights =
    "The event log was not cleared: administrator rights were not granted.";
inline constexpr const char* kJournalNotCleared = "The event log could not be cleared.";

enum class ClearResult { Cleared, NoRights, CannotOpen, Failed };

// Lines the viewer's list holds at most.
inline constexpr std::size_t kEventListCapacity = 10000;

// What one refresh hands over.
struct EventRefresh {
  // False when the journal cannot be opened ("Unable to open event log"); nothing else is
  // set then and the cursor stays where it was.
  bool opened = false;
  // The gateway's new lines, newest first, at most the room the caller gave: the newest
  // ones when more were new.
  std::vector<std::string> lines;
  // More new entries than the room: the older ones were passed over (the cursor is past
  // them all the same).
  bool tooMany = false;
  // tooMany, and the first time for this reader since it was made or Reset: the viewer
  // shows kTooManyEvents (title kTooManyEventsTitle, no icon) once per opening.
  bool warnTooMany = false;
};

// The one line the viewer shows when the Console sees only the user's own journal entries
// (which leaves out the services' ones), with the remedy.
inline constexpr const char* kOwnEntriesOnlyNote =
    "Only your own journal entries are visible: add your account to the systemd-journal group and "
    "sign in again to see the gateway's events.";

// True when the journal shows this process only the user's own entries: not root and a
// member of neither the "systemd-journal" nor the "adm" group.
bool SeesOnlyOwnJournalEntries();
// The same decision for given credentials (`groups` are the process's group names,
// primary and supplementary).
bool SeesOnlyOwnJournalEntries(unsigned effectiveUid, const std::vector<std::string>& groups);

class EventLogReader {
 public:
  // The local system journal.
  EventLogReader();
  // The journal files of one directory (for tests and copied journals).
  explicit EventLogReader(std::string journalDirectory);

  // Reads the entries written since the last refresh: the gateway's new lines, newest first
  // (the order in which the viewer puts them above the lines it already shows), at most
  // `room` of them (the lines the list can still take). Each line carries the time the
  // service generated the entry (_SOURCE_REALTIME_TIMESTAMP when the entry has it, else the
  // time the journal received it).
  EventRefresh Refresh(std::size_t room = kEventListCapacity);
  // The same with the whole capacity; false when the journal cannot be opened.
  bool Refresh(std::vector<std::string>& lines);

  // Unplaces the cursor: the next refresh starts again at the oldest entry, as at a new
  // opening (the too-many warning is due again).
  void Reset() {
    cursor_.clear();
    warned_ = false;
  }
  // Unplaces the cursor only, as clearing does (the too-many warning stays given).
  void Unplace() { cursor_.clear(); }
  const std::string& Cursor() const { return cursor_; }

  // Empties the journal (rotates it and removes every archived file; needs administrator
  // rights) and unplaces the cursor. For a journal directory, its archived files are
  // removed.
  ClearResult Clear();
  // True when Clear would be refused for want of rights (the system journal, not root): the
  // viewer then runs the Console's own elevated one-shot "--clear-journal" through pkexec
  // (ClearJournalElevated) instead.
  bool ClearNeedsElevation() const;

  // The program that rotates and vacuums (default "journalctl", searched on PATH).
  void SetJournalctlForTests(std::string program) { journalctl_ = std::move(program); }

 private:
  std::string directory_;
  std::string cursor_;
  std::string journalctl_ = "journalctl";
  bool warned_ = false;
};

// Runs `consoleExecutable --clear-journal` through the elevation program (pkexec), with the
// data directory and --relay-messages as every elevated copy, and waits for it: Cleared when it
// ended with 0, NoRights when the user refused or could not authenticate (pkexec's 126 and
// 127), Failed otherwise. The caller unplaces its reader's cursor (Reset) on Cleared.
ClearResult ClearJournalElevated(const std::string& consoleExecutable);

// The viewer's "Clear Event Log": asks first (Yes/No, question icon); on Yes clears (through
// the Console's elevated "--clear-journal" copy when ClearNeedsElevation), or shows
// "Unable to open event log" when the journal cannot be opened. True when the viewer is to
// empty its list and refresh at once; a refused or failed elevated clearing is reported in
// a box and leaves the list as it is.
bool ClearEventLogAsked(EventLogReader& reader);

}  // namespace vyk::monitor
