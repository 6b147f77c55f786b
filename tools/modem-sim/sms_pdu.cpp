/*
 * Converts between UTF-8 text and the SMS wire forms a simulated modem exchanges: hex strings, GSM
 * 7-bit septets and their packing into octets, big-endian UCS-2 units, and semi-octet or
 * alphanumeric address fields. DecodeSubmitPdu walks an incoming SMS-SUBMIT with a moving offset,
 * checks before each read that enough octets remain, and turns the user data into text according
 * to the coding its data coding scheme selects. EncodeDeliverPdu builds the reverse direction,
 * using GSM 7-bit when every character maps and UCS-2 otherwise. FitsOneMessage applies the same
 * two limits without building a PDU. The helpers in the anonymous namespace keep no state.
 */
#include "sms_pdu.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace modemsim {

namespace {

// The GSM 7-bit default alphabet (3GPP TS 23.038), as UTF-8; 0x1B is the escape to the
// extension table.
const char* const kGsm7[128] = {
    "@", "£", "$",  "¥", "è", "é", "ù", "ì", "ò", "Ç", "\n", "Ø",    "ø", "\r", "Å", "å",
    "Δ", "_", "Φ",  "Γ", "Λ", "Ω", "Π", "Ψ", "Σ", "Θ", "Ξ",  "\x1b", "Æ", "æ",  "ß", "É",
    " ", "!", "\"", "#", "¤", "%", "&", "'", "(", ")", "*",  "+",    ",", "-",  ".", "/",
    "0", "1", "2",  "3", "4", "5", "6", "7", "8", "9", ":",  ";",    "<", "=",  ">", "?",
    "¡", "A", "B",  "C", "D", "E", "F", "G", "H", "I", "J",  "K",    "L", "M",  "N", "O",
    "P", "Q", "R",  "S", "T", "U", "V", "W", "X", "Y", "Z",  "Ä",    "Ö", "Ñ",  "Ü", "§",
    "¿", "a", "b",  "c", "d", "e", "f", "g", "h", "i", "j",  "k",    "l", "m",  "n", "o",
    "p", "q", "r",  "s", "t", "u", "v", "w", "x", "y", "z",  "ä",    "ö", "ñ",  "ü", "à"};

// Maps a character of the extension table to the code that follows the 0x1B escape septet, so each
// such character costs two septets in a message.
struct Extension {
  std::uint8_t code;
  const char* text;
};
const Extension kGsm7Extension[] = {{0x0A, "\f"}, {0x14, "^"}, {0x28, "{"}, {0x29, "}"},
                                    {0x2F, "\\"}, {0x3C, "["}, {0x3D, "~"}, {0x3E, "]"},
                                    {0x40, "|"},  {0x65, "€"}};

// Gives the value of one hexadecimal digit in either case; -1 marks a character that is not one,
// which makes HexToBytes fail.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Every pair of digits becomes one octet, high digit first, so "1A" gives 0x1A; an odd length or a
// non-hex character fails, and out may then hold the octets decoded so far.
bool HexToBytes(std::string_view hex, std::vector<std::uint8_t>& out) {
  out.clear();
  if (hex.size() % 2) return false;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int hi = HexValue(hex[i]), lo = HexValue(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
  }
  return true;
}

// Writes two upper-case digits per octet; an empty vector gives an empty string.
std::string BytesToHex(const std::vector<std::uint8_t>& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (std::uint8_t b : bytes) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

// Picks one to four UTF-8 bytes by the code point's range; the value is not checked against the
// Unicode range or for surrogates.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The code points of a UTF-8 text (a broken sequence gives U+FFFD).
std::vector<std::uint32_t> CodePoints(const std::string& text) {
  std::vector<std::uint32_t> cps;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the number of continuation bytes: 110xxxxx means one,
    // 1110xxxx two, 11110xxx three; a stray continuation byte or any other lead gives -1.
    const int extra = c < 0x80         ? 0
                      : (c >> 5) == 6  ? 1
                      : (c >> 4) == 14 ? 2
                      : (c >> 3) == 30 ? 3
                                       : -1;
    // A bad lead byte, or a sequence cut off by the end of the text, yields U+FFFD and moves on by
    // one byte, so each following byte is then examined on its own.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
      cps.push_back(0xFFFD);
      ++i;
      continue;
    }
    // Keeps the payload bits of the lead byte; the mask is 0x1F, 0x0F or 0x07 for one, two or
    // three continuation bytes.
    std::uint32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const unsigned char n = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((n & 0xC0) != 0x80) ok = false;
      cp = cp << 6 | (n & 0x3F);
    }
    // A sequence with a non-continuation byte inside it gives U+FFFD for its lead byte only, and
    // decoding resumes at the next byte.
    if (!ok) {
      cps.push_back(0xFFFD);
      ++i;
      continue;
    }
    cps.push_back(cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return cps;
}

// The septets of a text in the default alphabet; false when a character has none.
bool ToGsm7(const std::string& text, std::vector<std::uint8_t>& septets) {
  septets.clear();
  // Each code point is re-encoded as UTF-8 so that it can be compared with the table entries,
  // which are stored as UTF-8 strings.
  for (std::uint32_t cp : CodePoints(text)) {
    std::string ch;
    AppendUtf8(ch, cp);
    bool found = false;
    // The basic table is searched first, and position 0x1B is skipped so the escape never stands
    // for a character itself; only characters missing from the basic table reach the extension
    // table, where each becomes the escape followed by its code.
    for (int i = 0; i < 128 && !found; ++i)
      if (i != 0x1B && ch == kGsm7[i]) {
        septets.push_back(static_cast<std::uint8_t>(i));
        found = true;
      }
    for (const Extension& e : kGsm7Extension)
      if (!found && ch == e.text) {
        septets.push_back(0x1B);
        septets.push_back(e.code);
        found = true;
      }
    // A single unmappable character rejects the whole text; septets then holds a partial result,
    // and callers switch to UCS-2.
    if (!found) return false;
  }
  return true;
}

std::string FromGsm7(const std::vector<std::uint8_t>& septets) {
  std::string out;
  for (std::size_t i = 0; i < septets.size(); ++i) {
    // Masking to 7 bits keeps every table index below 128.
    std::uint8_t s = septets[i] & 0x7F;
    // An escape followed by another septet is looked up in the extension table, and a code not
    // found there gives the basic table's character for that code. An escape as the last septet
    // gives a space.
    if (s == 0x1B && i + 1 < septets.size()) {
      std::uint8_t e = septets[++i] & 0x7F;
      const char* text = nullptr;
      for (const Extension& x : kGsm7Extension)
        if (x.code == e) text = x.text;
      out += text ? text : kGsm7[e];
      continue;
    }
    out += s == 0x1B ? " " : kGsm7[s];
  }
  return out;
}

// Unpacks `count` septets from user data whose first septet starts after `fillBits`.
std::vector<std::uint8_t> Unpack7(const std::uint8_t* data, std::size_t octets, std::size_t count,
                                  unsigned fillBits) {
  std::vector<std::uint8_t> septets;
  for (std::size_t n = 0; n < count; ++n) {
    // Septet n starts fillBits + 7n bits in, least significant bit first; with one fill bit,
    // septet 1 starts at bit 8, the first bit of octet 1.
    std::size_t bit = fillBits + n * 7;
    std::size_t byte = bit / 8;
    unsigned shift = bit % 8;
    // Septets that start beyond the given octets are dropped, so a short buffer yields fewer than
    // count septets instead of a read past its end.
    if (byte >= octets) break;
    unsigned value = data[byte] >> shift;
    // A septet that starts at bit 2 or later of its octet spills its top bits into the next octet;
    // at shift 0 or 1 all seven bits lie in one octet.
    if (shift > 1 && byte + 1 < octets) value |= data[byte + 1] << (8 - shift);
    septets.push_back(static_cast<std::uint8_t>(value & 0x7F));
  }
  return septets;
}

// Packs septets least significant bit first into ceil(7n/8) octets; for septets 0x48 and 0x49 the
// second starts at bit 7, which gives octets 0xC8 and 0x24.
std::vector<std::uint8_t> Pack7(const std::vector<std::uint8_t>& septets) {
  std::vector<std::uint8_t> out((septets.size() * 7 + 7) / 8, 0);
  for (std::size_t n = 0; n < septets.size(); ++n) {
    std::size_t bit = n * 7;
    out[bit / 8] |= static_cast<std::uint8_t>(septets[n] << (bit % 8));
    if (bit % 8 > 1) out[bit / 8 + 1] |= static_cast<std::uint8_t>(septets[n] >> (8 - bit % 8));
  }
  return out;
}

std::string Ucs2BytesToUtf8(const std::uint8_t* data, std::size_t octets) {
  std::string out;
  // Reads big-endian 16-bit units; a trailing odd octet is ignored.
  for (std::size_t i = 0; i + 1 < octets; i += 2) {
    std::uint32_t u = static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]);
    // A high surrogate followed by a low one combines into a single code point above U+FFFF; a
    // surrogate left unpaired becomes U+FFFD.
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < octets) {
      std::uint32_t low = static_cast<std::uint32_t>(data[i + 2] << 8 | data[i + 3]);
      if (low >= 0xDC00 && low < 0xE000) {
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    AppendUtf8(out, (u >= 0xD800 && u < 0xE000) ? 0xFFFD : u);
  }
  return out;
}

