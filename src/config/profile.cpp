#include "config/profile.h"

#include <cerrno>
#include <cstdint>

#include "config/atomic_file.h"
#include "config/profile_text.h"
#include "config/safe_files.h"
#include "config/text.h"

namespace vyk::config {

using namespace profile_text;

namespace {

// The first section of a name and, in it, the first line of a key.
struct Location {
  bool sectionFound = false;
  Line header;
  std::size_t sectionEnd = 0;  // start of the next section header, or the end of the text
  std::size_t insertAt = 0;    // after the section's last key line (or its header)
  bool keyFound = false;
  Line keyLine;
  KeyLine key;
};

std::string_view LineText(std::string_view text, const Line& line) {
  return text.substr(line.begin, line.end - line.begin);
}

// `key` empty looks for the section only.
Location Locate(std::string_view text, std::string_view section, std::string_view key) {
  Location loc;
  Line line;
  bool inSection = false;
  for (std::size_t pos = FirstLineStart(text); NextLine(text, pos, line); pos = line.next) {
    std::string_view content = LineText(text, line);
    std::string_view name;
    if (ParseSectionHeader(content, name)) {
      if (inSection) {
        loc.sectionEnd = line.begin;
        return loc;
      }
      if (EqualNoCase(name, section)) {
        inSection = true;
        loc.sectionFound = true;
        loc.header = line;
        loc.insertAt = line.next;
      }
    } else if (inSection && !IsBlankLine(content) && !IsCommentLine(content)) {
      loc.insertAt = line.next;
      if (!loc.keyFound && !key.empty()) {
        KeyLine k = ParseKeyLine(content);
        if (EqualNoCase(k.name, key)) {
          loc.keyFound = true;
          loc.keyLine = line;
          loc.key = k;
        }
      }
    }
  }
  loc.sectionEnd = text.size();
  return loc;
}

// A value as a C buffer of `capacity` characters receives it from the profile calls: up to
// the first NUL, without a matching pair of quotes around it, at most capacity - 1
// characters.
std::string CopyEntry(std::string_view value, std::size_t capacity) {
  value = value.substr(0, value.find('\0'));
  if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') &&
      value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  std::size_t limit = capacity == 0 ? value.size() : capacity - 1;
  return std::string(value.substr(0, std::min(limit, value.size())));
}

bool HasLineBreakOrNul(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool EndsWithLineEnd(std::string_view text) {
  return !text.empty() && (text.back() == '\n' || text.back() == '\r');
}

// The line end a new line gets: the file's own (its first), LF for a file that has none.
std::string LineEndOf(std::string_view text) {
  std::size_t p = text.find_first_of("\r\n");
  if (p == std::string_view::npos) return "\n";
  if (text[p] == '\r') return (p + 1 < text.size() && text[p + 1] == '\n') ? "\r\n" : "\r";
  return "\n";
}

// Text that a write may put into the file without changing its structure.
bool AcceptableSection(std::string_view s) {
  return !s.empty() && !HasLineBreakOrNul(s) && s.find(']') == std::string_view::npos;
}
bool AcceptableKey(std::string_view k) {
  // A key beginning with ";" or "#" would be written as a comment line, never to be read.
  return !k.empty() && !HasLineBreakOrNul(k) && k.find_first_of("=]") == std::string_view::npos &&
         k.front() != '[' && k.front() != ';' && k.front() != '#';
}

// Every section of the name removed, header and lines.
std::string WithoutSection(std::string_view text, std::string_view section, bool& changed) {
  std::string out;
  Line line;
  bool dropping = false;
  std::size_t keptFrom = 0;
  for (std::size_t pos = FirstLineStart(text); NextLine(text, pos, line); pos = line.next) {
    std::string_view name;
    if (!ParseSectionHeader(LineText(text, line), name)) continue;
    bool match = EqualNoCase(name, section);
    if (match && !dropping) {
      out.append(text.substr(keptFrom, line.begin - keptFrom));
      dropping = true;
      changed = true;
    } else if (!match && dropping) {
      keptFrom = line.begin;
      dropping = false;
    }
  }
  if (!dropping) out.append(text.substr(keptFrom));
  return out;
}

// Every line of the key removed from the first section of the name.
std::string WithoutKey(std::string_view text, const Location& loc, std::string_view key,
                       bool& changed) {
  std::string out(text.substr(0, loc.keyLine.begin));
  Line line;
  std::size_t keptFrom = loc.keyLine.next;
  changed = true;
  for (std::size_t pos = loc.keyLine.next; pos < loc.sectionEnd && NextLine(text, pos, line);
       pos = line.next) {
    std::string_view content = LineText(text, line);
    if (IsBlankLine(content) || IsCommentLine(content)) continue;
    if (EqualNoCase(ParseKeyLine(content).name, key)) {
      out.append(text.substr(keptFrom, line.begin - keptFrom));
      keptFrom = line.next;
    }
  }
  out.append(text.substr(keptFrom));
  return out;
}

// GetPrivateProfileInt: optional blanks and sign, then a number in the base its prefix
// names ("0x" hexadecimal, "0o" octal, "0b" binary, otherwise decimal) up to the first
// character that is not a digit of it, taken modulo 2^32.
unsigned ParseProfileInt(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  bool negative = false;
  while (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') negative = !negative;
    ++i;
  }
  unsigned base = 10;
  if (i + 1 < s.size() && s[i] == '0') {
    char p = s[i + 1];
    if (p == 'x' || p == 'X') base = 16;
    else if (p == 'o' || p == 'O') base = 8;
    else if (p == 'b' || p == 'B') base = 2;
    if (base != 10) i += 2;
  }
  std::uint32_t n = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    unsigned d;
    if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
    else break;
    if (d >= base) break;
    n = n * base + d;
  }
  return negative ? static_cast<std::uint32_t>(0u - n) : n;
}

}  // namespace

std::string ReadProfileString(const std::string& file, std::string_view section,
                              std::string_view key, std::string_view defaultValue,
                              std::size_t capacity) {
  section = Trim(section);
  key = Trim(key);
  std::string text;
  if (!key.empty() && ReadFileBounded(file, kIniFileCap, text)) {
    Location loc = Locate(text, section, key);
    if (loc.keyFound && loc.key.hasValue) return CopyEntry(loc.key.value, capacity);
  }
  // The default loses its trailing spaces, as with the classic calls.
  while (!defaultValue.empty() && defaultValue.back() == ' ') defaultValue.remove_suffix(1);
  return CopyEntry(defaultValue, capacity);
}

unsigned ReadProfileUInt(const std::string& file, std::string_view section, std::string_view key,
                         unsigned defaultValue) {
  std::string v = ReadProfileString(file, section, key, "", 30);
  if (v.empty()) return defaultValue;
  return ParseProfileInt(v);
}

std::vector<std::string> ReadProfileSection(const std::string& file, std::string_view section,
                                            std::size_t capacity) {
  std::vector<std::string> out;
  std::string text;
  if (capacity == 1 || capacity == 2 || !ReadFileBounded(file, kIniFileCap, text)) return out;
  section = Trim(section);
  Location loc = Locate(text, section, {});
  if (!loc.sectionFound) return out;

  // The entries go into a buffer of `capacity` characters as "name=value" strings, each
  // with its terminator, the whole with a second one; what does not fit is cut, the last
  // entry included, as the classic call does.
  std::size_t room = capacity == 0 ? SIZE_MAX : capacity;
  auto put = [&](std::string& entry, std::string_view piece) {  // lstrcpyn into room - 1
    piece = piece.substr(0, piece.find('\0'));
    std::size_t n = std::min(piece.size(), room - 2);
    entry.append(piece.substr(0, n));
    room -= n + 1;
  };
  Line line;
  for (std::size_t pos = loc.header.next; pos < loc.sectionEnd && NextLine(text, pos, line);
       pos = line.next) {
    if (room <= 2) break;
    std::string_view content = LineText(text, line);
    if (IsBlankLine(content)) continue;
    KeyLine k = ParseKeyLine(content);
    if (!k.name.empty() && k.name.front() == ';') continue;  // comment
    std::string entry;
    put(entry, k.name);
    if (room < 2) {
      out.push_back(std::move(entry));
      break;
    }
    if (k.hasValue) {
      entry += '=';
      put(entry, k.value);
    }
    out.push_back(std::move(entry));
  }
  return out;
}

std::vector<std::string> ReadProfileKeys(const std::string& file, std::string_view section) {
  std::vector<std::string> out;
  std::string text;
  if (!ReadFileBounded(file, kIniFileCap, text)) return out;
  Location loc = Locate(text, Trim(section), {});
  if (!loc.sectionFound) return out;
  Line line;
  for (std::size_t pos = loc.header.next; pos < loc.sectionEnd && NextLine(text, pos, line);
       pos = line.next) {
    KeyLine k = ParseKeyLine(LineText(text, line));
    if (!k.hasValue || (!k.name.empty() && k.name.front() == ';')) continue;
    out.emplace_back(k.name.substr(0, k.name.find('\0')));
  }
  return out;
}

namespace {

// Trims and checks one edit's texts; false when a text would change the file's structure.
bool PrepareEdit(std::string_view& section, std::optional<std::string_view>& key,
                 std::optional<std::string_view>& value) {
  section = Trim(section);
  if (!AcceptableSection(section)) return false;
  if (key) {
    *key = Trim(*key);
    if (!AcceptableKey(*key)) return false;
  }
  if (key && value) {
    if (HasLineBreakOrNul(*value)) return false;
    while (!value->empty() && IsBlank(value->front())) value->remove_prefix(1);
  }
  return true;
}

// Applies one prepared edit to the text; true when the text changed.
bool ApplyEdit(std::string& text, std::string_view section, std::optional<std::string_view> key,
               std::optional<std::string_view> value) {
  bool changed = false;
  std::string updated;
  if (!key) {
    updated = WithoutSection(text, section, changed);
  } else {
    Location loc = Locate(text, section, *key);
    if (!value) {
      if (loc.keyFound) updated = WithoutKey(text, loc, *key, changed);
    } else if (loc.keyFound) {
      // Only the value changes: indentation, the name as written and the blanks around
      // "=" stay.
      std::string_view content = LineText(text, loc.keyLine);
      if (!loc.key.hasValue || loc.key.value != *value) {
        std::string lineText = loc.key.hasValue ? std::string(content.substr(0, loc.key.valueBegin))
                                                : std::string(content) + "=";
        lineText += *value;
        updated = text.substr(0, loc.keyLine.begin) + lineText + text.substr(loc.keyLine.end);
        changed = true;
      }
    } else {
      const std::string eol = LineEndOf(text);
      std::string entry = std::string(*key) + "=" + std::string(*value) + eol;
      if (loc.sectionFound) {
        std::size_t at = loc.insertAt;
        updated = text.substr(0, at);
        // The section's last line may be the file's last line, without a line end.
        if (at == text.size() && !EndsWithLineEnd(updated)) updated += eol;
        updated += entry;
        updated.append(text, at);
      } else {
        updated = text;
        if (!updated.empty() && !EndsWithLineEnd(updated)) updated += eol;
        updated += "[" + std::string(section) + "]" + eol + entry;
      }
      changed = true;
    }
  }
  if (changed) text = std::move(updated);
  return changed;
}

struct PreparedEdit {
  std::string_view section;
  std::optional<std::string_view> key;
  std::optional<std::string_view> value;
};

// Under the file's lock: reads it (a missing file is empty), applies every edit in order
// and replaces the file once when anything changed.
bool WriteEdits(const std::string& file, const std::vector<PreparedEdit>& edits) {
  FileWriteLock lock(file);
  if (!lock.Held()) return false;
  std::string text;
  FileError error;
  if (!ReadFileBounded(file, kIniFileCap, text, &error) && error.code != ENOENT) {
    NoteWriteProblem(error.text.empty() ? file + " cannot be read" : error.text);
    return false;
  }
  bool changed = false;
  for (const PreparedEdit& e : edits)
    changed = ApplyEdit(text, e.section, e.key, e.value) || changed;
  if (!changed) return true;
  return ReplaceFileContent(file, text);
}

void NoteRefusedText(const std::string& file) {
  NoteWriteProblem("a name or value holds characters that " + file + " cannot take");
}

}  // namespace

bool WriteProfileString(const std::string& file, std::string_view section,
                        std::optional<std::string_view> key,
                        std::optional<std::string_view> value) {
  if (!PrepareEdit(section, key, value)) {
    NoteRefusedText(file);
    return false;
  }
  return WriteEdits(file, {{section, key, value}});
}

bool WriteProfileStrings(const std::string& file, const std::vector<ProfileEdit>& edits) {
  std::vector<PreparedEdit> prepared;
  prepared.reserve(edits.size());
  for (const ProfileEdit& e : edits) {
    PreparedEdit p{e.section, std::nullopt, std::nullopt};
    if (e.key) p.key = *e.key;
    if (e.value) p.value = *e.value;
    if (!PrepareEdit(p.section, p.key, p.value)) {
      NoteRefusedText(file);
      return false;
    }
    prepared.push_back(p);
  }
  if (prepared.empty()) return true;
  return WriteEdits(file, prepared);
}

bool WriteProfileUInt(const std::string& file, std::string_view section, std::string_view key,
                      unsigned value) {
  return WriteProfileString(file, section, key, std::to_string(value));
}

bool IsYes(std::string_view value) {
  if (value.empty()) return false;
  if (value.front() == 'Y' || value.front() == 'y' || value.front() == '1') return true;
  return EqualNoCase(value, "TRUE");
}

}  // namespace vyk::config
