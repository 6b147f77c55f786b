/*
 * Implements the shared line model: NextLine steps through the text one physical line at a time
 * from FirstLineStart, and each line's text is then classified by ParseSectionHeader,
 * ParseKeyLine, IsBlankLine or IsCommentLine, all built on IsBlank and Trim.
 */
#include "config/profile_text.h"

namespace vyk::config::profile_text {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == '\x1a';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::size_t FirstLineStart(std::string_view text) {
  return text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
}

bool NextLine(std::string_view text, std::size_t pos, Line& line) {
  if (pos >= text.size()) return false;
  // A CR followed by LF is one line end, a lone CR or LF is one byte: "a\r\nb" gives the line {0,
  // 1, 3} and then {3, 4, 4}.
  std::size_t end = text.find_first_of("\r\n", pos);
  if (end == std::string_view::npos) end = text.size();
  std::size_t next = end;
  if (next < text.size()) {
    if (text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n') next += 2;
    else next += 1;
  }
  line = {pos, end, next};
  return true;
}

bool ParseSectionHeader(std::string_view line, std::string_view& name) {
  std::size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  if (i >= line.size() || line[i] != '[') return false;
  // The last "]" closes the name, so "[a]b]" gives the name "a]b".
  std::size_t close = line.rfind(']');
  if (close == std::string_view::npos || close <= i) return false;
  name = Trim(line.substr(i + 1, close - i - 1));
  return true;
}

KeyLine ParseKeyLine(std::string_view line) {
  KeyLine k;
  std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) {
    k.name = Trim(line);
    return k;
  }
  k.name = Trim(line.substr(0, eq));
  std::size_t v = eq + 1;
  while (v < line.size() && IsBlank(line[v])) ++v;
  // Only blanks after "=" are skipped here; trailing blanks stay in the line but are cut from
  // `value` by Trim.
  k.valueBegin = v;
  k.value = Trim(line.substr(v));
  k.hasValue = true;
  return k;
}

bool IsBlankLine(std::string_view line) { return Trim(line).empty(); }

bool IsCommentLine(std::string_view line) {
  std::string_view t = Trim(line);
  return !t.empty() && (t.front() == ';' || t.front() == '#');
}

}  // namespace vyk::config::profile_text