// Emits big-endian UTF-16 units. A code point above U+FFFF becomes a surrogate pair (U+1F600 gives
// D83D DE00), so it takes four of the 140 octets.
std::vector<std::uint8_t> Utf8ToUcs2Bytes(const std::string& text) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t cp : CodePoints(text)) {
    if (cp >= 0x10000) {
      std::uint32_t v = cp - 0x10000;
      std::uint32_t hi = 0xD800 + (v >> 10), lo = 0xDC00 + (v & 0x3FF);
      out.insert(out.end(), {static_cast<std::uint8_t>(hi >> 8), static_cast<std::uint8_t>(hi),
                             static_cast<std::uint8_t>(lo >> 8), static_cast<std::uint8_t>(lo)});
    } else {
      out.push_back(static_cast<std::uint8_t>(cp >> 8));
      out.push_back(static_cast<std::uint8_t>(cp));
    }
  }
  return out;
}

// An address field (length in digits, type, semi-octets or packed alphanumerics).
std::vector<std::uint8_t> EncodeAddress(const std::string& number) {
  std::vector<std::uint8_t> out;
  std::string digits;
  bool international = !number.empty() && number[0] == '+';
  for (char c : number)
    if ((c >= '0' && c <= '9') || c == '*' || c == '#') digits += c;
  // The number counts as numeric only when, apart from a leading '+', it holds nothing but digits,
  // '*' and '#'; anything else, or no digits at all, makes it alphanumeric.
  bool alpha = digits.empty() || digits.size() + (international ? 1 : 0) != number.size();
  if (alpha) {
    std::vector<std::uint8_t> septets;
    // A sender outside the 7-bit alphabet becomes one '?' septet per byte of its UTF-8 form,
    // because number.size() counts bytes.
    if (!ToGsm7(number, septets)) septets.assign(number.size(), '?');
    std::vector<std::uint8_t> packed = Pack7(septets);
    // The length counts semi-octets of the packed septets: five septets are 35 bits, which rounds
    // up to 9.
    out.push_back(static_cast<std::uint8_t>((septets.size() * 7 + 3) / 4));  // semi-octets
    out.push_back(0xD0);
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
  }
  // A numeric address counts digits, not octets, and its type octet differs only by the leading
  // '+'.
  out.push_back(static_cast<std::uint8_t>(digits.size()));
  out.push_back(international ? 0x91 : 0x81);
  auto nibble = [](char c) -> std::uint8_t {
    return c == '*' ? 10 : c == '#' ? 11 : static_cast<std::uint8_t>(c - '0');
  };
  // Digits go two per octet with the first digit in the low nibble, and an odd count is padded
  // with 0xF, so "12345" gives 21 43 F5.
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    std::uint8_t lo = nibble(digits[i]);
    std::uint8_t hi = i + 1 < digits.size() ? nibble(digits[i + 1]) : 0x0F;
    out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
  }
  return out;
}

}  // namespace

