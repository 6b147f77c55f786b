/*
 * Decodes SMS user data from hex text to UTF-8 in two stages. The hex is first cut at a NUL and
 * parsed into septets or UTF-16 units in a fixed-size array. Those are then mapped through the
 * default alphabet table or by surrogate pairing into a string sized for the worst case, which is
 * shrunk to the bytes written. DecodeMessageText picks the path from the record's binary flag and
 * coding scheme. Non-binary records and other codings are copied as stored.
 */
#include "store/decode.h"

#include <array>

#include "store/message_file.h"

namespace vyk::store {

namespace {

// The GSM 7-bit default alphabet as Unicode code points.
constexpr std::array<char16_t, 128> kDefaultAlphabet = {
    0x0040, 0x00A3, 0x0024, 0x00A5, 0x00E8, 0x00E9, 0x00F9, 0x00EC,  // 00
    0x00F2, 0x00C7, 0x000A, 0x00D8, 0x00F8, 0x000D, 0x00C5, 0x00E5,  // 08
    0x0394, 0x005F, 0x03A6, 0x0393, 0x039B, 0x03A9, 0x03A0, 0x03A8,  // 10
    0x03A3, 0x0398, 0x039E, 0x001B, 0x00C6, 0x00E6, 0x00DF, 0x00C9,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x00A4, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x00A1, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x00C4, 0x00D6, 0x00D1, 0x00DC, 0x00A7,  // 58
    0x00BF, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x00E4, 0x00F6, 0x00F1, 0x00FC, 0x00E0,  // 78
};

// The single-shift extension table; 0 where a code has no character.
char16_t ExtensionCharacter(std::uint8_t septet) {
  switch (septet) {
    case 0x14: return '^';
    case 0x28: return '{';
    case 0x29: return '}';
    case 0x2F: return '\\';
    case 0x3C: return '[';
    case 0x3D: return '~';
    case 0x3E: return ']';
    case 0x40: return '|';
    case 0x65: return 0x20AC;
    default: return 0;
  }
}

// Writes a code point as UTF-8 at `p` (room for four bytes); returns the end.
char* PutUtf8(char* p, char32_t cp) {
  // Picks the shortest form for the value: 0xE9 gives C3 A9, and 0x20AC gives three bytes.
  if (cp < 0x80) {
    *p++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *p++ = static_cast<char>(0xC0 | (cp >> 6));
    *p++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *p++ = static_cast<char>(0xE0 | (cp >> 12));
    *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *p++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *p++ = static_cast<char>(0xF0 | (cp >> 18));
    *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *p++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return p;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string_view UpToNul(std::string_view text) { return text.substr(0, text.find('\0')); }

}  // namespace

unsigned HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return 0;
}

// Stops at the first non-digit, so "1A;" gives 26.
std::uint32_t ParseHexNumber(std::string_view text) {
  std::uint32_t value = 0;
  for (char c : text) {
    if (!IsHexDigit(c)) break;
    // Overflow wraps modulo 2^32.
    value = value * 16 + HexDigitValue(c);
  }
  return value;
}

bool IsGsm7Coding(std::uint8_t dcs) {
  // General group (bits 7-6 zero): bits 3-2 choose the alphabet, so 0x00 is 7-bit while 0x08 is
  // not.
  if ((dcs & 0xC0) == 0x00) return (dcs & 0x0C) == 0x00;
  if (dcs >= 0xC0 && dcs <= 0xDF) return true;
  // In groups 0xF0-0xFF, bit 2 clear selects 7-bit.
  if (dcs >= 0xF0) return (dcs & 0x04) == 0;
  return false;
}

bool IsUcs2Coding(std::uint8_t dcs) {
  if ((dcs & 0xC0) == 0x00) return (dcs & 0x08) != 0;
  // In the general group, bit 3 set counts as UCS-2; 0xE0-0xEF is the message waiting group stored
  // as UCS-2.
  return dcs >= 0xE0 && dcs <= 0xEF;
}

void Gsm7ToUtf8(const std::uint8_t* septets, std::size_t count, std::string& out) {
  // The widest table or extension character is below 0x10000, so three bytes per septet is enough,
  // and an escape pair uses two septets for at most three bytes.
  out.resize(count * 3);  // at most three bytes a septet
  char* start = out.data();
  char* p = start;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t s = septets[i];
    // Septets from UnpackGsm7 never have this bit; raw bytes that do are dropped.
    if (s & 0x80) continue;
    if (s == 0x1B) {
      char16_t c = 0;
      if (i + 1 < count) c = ExtensionCharacter(septets[++i]);
      // An escape at the end, or one followed by a code without an extension character, shows as
      // '-', and that following septet is consumed.
      if (c == 0) *p++ = '-';
      else p = PutUtf8(p, c);
      continue;
    }
    p = PutUtf8(p, kDefaultAlphabet[s]);
  }
  out.resize(static_cast<std::size_t>(p - start));
}

void UnpackGsm7(std::string_view hex, unsigned phase, std::string& out) {
  hex = UpToNul(hex);
  // Room for the last octet's second septet beyond the limit.
  std::array<std::uint8_t, kMaxSeptets + 2> septets;
  std::size_t n = 0;
  unsigned k = phase % 7;
  unsigned carry = 0;
  bool first = true;
  std::size_t pos = 0;
  while (pos < hex.size() && n < kMaxSeptets) {
    unsigned hi = HexDigitValue(hex[pos++]);
    // A trailing odd digit is read as a high nibble with a zero low nibble.
    unsigned lo = pos < hex.size() ? HexDigitValue(hex[pos++]) : 0;
    unsigned o = (hi * 16 + lo) & 0xFF;
    // The first octet only supplies carry bits when k is not 0, so its low 7-k bits are skipped as
    // fill. For example, a header of 6 octets gives phase 6, so one fill bit is dropped and the
    // first septet is o >> 1.
    if (k == 0) {
      septets[n++] = static_cast<std::uint8_t>(o & 0x7F);
      carry = o >> 7;
    } else if (k <= 5) {
      if (!first) septets[n++] = static_cast<std::uint8_t>(((o << k) & 0x7F) + carry);
      carry = o >> (7 - k);
    } else {
      if (!first) septets[n++] = static_cast<std::uint8_t>(((o << 6) & 0x7F) + carry);
      septets[n++] = static_cast<std::uint8_t>(o >> 1);
      carry = 0;
    }
    k = (k + 1) % 7;
    first = false;
  }
  // After a whole group of seven octets the last septet may be the spare bits only.
  if (k == 0 && n > 0 && septets[n - 1] == 0) --n;
  Gsm7ToUtf8(septets.data(), n, out);
}

void Ucs2HexToUtf8(std::string_view hex, std::string& out) {
  hex = UpToNul(hex);
  std::array<char16_t, kMaxUcs2Units> units;
  std::size_t count = 0;
  std::size_t pos = 0;
  // Parsing stops at the first non-hex character. A last group shorter than four digits still
  // forms one unit.
  while (pos < hex.size() && IsHexDigit(hex[pos]) && count < units.size()) {
    unsigned unit = 0;
    for (int d = 0; d < 4 && pos < hex.size() && IsHexDigit(hex[pos]); ++d)
      unit = unit * 16 + HexDigitValue(hex[pos++]);
    units[count++] = static_cast<char16_t>(unit);
  }
  out.resize(count * 3);  // a unit gives at most three bytes, a pair four
  char* start = out.data();
  char* p = start;
  // A zero unit ends the text.
  for (std::size_t i = 0; i < count && units[i] != 0; ++i) {
    char32_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF) {
      char32_t next = i + 1 < count ? units[i + 1] : 0;
      if (next >= 0xDC00 && next <= 0xDFFF) {
        // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        p = PutUtf8(p, 0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00));
        ++i;
        continue;
      }
      u = 0xFFFD;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      u = 0xFFFD;
    }
    p = PutUtf8(p, u);
  }
  out.resize(static_cast<std::size_t>(p - start));
}

void DecodeMessageText(const SmsMessageRecord& record, std::string& text) {
  if (!record.binary) {
    text = record.Data;
  } else if (IsGsm7Coding(record.dcs)) {
    // udh is hex, so two digits make one octet; a 12-digit header gives phase 6.
    UnpackGsm7(record.Data, static_cast<unsigned>((record.udh.size() / 2) % 7), text);
  } else if (IsUcs2Coding(record.dcs)) {
    Ucs2HexToUtf8(record.Data, text);
  } else {
    text = record.Data;
  }
}

std::string DecodeMessageText(const SmsMessageRecord& record) {
  std::string text;
  DecodeMessageText(record, text);
  return text;
}

}  // namespace vyk::store
