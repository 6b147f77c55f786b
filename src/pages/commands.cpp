/*
 * Keeps the 2-way SMS command entries: reads and writes them as numbered keys of the gateway INI,
 * holds them sorted in CommandTable, checks what the editor returns, and runs Add, Edit and
 * Remove. AddCommand and EditCommand loop around an editor callback: the stored prefix of each
 * accepted entry is looked up in the table, and a clash asks a Yes/No question whose No reopens
 * the editor on the new text. Key writes join a ProfileBatch so that they commit together.
 */
#include "pages/commands.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "config/fileops.h"
#include "config/keys.h"
#include "config/paths.h"
#include "config/profile.h"
#include "config/text.h"
#include "interaction/interaction.h"

namespace vyk::pages {

namespace k = config::keys;

namespace {

std::string CommandKey(unsigned n) {
  char key[40];
  std::snprintf(key, sizeof key, k::kReceiveSmsCommandN, n);
  return key;
}

std::string ReadCommand(unsigned n) {
  return config::ReadProfileString(config::GatewayIniPath(), k::kSectionGateway, CommandKey(n), "",
                                   k::kLongPageValueCapacity);
}

// Upper-cased bytes compare as unsigned, so characters above 127 sort after all ASCII.
bool LessNoCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(config::UpperAscii(x)) <
           static_cast<unsigned char>(config::UpperAscii(y));
  });
}

bool AskReplace(const std::string& prefix) {
  const std::string_view format = kReplaceDefinition;
  // Only the first "%s" is replaced, and the prefix is pasted in as plain text, so a '%' in it
  // shows literally.
  const std::size_t at = format.find("%s");
  const std::string text =
      std::string(format.substr(0, at)) + prefix + std::string(format.substr(at + 2));
  return ShowOwned(text, Icon::Question, Buttons::YesNo) == Answer::Yes;
}

}  // namespace

std::string ConvertCommandEntry(std::string entry) {
  // With one TAB, only the last space changes: "ECHO\trun.exe Yes" becomes "ECHO\trun.exe\tYes".
  std::size_t tabs = static_cast<std::size_t>(std::count(entry.begin(), entry.end(), '\t'));
  if (tabs >= 2) return entry;
  std::size_t space = entry.rfind(' ');
  if (space == std::string::npos) return entry;
  entry[space] = '\t';
  if (tabs == 0) {
    space = entry.rfind(' ');
    if (space != std::string::npos) entry[space] = '\t';
  }
  return entry;
}

std::vector<std::string> ReadCommandKeys() {
  std::vector<std::string> entries;
  for (unsigned n = 1;; ++n) {
    std::string value = ReadCommand(n);
    // Up to key 201, gaps are skipped; past it, the first empty key ends the list. The result is
    // renumbered without gaps.
    if (value.empty()) {
      if (n > kCommandKeysAlways) break;
      continue;
    }
    entries.push_back(ConvertCommandEntry(std::move(value)));
  }
  return entries;
}

void AddCommandKeys(ProfileBatch& batch, const std::vector<std::string>& entries) {
  const std::string& ini = config::GatewayIniPath();
  // The keys present, so that absent ones are not written over and over.
  std::set<std::string> present;
  // Key names are upper-cased on both sides so that the match ignores case.
  for (std::string key : config::ReadProfileKeys(ini, k::kSectionGateway)) {
    for (char& c : key) c = config::UpperAscii(c);
    present.insert(std::move(key));
  }
  auto isPresent = [&](const std::string& key) {
    std::string upper = key;
    for (char& c : upper) c = config::UpperAscii(c);
    return present.count(upper) != 0;
  };
  for (unsigned n = 1;; ++n) {
    std::string key = CommandKey(n);
    // Example: 3 entries, with keys 1 to 5 in the file: keys 1 to 3 are set, then 4 and 5 are
    // removed, and keys through 201 are removed only when present.
    if (n <= entries.size()) {
      batch.Set(k::kSectionGateway, key, entries[n - 1]);
      continue;
    }
    if (n > kCommandKeysAlways && ReadCommand(n).empty()) break;
    if (isPresent(key)) batch.Set(k::kSectionGateway, key, std::nullopt);
  }
}

bool WriteCommandKeys(const std::vector<std::string>& entries) {
  ProfileBatch batch(config::GatewayIniPath());
  AddCommandKeys(batch, entries);
  return batch.Commit();
}

std::string_view EntryPrefix(std::string_view entry) { return entry.substr(0, entry.find('\t')); }

std::string CommandPrefix(std::string_view entry) {
  std::string prefix(EntryPrefix(entry).substr(0, kCommandPrefixCompare));
  return prefix.empty() ? "*" : prefix;
}

int CommandTable::Insert(std::string entry) {
  // upper_bound places the new entry after any entries that compare equal to it; the returned
  // index is where it landed.
  auto at = std::upper_bound(entries_.begin(), entries_.end(), entry, LessNoCase);
  return static_cast<int>(entries_.insert(at, std::move(entry)) - entries_.begin());
}

