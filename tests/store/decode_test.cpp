#include "store/decode.h"

#include <gtest/gtest.h>

#include "store/message_file.h"

namespace vyk::store {
namespace {

std::string Unpack(const std::string& hex, unsigned phase = 0) {
  std::string out;
  UnpackGsm7(hex, phase, out);
  return out;
}

std::string Septets(std::initializer_list<std::uint8_t> s) {
  std::vector<std::uint8_t> v(s);
  std::string out;
  Gsm7ToUtf8(v.data(), v.size(), out);
  return out;
}

std::string Ucs2(const std::string& hex) {
  std::string out;
  Ucs2HexToUtf8(hex, out);
  return out;
}

TEST(Gsm7, UnpacksSeptetsWithAndWithoutHeaderFill) {
  EXPECT_EQ(Unpack("C8329BFD06"), "Hello");
  // Six-octet header (phase 6): the first octet's lowest bit is fill, "H" is its upper bits.
  EXPECT_EQ(Unpack("90", 6), "H");
  EXPECT_EQ(Unpack("906536FB0D", 6), "Hello");  // 'H' then "ello" packed from septet 1
  // Seven-octet header (phase 0 again): no fill bits.
  EXPECT_EQ(Unpack("C8329BFD06", 7), "Hello");
  // One-octet header (phase 1): six fill bits.
  EXPECT_EQ(Unpack("00B2CC66BF01", 1), "Hello");
  EXPECT_EQ(Unpack("", 3), "");
}

TEST(Gsm7, TrailingZeroSeptetOfAFullGroupIsDropped) {
  // "1234567" packs into seven octets whose eighth septet is spare bits.
  EXPECT_EQ(Unpack("31D98C56B3DD00"), "1234567");
  // Eight septets where the eighth really is '@' look the same (a known limit of the
  // packing); a zero septet anywhere else is '@'.
  EXPECT_EQ(Unpack("00"), "@");
  EXPECT_EQ(Unpack("8020"), "@A");
}

TEST(Gsm7, CharacterTableChoices) {
  EXPECT_EQ(Septets({0x1B, 0x65}), "\xE2\x82\xAC");
  EXPECT_EQ(Septets({0x1B, 0x0A}), "-");
  EXPECT_EQ(Septets({0x1B, 0x41}), "-");
  EXPECT_EQ(Septets({0x1B, 0x1B, 0x41}), "-A");
  EXPECT_EQ(Septets({0x41, 0x1B}), "A-");
  EXPECT_EQ(Septets({0x10}), "\xCE\x94");
  EXPECT_EQ(Septets({0x09}), "\xC3\x87");
  EXPECT_EQ(Septets({0x5F}), "\xC2\xA7");
  EXPECT_EQ(Septets({0x00, 0x0A, 0x0D, 0x24, 0x7F}), "@\n\r\xC2\xA4\xC3\xA0");
  EXPECT_EQ(Septets({0x1B, 0x14, 0x1B, 0x28, 0x1B, 0x29, 0x1B, 0x2F, 0x1B, 0x3C, 0x1B, 0x3D, 0x1B,
                     0x3E, 0x1B, 0x40}),
            "^{}\\[~]|");
  EXPECT_EQ(Septets({0x80, 0x41, 0xFF}), "A");  // top bit set: skipped
  // Every Greek capital is two bytes.
  for (std::uint8_t s : {0x10, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A})
    EXPECT_EQ(Septets({s}).size(), 2u) << int(s);
}

TEST(Gsm7, OddAndBadHexDigits) {
  // A lone last digit d reads as d * 16; a non-hex character reads as 0.
  EXPECT_EQ(Unpack("4"), Septets({0x40}));
  EXPECT_EQ(Unpack("4g"), Septets({0x40}));
  EXPECT_EQ(Unpack(std::string("4\0"
                               "41",
                               4)),
            Septets({0x40}));  // the text ends at NUL
}

TEST(Gsm7, LongInputStopsAt8192Septets) {
  // Octets FF unpack to septets 7F, each the two-byte a-grave; 7168 octets hold 8192.
  std::string hex;
  for (int i = 0; i < 10000; ++i) hex += "FF";
  EXPECT_EQ(Unpack(hex).size(), 8192u * 2);
}

TEST(Ucs2, DecodesUnitsUntilZeroOrNonHex) {
  EXPECT_EQ(Ucs2("004100420043"), "ABC");
  EXPECT_EQ(Ucs2("04100411"), "\xD0\x90\xD0\x91");
  EXPECT_EQ(Ucs2("00410000004200"), "A");
  EXPECT_EQ(Ucs2("0041 0042"), "A");
  EXPECT_EQ(Ucs2("0041042"), "AB");  // a group cut short keeps its digits
  EXPECT_EQ(Ucs2("20AC"), "\xE2\x82\xAC");
  EXPECT_EQ(Ucs2(""), "");
}

TEST(Ucs2, SurrogatePairsBecomeOneCharacterAndLoneHalvesReplacement) {
  EXPECT_EQ(Ucs2("D83DDE00"), "\xF0\x9F\x98\x80");  // U+1F600
  EXPECT_EQ(Ucs2("0041D83DDE000042"),
            "A\xF0\x9F\x98\x80"
            "B");
  EXPECT_EQ(Ucs2("DBFFDFFF"), "\xF4\x8F\xBF\xBF");  // U+10FFFF
  EXPECT_EQ(Ucs2("D83D0041"),
            "\xEF\xBF\xBD"
            "A");                                           // high without low
  EXPECT_EQ(Ucs2("DE00D83D"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // low first, high at the end
  EXPECT_EQ(Ucs2("D83D0000DE00"), "\xEF\xBF\xBD");          // the zero unit ends the text
}

TEST(Hex, DigitsAndNumbers) {
  EXPECT_EQ(HexDigitValue('0'), 0u);
  EXPECT_EQ(HexDigitValue('9'), 9u);
  EXPECT_EQ(HexDigitValue('a'), 10u);
  EXPECT_EQ(HexDigitValue('F'), 15u);
  EXPECT_EQ(HexDigitValue('g'), 0u);
  EXPECT_EQ(HexDigitValue(' '), 0u);
  EXPECT_EQ(ParseHexNumber("08"), 8u);
  EXPECT_EQ(ParseHexNumber("0x08"), 0u);
  EXPECT_EQ(ParseHexNumber("1FF;"), 0x1FFu);
  EXPECT_EQ(ParseHexNumber(""), 0u);
  EXPECT_EQ(ParseHexNumber("123456789"), 0x23456789u);  // wraps, no overflow check
}

TEST(DataCodingScheme, Classification) {
  struct Case {
    std::uint8_t dcs;
    bool gsm7, ucs2;
  };
  for (const Case& c :
       {Case{0x00, true, false}, Case{0x03, true, false}, Case{0x33, true, false},
        Case{0x08, false, true}, Case{0x3F, false, true}, Case{0x04, false, false},
        Case{0x37, false, false}, Case{0x40, false, false}, Case{0xBF, false, false},
        Case{0xC1, true, false}, Case{0xDF, true, false}, Case{0xE5, false, true},
        Case{0xF0, true, false}, Case{0xF4, false, false}, Case{0xFB, true, false}}) {
    EXPECT_EQ(IsGsm7Coding(c.dcs), c.gsm7) << std::hex << int(c.dcs);
    EXPECT_EQ(IsUcs2Coding(c.dcs), c.ucs2) << std::hex << int(c.dcs);
  }
}

TEST(DecodeMessageText, ChoosesByBinaryAndCoding) {
  SmsMessageRecord r;
  r.Data = "00410042";
  r.binary = 1;
  r.dcs = 0x08;
  EXPECT_EQ(DecodeMessageText(r), "AB");
  r.dcs = 0x04;
  EXPECT_EQ(DecodeMessageText(r), "00410042");
  r.binary = 0;
  r.dcs = 0x08;
  EXPECT_EQ(DecodeMessageText(r), "00410042");
  r.binary = 1;
  r.dcs = 0xF0;
  r.Data = "906536FB0D";
  r.udh = "050003010201";  // six octets: phase 6
  EXPECT_EQ(DecodeMessageText(r), "Hello");
  r.udh = "06050400000000";  // seven octets: phase 0
  r.Data = "C8329BFD06";
  EXPECT_EQ(DecodeMessageText(r), "Hello");
}

}  // namespace
}  // namespace vyk::store