std::string Utf8ToUcs2Hex(const std::string& text) { return BytesToHex(Utf8ToUcs2Bytes(text)); }

// Fails on malformed hex or an odd number of octets, which cannot form whole 16-bit units; out is
// left unchanged in that case.
bool Ucs2HexToUtf8(std::string_view hex, std::string& out) {
  std::vector<std::uint8_t> bytes;
  if (!HexToBytes(hex, bytes) || bytes.size() % 2) return false;
  out = Ucs2BytesToUtf8(bytes.data(), bytes.size());
  return true;
}

bool DecodeSubmitPdu(std::string_view hex, int tpduLength, SubmitPdu& out, std::string& error) {
  // out is reset first so that fields a PDU lacks, such as the concatenation data, keep their
  // defaults.
  out = SubmitPdu{};
  std::vector<std::uint8_t> b;
  if (!HexToBytes(hex, b)) return error = "PDU is not an even run of hexadecimal digits", false;
  if (b.empty()) return error = "empty PDU", false;
  // The first octet gives the length of the service centre part in octets, so the TPDU starts one
  // octet past it; tpduLength is compared with what remains after that part.
  std::size_t at = 1 + b[0];  // service centre part
  if (at > b.size()) return error = "service centre address runs past the PDU", false;
  if (static_cast<int>(b.size() - at) != tpduLength)
    return error = "PDU length " + std::to_string(b.size() - at) + " is not the announced " +
                   std::to_string(tpduLength),
           false;
  auto need = [&](std::size_t n) { return at + n <= b.size(); };
  // Makes room for the first octet, the message reference and the address length, which are then
  // read without further checks.
  if (!need(3)) return error = "PDU too short", false;
  const std::uint8_t first = b[at++];
  // The message type in the low two bits must be SMS-SUBMIT; bit 6 flags a user data header, and
  // bits 3-4 give the validity period format.
  if ((first & 0x03) != 0x01) return error = "not an SMS-SUBMIT", false;
  const bool udhi = first & 0x40;
  const unsigned vpf = (first >> 3) & 0x03;
  ++at;  // message reference
  const std::size_t digits = b[at++];
  // The address length counts semi-octets, so the address takes half of it rounded up, plus its
  // type octet.
  if (!need(1 + (digits + 1) / 2)) return error = "destination address runs past the PDU", false;
  const std::uint8_t toa = b[at++];
  const std::size_t addressOctets = (digits + 1) / 2;
  // Type bits 0x50 mark an alphanumeric address, whose semi-octets hold digits*4/7 septets (9
  // semi-octets hold 5); type bits 0x10 mark an international number, shown with a leading '+'.
  if ((toa & 0x70) == 0x50) {
    std::vector<std::uint8_t> septets = Unpack7(b.data() + at, addressOctets, digits * 4 / 7, 0);
    out.destination = FromGsm7(septets);
  } else {
    if ((toa & 0x70) == 0x10) out.destination = "+";
    static const char* kDigits = "0123456789*#abc";
    for (std::size_t i = 0; i < digits; ++i) {
      // Reads the low nibble first; 0xF is the filler of an odd count and ends the address.
      std::uint8_t v = (b[at + i / 2] >> (i % 2 ? 4 : 0)) & 0x0F;
      if (v == 0x0F) break;
      out.destination += kDigits[v];
    }
  }
  at += addressOctets;
  if (!need(2)) return error = "PDU too short after the address", false;
  ++at;  // protocol identifier
  const std::uint8_t dcs = b[at++];
  // The validity period takes no octets for format 0, one for the relative format 2, and seven for
  // the other formats.
  at += vpf == 0 ? 0 : vpf == 2 ? 1 : 7;
  if (!need(1)) return error = "PDU too short before the user data", false;
  const std::size_t udl = b[at++];
  const std::size_t rest = b.size() - at;
  // In the general group (top bits 00), bits 2-3 of the data coding scheme give the alphabet: 0x00
  // means 7-bit, 0x04 8-bit and 0x08 UCS-2. Other groups are tested with their own masks, and
  // anything not matched is read as GSM 7-bit.
  const bool ucs2 = (dcs & 0xC0) == 0 ? ((dcs >> 2) & 3) == 2 : (dcs & 0xF0) == 0xE0;
  const bool eightBit = (dcs & 0xC0) == 0 ? ((dcs >> 2) & 3) == 1 : (dcs & 0xF4) == 0xF4;
  // The user data length counts septets for 7-bit text and octets otherwise; 10 septets occupy 9
  // octets.
  const std::size_t udOctets = (ucs2 || eightBit) ? udl : (udl * 7 + 7) / 8;
  if (udOctets > rest) return error = "user data runs past the PDU", false;
  std::size_t headerOctets = 0;
  if (udhi) {
    // The header's first octet is its own length, so the header takes that many octets plus one,
    // and it must lie inside the user data.
    if (rest < 1 || b[at] + 1u > udOctets)
      return error = "user data header runs past the data", false;
    headerOctets = b[at] + 1u;
    // Walks information elements as identifier, length and value. An element that would run past
    // the header ends the walk, and unknown ones are skipped by their length. Identifier 0x00
    // carries an 8-bit reference and 0x08 a 16-bit one, each followed by the total and the
    // sequence number; a later element overwrites an earlier one.
    for (std::size_t i = at + 1; i + 1 < at + headerOctets;) {
      std::uint8_t iei = b[i], len = b[i + 1];
      if (i + 2 + len > at + headerOctets) break;
      if (iei == 0x00 && len == 3) {
        out.concatRef = b[i + 2];
        out.concatTotal = b[i + 3];
        out.concatSeq = b[i + 4];
      } else if (iei == 0x08 && len == 4) {
        out.concatRef = b[i + 2] << 8 | b[i + 3];
        out.concatTotal = b[i + 4];
        out.concatSeq = b[i + 5];
      }
      i += 2u + len;
    }
  }
  if (ucs2) {
    out.coding = "ucs2";
    out.text = Ucs2BytesToUtf8(b.data() + at + headerOctets, udOctets - headerOctets);
  } else if (eightBit) {
    out.coding = "8bit";
    std::vector<std::uint8_t> data(b.begin() + static_cast<long>(at + headerOctets),
                                   b.begin() + static_cast<long>(at + udOctets));
    out.text = BytesToHex(data);
  } else {
    out.coding = "gsm7";
    // In 7-bit text the header is counted in septets, and the text starts on the next septet
    // boundary; a 6-octet header takes 7 septets, which leaves 1 fill bit.
    const std::size_t headerSeptets = (headerOctets * 8 + 6) / 7;
    const unsigned fill = static_cast<unsigned>(headerSeptets * 7 - headerOctets * 8);
    // udl includes the header septets, so it cannot be smaller than them.
    if (udl < headerSeptets) return error = "user data length shorter than its header", false;
    std::vector<std::uint8_t> septets =
        Unpack7(b.data() + at + headerOctets, udOctets - headerOctets, udl - headerSeptets, fill);
    out.text = FromGsm7(septets);
  }
  return true;
}

