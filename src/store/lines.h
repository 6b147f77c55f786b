// Line walking shared by the message-file readers: lines end at CR, LF or the end of the
// text, and bytes of value 0x20 or below before a line (blank lines included) are skipped.
#pragma once

#include <cstddef>
#include <string_view>

namespace vyk::store {

class LineWalker {
 public:
  explicit LineWalker(std::string_view text) : text_(text.substr(0, text.find('\0'))) { SkipLow(); }

  // The next line (without its end), or false at the end of the text.
  bool Next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    std::size_t end = pos_;
    while (end < text_.size() && text_[end] != '\r' && text_[end] != '\n') ++end;
    line = text_.substr(pos_, end - pos_);
    pos_ = end;
    SkipLow();
    return true;
  }

 private:
  void SkipLow() {
    while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) <= 0x20) ++pos_;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// Cuts a text to a field of `capacity` characters including the terminator.
inline std::string_view CutToCapacity(std::string_view value, std::size_t capacity) {
  return value.size() < capacity ? value : value.substr(0, capacity - 1);
}

}  // namespace vyk::store
