// The "udevadm info --query=property" parser and the ignore rule made from its properties.
// Input: udevadm's output; the rule file's previous content is the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "modem/mm_ignore_rule.h"

namespace {

constexpr std::string_view kHead = "ACTION==\"add|change\", SUBSYSTEM==\"tty\", ";
constexpr std::string_view kTail = ", ENV{ID_MM_DEVICE_IGNORE}=\"1\"";

// A match value a rule may hold: plain characters only, nothing udev would read as a
// quote, an escape, a blank or a pattern.
bool SafeValue(std::string_view v) {
  if (v.empty() || v.size() > 200) return false;
  for (char c : v) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       std::string_view("#+-.:=@_").find(c) != std::string_view::npos;
    if (!plain) return false;
  }
  return true;
}

// `line` is one whole line of `text` (LF ends a line; a CR before it is not part of it).
bool HasLine(std::string_view text, std::string_view line) {
  for (std::size_t p = text.find(line); p != std::string_view::npos; p = text.find(line, p + 1)) {
    const bool starts = p == 0 || text[p - 1] == '\n';
    const std::size_t e = p + line.size();
    const bool ends = e == text.size() || text[e] == '\n' ||
                      (text[e] == '\r' && (e + 1 == text.size() || text[e + 1] == '\n'));
    if (starts && ends) return true;
  }
  return false;
}

// `line` is a line of `text` once blanks at both ends of the line are left aside.
bool HasLineAmidBlanks(std::string_view text, std::string_view line) {
  for (;;) {
    const std::size_t end = text.find('\n');
    std::string_view l = text.substr(0, end);
    while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
    while (!l.empty() && (l.back() == ' ' || l.back() == '\t' || l.back() == '\r'))
      l.remove_suffix(1);
    if (l == line) return true;
    if (end == std::string_view::npos) return false;
    text.remove_prefix(end + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const vyk::modem::UdevProperties properties = vyk::modem::ParseUdevProperties(text);
  // Every property comes from a whole KEY=VALUE line of the output.
  for (const auto& [key, value] : properties) {
    if (key.empty() || key.find_first_of("=\n") != std::string::npos ||
        value.find('\n') != std::string::npos || !HasLine(text, key + "=" + value))
      __builtin_trap();
  }

  // The rule is one line in one of two shapes, matching a safe value only.
  const std::string rule = vyk::modem::IgnoreRuleLine("/dev/ttyUSB0", properties);
  if (rule.empty()) {
    auto serial = properties.find("ID_SERIAL");
    if (serial != properties.end() && SafeValue(serial->second)) __builtin_trap();
    return 0;
  }
  if (rule.compare(0, kHead.size(), kHead) != 0 || rule.size() < kHead.size() + kTail.size() ||
      rule.compare(rule.size() - kTail.size(), kTail.size(), kTail) != 0)
    __builtin_trap();
  std::string_view match(rule);
  match = match.substr(kHead.size(), match.size() - kHead.size() - kTail.size());
  std::string_view value;
  if (match.rfind("ENV{ID_SERIAL}==\"", 0) == 0) value = match.substr(17);
  else if (match.rfind("KERNEL==\"", 0) == 0) value = match.substr(9);
  else __builtin_trap();
  if (value.empty() || value.back() != '"') __builtin_trap();
  value.remove_suffix(1);
  if (!SafeValue(value)) __builtin_trap();

  // Added to a rule file: what was there stays, the rule is a line of it, and adding it
  // again changes nothing.
  const std::string added = vyk::modem::WithRuleLine(text, rule);
  if (!text.empty() && added.compare(0, text.size(), text) != 0) __builtin_trap();
  if (!HasLineAmidBlanks(added, rule) || vyk::modem::WithRuleLine(added, rule) != added)
    __builtin_trap();
  return 0;
}