// Uses the same limits as EncodeDeliverPdu: 160 septets, with extension characters counting as
// two, or 140 UCS-2 octets.
bool FitsOneMessage(const std::string& text) {
  std::vector<std::uint8_t> septets;
  if (ToGsm7(text, septets)) return septets.size() <= 160;
  return Utf8ToUcs2Bytes(text).size() <= 140;
}

bool EncodeDeliverPdu(const std::string& sender, const std::string& text,
                      const std::string& timestamp, std::string& hex, int& tpduLength) {
  std::vector<std::uint8_t> pdu = {0x07, 0x91, 0x44, 0x77,
                                   0x58, 0x10, 0x06, 0x50};  // SMSC +447785016005
  // The service centre octets are counted here so that the reported length can exclude them.
  const std::size_t smscOctets = pdu.size();
  pdu.push_back(0x04);  // SMS-DELIVER, no more messages waiting
  std::vector<std::uint8_t> address = EncodeAddress(sender);
  pdu.insert(pdu.end(), address.begin(), address.end());
  pdu.push_back(0x00);  // protocol identifier
  std::vector<std::uint8_t> septets;
  // The data coding scheme is 0x00 for 7-bit text and 0x08 for UCS-2, the same values
  // DecodeSubmitPdu recognises.
  const bool gsm7 = ToGsm7(text, septets);
  pdu.push_back(gsm7 ? 0x00 : 0x08);
  // Each pair of timestamp digits is stored with the digits swapped, so "12" becomes 0x21; a
  // timestamp shorter than twelve characters is padded with '0'.
  for (std::size_t i = 0; i < 12; i += 2) {
    char hi = i + 1 < timestamp.size() ? timestamp[i + 1] : '0';
    char lo = i < timestamp.size() ? timestamp[i] : '0';
    pdu.push_back(static_cast<std::uint8_t>((hi - '0') << 4 | (lo - '0')));
  }
  pdu.push_back(0x00);  // time zone
  if (gsm7) {
    // The size limit is checked only after the header is built; on failure hex and tpduLength are
    // left untouched.
    if (septets.size() > 160) return false;
    pdu.push_back(static_cast<std::uint8_t>(septets.size()));
    std::vector<std::uint8_t> packed = Pack7(septets);
    pdu.insert(pdu.end(), packed.begin(), packed.end());
  } else {
    std::vector<std::uint8_t> ucs2 = Utf8ToUcs2Bytes(text);
    if (ucs2.size() > 140) return false;
    pdu.push_back(static_cast<std::uint8_t>(ucs2.size()));
    pdu.insert(pdu.end(), ucs2.begin(), ucs2.end());
  }
  hex = BytesToHex(pdu);
  tpduLength = static_cast<int>(pdu.size() - smscOctets);
  return true;
}

}  // namespace modemsim
