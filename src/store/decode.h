// Turns the hexadecimal user data of a binary SMS into UTF-8 text: GSM 7-bit default
// alphabet (packed septets, with the fill bits after a user data header) or UCS-2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vyk::store {

struct SmsMessageRecord;

// At most this many septets or UCS-2 units are decoded from one message.
inline constexpr std::size_t kMaxSeptets = 8192;
inline constexpr std::size_t kMaxUcs2Units = 8192;

// 0 to 15 for a hexadecimal digit, 0 for any other character.
unsigned HexDigitValue(char c);
// The value of the leading hexadecimal digits (no sign, no prefix; wraps on overflow).
std::uint32_t ParseHexNumber(std::string_view text);

// Classification of the data coding scheme.
bool IsGsm7Coding(std::uint8_t dcs);
bool IsUcs2Coding(std::uint8_t dcs);

// Unpacks hexadecimal septet data whose first septet starts at `phase` (the user data header
// length in octets, modulo 7) and maps it to UTF-8 into `out` (replaced).
void UnpackGsm7(std::string_view hex, unsigned phase, std::string& out);
// Maps septets of the default alphabet (with the single-shift escape) to UTF-8 into `out`.
void Gsm7ToUtf8(const std::uint8_t* septets, std::size_t count, std::string& out);
// Decodes hexadecimal UTF-16 units to UTF-8 into `out`: a high surrogate followed by a low
// one becomes one four-byte character, a half without its partner becomes U+FFFD.
void Ucs2HexToUtf8(std::string_view hex, std::string& out);

// The text of a message as the received SMS list shows it.
void DecodeMessageText(const SmsMessageRecord& record, std::string& text);
std::string DecodeMessageText(const SmsMessageRecord& record);

}  // namespace vyk::store
