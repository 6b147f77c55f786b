// Small text operations shared by the command line, the parsers and the pages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vyk::config {

// Position of the first occurrence of `pattern` in `text`, comparing after upper-casing
// both; npos when absent. An empty pattern is found at 0.
std::size_t FindNoCase(std::string_view text, std::string_view pattern);

// Appends `text` to `buffer` only as far as the result stays within `size` characters
// including a terminator (at most size - 1 characters in all). A full buffer takes nothing.
void AppendBounded(std::string& buffer, std::string_view text, std::size_t size);

// Skips leading spaces (the space character only).
std::string_view SkipBlanks(std::string_view text);
// Skips leading characters with codes 1 to 32.
std::string_view SkipWhite(std::string_view text);
// Cuts trailing characters with codes 1 to 32.
std::string_view TrimRight(std::string_view text);
void TrimRight(std::string& text);

// Checks a dotted IPv4 address and rewrites it as four decimal parts ("10.1" becomes
// "10.1.0.0"). The text is cut of trailing white space in any case; on refusal it keeps
// only that cut and the result is false.
bool NormalizeIpAddress(std::string& text);

// Upper-cases one character the way the comparisons here do (ASCII letters only). These
// run in the parsers' inner loops, so they stay inline.
inline char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

inline bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace vyk::config
