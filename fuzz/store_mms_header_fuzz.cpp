// The MMS header file parser and the content-object entries built from it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "store/message_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  vyk::store::MmsHeaderFields h = vyk::store::ParseMmsHeader(text);
  if (h.from.size() > 149 || h.to.size() > 149 || h.subject.size() > 499) __builtin_trap();
  return 0;
}
