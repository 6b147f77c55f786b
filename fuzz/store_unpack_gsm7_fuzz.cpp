// 7-bit unpacking: the first byte chooses the phase, the rest is the hexadecimal text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/decode.h"
#include "store_utf8_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string out;
  std::string_view hex(reinterpret_cast<const char*>(data + 1), size - 1);
  vyk::store::UnpackGsm7(hex, data[0], out);
  if (!IsValidUtf8(out) || out.size() > 3 * (vyk::store::kMaxSeptets + 1)) __builtin_trap();
  // The same bytes as raw septets.
  vyk::store::Gsm7ToUtf8(data + 1, size - 1, out);
  if (!IsValidUtf8(out)) __builtin_trap();
  return 0;
}