void CommandTable::Remove(int index) {
  if (index >= 0 && index < Size()) entries_.erase(entries_.begin() + index);
}

int CommandTable::FindPrefix(std::string_view prefix, int skip) const {
  for (int i = 0; i < Size(); ++i)
    if (i != skip && config::EqualNoCase(EntryPrefix(At(i)), prefix)) return i;
  return -1;
}

CommandFields ParseCommandEntry(std::string_view entry) {
  CommandFields f;
  std::size_t tab = entry.find('\t');
  f.prefix = std::string(entry.substr(0, tab));
  if (tab == std::string_view::npos) return f;
  entry.remove_prefix(tab + 1);
  tab = entry.find('\t');
  f.command = std::string(entry.substr(0, tab));
  if (tab == std::string_view::npos) return f;
  f.response = config::IsYes(entry.substr(tab + 1));
  return f;
}

CommandCheck CheckCommand(const CommandFields& given) {
  // TABs and line breaks (pasted) would split the entry or the configuration line.
  CommandFields fields = given;
  for (std::string* s : {&fields.prefix, &fields.command})
    for (char& c : *s)
      if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  const std::string& command = fields.command;
  if (command.empty()) return {false, kCommandRequired, {}};
  if (config::StartsWithNoCase(command, "mailto:")) return {false, kMailtoNotSupported, {}};
  if (!fields.response && config::FindNoCase(command, "@@SENDER@@") == std::string::npos &&
      config::FindNoCase(command, "@@SMS@@") == std::string::npos &&
      config::FindNoCase(command, "@@FULLSMS@@") == std::string::npos)
    return {false, kReplacementStringsRequired, {}};
  if (!config::StartsWithNoCase(command, "http://") &&
      !config::StartsWithNoCase(command, "https://")) {
    std::string_view text = command;
    // A lone opening quote with no closing one is dropped. The path is then the text up to the
    // first space.
    if (!text.empty() && text[0] == '"' && text.find('"', 1) == std::string_view::npos)
      text.remove_prefix(1);
    std::string path;
    // Example: "\"C:\\My Tools\\run\" @@SMS@@" gives the path C:\My Tools\run; that has no dot
    // after the last slash, so C:\My Tools\run.EXE is tried.
    if (!text.empty() && text[0] == '"') path = std::string(text.substr(1, text.find('"', 1) - 1));
    else path = std::string(text.substr(0, text.find(' ')));
    if (!config::IsPlainFile(path)) {
      std::size_t slash = path.find_last_of("/\\");
      std::size_t lastStart = slash == std::string::npos ? 0 : slash + 1;
      bool dotted = path.find('.', lastStart) != std::string::npos;
      bool found = false;
      if (!dotted) {
        path += ".EXE";
        found = config::IsPlainFile(path);
      }
      if (!found) {
        std::string text2 = kCannotLocateProgram;
        // The message names the path last tried, including the added ".EXE".
        text2.replace(text2.find("%s"), 2, path);
        return {false, text2, {}};
      }
    }
  }
  std::string entry = (fields.prefix.empty() ? std::string("*") : fields.prefix) + "\t" + command +
                      "\t" + (fields.response ? "Yes" : "No");
  // The length is checked on the built entry, so the default "*", the TABs and "Yes"/"No" all
  // count.
  if (entry.size() > kCommandEntryLimit) return {false, kCommandTooLong, {}};
  return {true, {}, entry};
}

int AddCommand(CommandTable& table, const CommandEditorFn& editor) {
  std::string entry;
  for (;;) {
    // On a No, the loop passes the editor's last output back in, so the user keeps what they
    // typed.
    if (!editor(entry)) return -1;
    std::string prefix = CommandPrefix(entry);
    int found = table.FindPrefix(prefix);
    if (found < 0) return table.Insert(entry);
    if (AskReplace(prefix)) {
      table.Remove(found);
      return table.Insert(entry);
    }
  }
}

int EditCommand(CommandTable& table, int index, const CommandEditorFn& editor) {
  if (index < 0 || index >= table.Size() || table.At(index).empty()) return -1;
  std::string entry = table.At(index);
  for (;;) {
    if (!editor(entry)) return -1;
    std::string prefix = CommandPrefix(entry);
    int found = table.FindPrefix(prefix, index);
    if (found >= 0 && !AskReplace(prefix)) continue;
    // The higher index first, so that the lower one stays valid.
    if (found > index) table.Remove(found);
    table.Remove(index);
    // Example: index 3 and found 1: removing 3 first leaves index 1 pointing at the same entry.
    if (found >= 0 && found < index) table.Remove(found);
    return table.Insert(entry);
  }
}

int RemoveCommand(CommandTable& table, int index) {
  if (index < 0 || index >= table.Size()) return -1;
  table.Remove(index);
  if (table.Size() == 0) return -1;
  // Example: 3 entries, remove index 2: the size becomes 2, and min(2, 1) = 1 selects the new last
  // entry.
  return std::min(index, table.Size() - 1);
}

}  // namespace vyk::pages
