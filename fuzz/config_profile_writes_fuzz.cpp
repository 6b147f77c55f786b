// The initialisation-file writer on a real file: a file of any text, then a sequence of
// writes through WriteProfileString. Input: the file's text, then the writes, each after
// a 0x1F byte; a write is "section", "section<1E>key" or "section<1E>key<1E>value": the
// section removed, the key removed, or the value written.
//
// After every write: a refused write left the file as it was; the structure of the file
// (its section headers and the lines before them) holds; the value written reads back; the
// key removed or the section removed is gone; every other section and every other key of
// the section reads as before.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/profile.h"
#include "config/profile_text.h"
#include "config/safe_files.h"
#include "config/text.h"

namespace {

namespace pt = vyk::config::profile_text;
using vyk::config::EqualNoCase;

const std::string& FilePath() {
  static const std::string path = [] {
    char tmpl[] = "/dev/shm/vyk-fuzz-ini.XXXXXX";
    static std::string dir = ::mkdtemp(tmpl) ? tmpl : "";
    if (dir.empty()) __builtin_trap();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    });
    return dir + "/SMSGW.INI";
  }();
  return path;
}

std::string Content() {
  std::string text;
  if (!vyk::config::ReadFileBounded(FilePath(), vyk::config::kIniFileCap, text)) __builtin_trap();
  return text;
}

void SetContent(std::string_view text) {
  std::FILE* f = std::fopen(FilePath().c_str(), "wb");
  if (!f) __builtin_trap();
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), f) != text.size()) __builtin_trap();
  std::fclose(f);
}

// The section headers in file order, and where the first one begins.
struct Structure {
  std::vector<std::string> sections;
  std::size_t firstHeader = std::string::npos;
};
Structure StructureOf(std::string_view text) {
  Structure s;
  pt::Line line;
  for (std::size_t pos = pt::FirstLineStart(text); pt::NextLine(text, pos, line); pos = line.next) {
    std::string_view name;
    if (!pt::ParseSectionHeader(text.substr(line.begin, line.end - line.begin), name)) continue;
    if (s.sections.empty()) s.firstHeader = line.begin;
    s.sections.emplace_back(name);
  }
  return s;
}

bool HasBreakOrNul(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// What a write may put into the file without changing its structure.
bool Acceptable(std::string_view section, const std::optional<std::string_view>& key,
                const std::optional<std::string_view>& value) {
  section = pt::Trim(section);
  if (section.empty() || HasBreakOrNul(section) || section.find(']') != std::string_view::npos)
    return false;
  if (!key) return true;
  const std::string_view k = pt::Trim(*key);
  if (k.empty() || HasBreakOrNul(k) || k.find_first_of("=]") != std::string_view::npos ||
      k.front() == '[' || k.front() == ';' || k.front() == '#')
    return false;
  return !value || !HasBreakOrNul(*value);
}

// A value as it reads back: blanks at the ends dropped, a matching pair of quotes too.
std::string ReadBack(std::string_view value) {
  value = pt::Trim(value);
  if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') &&
      value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return std::string(value);
}

// A section's entries without those of one key.
std::vector<std::string> EntriesBesides(std::vector<std::string> entries, std::string_view key) {
  std::vector<std::string> kept;
  for (std::string& e : entries)
    if (!EqualNoCase(std::string_view(e).substr(0, e.find('=')), key)) kept.push_back(std::move(e));
  return kept;
}

void OneWrite(std::string_view write) {
  std::string_view section = write.substr(0, write.find('\x1e'));
  std::optional<std::string_view> key, value;
  if (section.size() < write.size()) {
    std::string_view rest = write.substr(section.size() + 1);
    key = rest.substr(0, rest.find('\x1e'));
    if (key->size() < rest.size()) value = rest.substr(key->size() + 1);
  }
  const std::string_view s = pt::Trim(section);
  const std::string_view k = key ? pt::Trim(*key) : std::string_view();

  const std::string before = Content();
  const Structure shape = StructureOf(before);
  std::vector<std::string> names = shape.sections;
  names.emplace_back(s);
  std::vector<std::vector<std::string>> entries;
  for (const std::string& n : names)
    entries.push_back(vyk::config::ReadProfileSection(FilePath(), n));

  const bool ok = vyk::config::WriteProfileString(FilePath(), section, key, value);
  const std::string after = Content();
  if (ok != Acceptable(section, key, value)) __builtin_trap();
  if (!ok) {
    if (after != before) __builtin_trap();
    return;
  }

  // The lines before the first section stay; the headers are those of before, less the
  // section removed, plus a section that a value needed.
  const Structure now = StructureOf(after);
  const std::string preamble = before.substr(0, shape.firstHeader);
  if (after.compare(0, preamble.size(), preamble) != 0) __builtin_trap();
  std::vector<std::string> expected;
  bool present = false;
  for (const std::string& n : shape.sections) {
    if (EqualNoCase(n, s)) present = true;
    if (!key && EqualNoCase(n, s)) continue;
    expected.push_back(n);
  }
  if (key && value && !present) expected.emplace_back(s);
  if (now.sections != expected) __builtin_trap();

  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::vector<std::string> later = vyk::config::ReadProfileSection(FilePath(), names[i]);
    if (!EqualNoCase(names[i], s)) {
      if (later != entries[i]) __builtin_trap();  // another section
    } else if (!key) {
      if (!later.empty()) __builtin_trap();  // the section removed
    } else if (EntriesBesides(later, k) != EntriesBesides(entries[i], k)) {
      __builtin_trap();  // another key of the section
    }
  }
  if (key) {
    const std::string read = vyk::config::ReadProfileString(FilePath(), s, k, "\x01");
    if (read != (value ? ReadBack(*value) : std::string("\x01"))) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\x1f');
  SetContent(input.substr(0, cut));
  if (cut == std::string_view::npos) return 0;
  input.remove_prefix(cut + 1);
  for (int n = 0; n < 16; ++n) {
    const std::size_t end = input.find('\x1f');
    OneWrite(input.substr(0, end));
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + 1);
  }
  return 0;
}
