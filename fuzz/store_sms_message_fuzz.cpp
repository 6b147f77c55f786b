// The SMS message file parser and the decoding of what it yields.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "store/decode.h"
#include "store/message_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vyk::store::SmsMessageRecord record;
  vyk::store::ParseSmsMessageText(std::string_view(reinterpret_cast<const char*>(data), size),
                                  record);
  // The parsed record's fields must stay within fixed bounds: Data 8191 bytes, PhoneNumber 149,
  // LastErrorInfo 199 and udh 499.
  if (record.Data.size() > 8191 || record.PhoneNumber.size() > 149 ||
      record.LastErrorInfo.size() > 199 || record.udh.size() > 499)
    __builtin_trap();
  // Decoding runs on whatever record the parser yields; the text is discarded, so only a crash or
  // a sanitizer report fails here.
  std::string text = vyk::store::DecodeMessageText(record);
  (void)text;
  return 0;
}
