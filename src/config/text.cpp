/*
 * Case-blind search, bounded appending, trimming and an IPv4 check over plain byte strings. Case
 * folding is ASCII-only through UpperAscii, and "white" means codes 1 to 32, so NUL and bytes
 * above 127 are never trimmed.
 */
#include "config/text.h"

#include <array>

namespace vyk::config {

std::size_t FindNoCase(std::string_view text, std::string_view pattern) {
  if (pattern.empty()) return 0;
  if (pattern.size() > text.size()) return std::string_view::npos;
  // Each start i leaves room for the whole pattern: "ab" in "xAB" tries i = 0 and 1, and returns
  // 1.
  for (std::size_t i = 0; i + pattern.size() <= text.size(); ++i) {
    std::size_t j = 0;
    while (j < pattern.size() && UpperAscii(text[i + j]) == UpperAscii(pattern[j])) ++j;
    if (j == pattern.size()) return i;
  }
  return std::string_view::npos;
}

void AppendBounded(std::string& buffer, std::string_view text, std::size_t size) {
  // One place is kept for a terminator: buffer "abc" with size 6 gives room 6 - 1 - 3 = 2, so only
  // two characters are added; with size 4 the buffer already counts as full.
  if (size == 0 || buffer.size() + 1 >= size) return;
  std::size_t room = size - 1 - buffer.size();
  buffer.append(text.substr(0, room));
}

static bool IsWhite(char c) {
  auto u = static_cast<unsigned char>(c);
  return u >= 1 && u <= 32;
}

std::string_view SkipBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

std::string_view SkipWhite(std::string_view text) {
  while (!text.empty() && IsWhite(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && IsWhite(text.back())) text.remove_suffix(1);
  return text;
}

void TrimRight(std::string& text) {
  while (!text.empty() && IsWhite(text.back())) text.pop_back();
}

bool NormalizeIpAddress(std::string& text) {
  TrimRight(text);
  // Only spaces are skipped in front, so a leading tab is refused as a non-digit.
  std::string_view s = SkipBlanks(text);
  std::array<unsigned long, 4> parts{};
  std::size_t part = 0;
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      // The check after each digit refuses "300" at its third digit; leading zeros vanish, so
      // "010" gives 10.
      parts[part] = parts[part] * 10 + static_cast<unsigned long>(c - '0');
      if (parts[part] > 255) return false;
    } else if (c == '.') {
      if (++part > 3) return false;
    } else {
      return false;
    }
  }
  text = std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." +
         std::to_string(parts[2]) + "." + std::to_string(parts[3]);
  return true;
}

}  // namespace vyk::config
