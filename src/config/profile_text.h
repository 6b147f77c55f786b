// The line model of an initialisation file, shared by the reader and the writer.
//
// A file is a sequence of lines ending in CR LF, LF or CR (the last one may have no end).
// A line whose first non-blank character is "[" and that holds a "]" after it is a section
// header; its name runs to the last "]" and is trimmed. Every other line is a key line: the
// name runs to the first "=", the value from there to the end of the line, both trimmed; a
// line without "=" is a key without a value. Blank lines are nothing. A UTF-8 byte order
// mark at the very start of the file is not part of the first line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vyk::config::profile_text {

// Blank as the profile calls see it: space, tab, the other ASCII white space and ^Z.
bool IsBlank(char c);
std::string_view Trim(std::string_view s);

// One physical line: [begin, end) is its text, [end, next) its line end.
struct Line {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t next = 0;
};

// Where the first line starts: after a UTF-8 byte order mark, if the text opens with one.
std::size_t FirstLineStart(std::string_view text);

// Finds the line that starts at `pos`; false at the end of the text.
bool NextLine(std::string_view text, std::size_t pos, Line& line);

// A section header: true with its trimmed name, false for any other line.
bool ParseSectionHeader(std::string_view line, std::string_view& name);

// A key line. `valueBegin` is the offset in the line where the value starts (after "=" and
// the blanks that follow it); meaningful only when `hasValue`.
struct KeyLine {
  std::string_view name;
  std::string_view value;
  bool hasValue = false;
  std::size_t valueBegin = 0;
};
KeyLine ParseKeyLine(std::string_view line);

// True for a line that holds nothing but blanks.
bool IsBlankLine(std::string_view line);
// True for a comment line (first non-blank character ';' or '#').
bool IsCommentLine(std::string_view line);

}  // namespace vyk::config::profile_text
