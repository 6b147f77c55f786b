// UCS-2 decoding: whatever the units, the result is valid UTF-8 and never longer than the
// hexadecimal text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/decode.h"
#include "store_utf8_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view hex(reinterpret_cast<const char*>(data), size);
  std::string out;
  vyk::store::Ucs2HexToUtf8(hex, out);
  if (!IsValidUtf8(out) || out.size() > size) __builtin_trap();
  return 0;
}
