// The line model of an initialisation file, shared by the reader and the writer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vyk::config::profile_text {

// Blank as the profile calls see it: space, tab, the other ASCII white space and ^Z.
bool IsBlank(char c);
std::string_view Trim(std::string_view s);
bool EqualNoCase(std::string_view a, std::string_view b);

// One physical line: [begin, end) is its text, [end, next) its line end.
struct Line {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t next = 0;
};

// Finds the line that starts at `pos`; false at the end of the text.
bool NextLine(std::string_view text, std::size_t pos, Line& line);

// A section header "[name]" (blanks allowed before "[" and around the name); the name runs to
// the last "]" of the line.
bool ParseSectionHeader(std::string_view line, std::string_view& name);

// A key line: the name before the first "=" and the value after it, both trimmed. A line
// without "=" is a key without a value.
struct KeyLine {
  std::string_view name;
  std::string_view value;
  bool hasValue = false;
};
KeyLine ParseKeyLine(std::string_view line);

// Reads the whole file; false when it cannot be opened.
bool ReadWholeFile(const std::string& path, std::string& out);

}  // namespace vyk::config::profile_text
