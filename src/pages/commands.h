// The 2-way command table: `CommandEntry` texts (prefix TAB command TAB "Yes"/"No"), the
// ReceiveSMSCommand keys that hold them, the command editor's checks, and the table's Add,
// Edit and Remove with the question about a prefix already defined.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pages/profile_batch.h"

namespace vyk::pages {

inline constexpr std::size_t kCommandEntryLimit = 1023;  // characters of one entry
inline constexpr std::size_t kCommandPrefixCompare = 99;
// Keys 1..201 are always read and written; past 201 only while keys follow without a gap.
inline constexpr unsigned kCommandKeysAlways = 201;

inline constexpr const char* kReplaceDefinition =
    "Replace existing defintion for command prefix '%s'?";
inline constexpr const char* kCommandRequired = "Field is required!";
inline constexpr const char* kMailtoNotSupported =
    "mailto: not supported by this edition of VykSMS";
inline constexpr const char* kReplacementStringsRequired =
    "You must include one or more of the following replacement strings in the command to be "
    "executed:\r\n\r\n@@SENDER@@ - Will contain the phone number of the sender of the inbound SMS "
    "message\r\n@@SMS@@ - Will contain the text of the SMS message without the command "
    "prefix\r\n@@FULLSMS@@ - Will contain the complete text of the SMS message, including the "
    "command prefix";
inline constexpr const char* kCannotLocateProgram =
    "Cannot locate program file:  %s\r\n\r\nPlease specify an http://url, or a valid executable "
    "file name.";
inline constexpr const char* kCommandTooLong =
    "The command is too long: an entry holds at most 1023 characters.";

// An old entry with fewer than two TABs: its last space becomes a TAB, and when it held no
// TAB at all, the then-last space as well ("ECHO run.exe Yes" -> "ECHO\trun.exe\tYes").
std::string ConvertCommandEntry(std::string entry);

// Keys "ReceiveSMSCommand%u" of [SMSGW]: 1..201 always, then while each next key is not
// empty; non-empty values converted, in key order.
std::vector<std::string> ReadCommandKeys();
// Key n gets the n-th entry; after the last entry existing keys are removed through 201 and
// past it while the keys found are not empty. The changes join `batch` (of SMSGW.INI), so
// that renumbering never overwrites an entry before its new key is written with it.
void AddCommandKeys(ProfileBatch& batch, const std::vector<std::string>& entries);
// The same as a write of its own; false, with the file as it was, when it failed.
bool WriteCommandKeys(const std::vector<std::string>& entries);

// The text before the first TAB.
std::string_view EntryPrefix(std::string_view entry);
// The prefix an entry is stored under: before the first TAB, its first 99 characters, "*"
// when empty.
std::string CommandPrefix(std::string_view entry);

// The table as the page shows it: sorted by text ignoring case.
class CommandTable {
 public:
  void Clear() { entries_.clear(); }
  // Inserts in sorted place; returns its index.
  int Insert(std::string entry);
  void Remove(int index);
  int Size() const { return static_cast<int>(entries_.size()); }
  const std::string& At(int index) const { return entries_[static_cast<std::size_t>(index)]; }
  const std::vector<std::string>& Entries() const { return entries_; }
  // The first entry other than `skip` whose prefix equals `prefix` ignoring case; -1 none.
  int FindPrefix(std::string_view prefix, int skip = -1) const;

 private:
  std::vector<std::string> entries_;
};

// The editor's fields from an entry (missing fields empty or unchecked).
struct CommandFields {
  std::string prefix;
  std::string command;
  bool response = false;
};
CommandFields ParseCommandEntry(std::string_view entry);

// The editor's OK, checks in order; on success `entry` holds the new CommandEntry, otherwise
// `message` is what to show (the command field takes the focus). Program paths count from
// the current directory.
struct CommandCheck {
  bool ok = false;
  std::string message;
  std::string entry;
};
CommandCheck CheckCommand(const CommandFields& fields);

// The editor, modal: in the entry ("" for a new one), out the new entry; false on Cancel.
using CommandEditorFn = std::function<bool(std::string& entry)>;

// Add and Edit, asking "Replace existing defintion..." on a prefix conflict (No runs the
// editor again on the entry just made). Each returns the index of the new entry, selected,
// or -1 when the table did not change.
int AddCommand(CommandTable& table, const CommandEditorFn& editor);
int EditCommand(CommandTable& table, int index, const CommandEditorFn& editor);
// Removes entry `index`; returns the entry to select (the one that moved into its place, or
// the last), -1 when the table is empty or nothing was removed.
int RemoveCommand(CommandTable& table, int index);

}  // namespace vyk::pages
