// MMSTEST.MMS as the build places it beside the Console: a binary m-send-req whose body is a
// multipart/mixed with one text part. Decoded here with a small reader of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// A bounded reader: every read past the end fails the decode instead of reading on.
struct Reader {
  const Bytes& b;
  std::size_t at = 0;
  bool ok = true;
  // Past the end it sets ok to false and returns 0, so callers may read on and check ok once.
  unsigned char Byte() {
    if (at >= b.size()) {
      ok = false;
      return 0;
    }
    return b[at++];
  }
  // Each byte carries seven bits, and the high bit is set on all but the last; more than five
  // bytes fails. Example: 0x81 0x05 gives (1 << 7) | 5 = 133.
  std::size_t Uintvar() {
    std::size_t v = 0;
    for (int i = 0; i < 5; ++i) {
      unsigned char c = Byte();
      v = (v << 7) | (c & 0x7f);
      if (!(c & 0x80)) return v;
    }
    ok = false;
    return 0;
  }
  // Reads up to a NUL, which is consumed but not kept; the end of input also stops it.
  std::string Text() {
    std::string s;
    for (unsigned char c = Byte(); ok && c != 0; c = Byte()) s += static_cast<char>(c);
    return s;
  }
  // A byte up to 30 is the length itself, 31 is followed by a uintvar length, and anything higher
  // fails.
  std::size_t ValueLength() {
    unsigned char c = Byte();
    if (c <= 30) return c;
    if (c == 31) return Uintvar();
    ok = false;
    return 0;
  }
};

struct Decoded {
  int messageType = -1;
  std::string transactionId, subject;
  int version = -1;
  int contentType = -1;
  struct Part {
    int mediaType = -1;
    int charset = -1;
    std::string location;
    std::string data;
  };
  std::vector<Part> parts;
};

// The headers are read until Content-Type. The body follows: a uintvar part count, then per part
// the uintvar header and data lengths, a content type with parameters, further headers and the
// data. Decoding succeeds only if no read ran past the end and every byte was used.
std::optional<Decoded> Decode(const Bytes& bytes) {
  Decoded d;
  Reader r{bytes};
  // Headers up to and including Content-Type, which ends them.
  while (r.ok && d.contentType < 0) {
    unsigned char field = r.Byte();
    switch (field) {
      case 0x8c: d.messageType = r.Byte(); break;
      case 0x98: d.transactionId = r.Text(); break;
      // The high bit marks a short integer; masking it turns 0x92 into 0x12.
      case 0x8d: d.version = r.Byte() & 0x7f; break;
      case 0x96: d.subject = r.Text(); break;
      case 0x89: {
        std::size_t n = r.ValueLength();
        for (std::size_t i = 0; i < n; ++i) r.Byte();
        break;
      }
      case 0x84: d.contentType = r.Byte(); break;
      default: return std::nullopt;  // a header this message should not have
    }
  }
  std::size_t count = r.Uintvar();
  for (std::size_t i = 0; r.ok && i < count; ++i) {
    std::size_t headersLength = r.Uintvar();
    std::size_t dataLength = r.Uintvar();
    // Part headers start after the two lengths, so their end is measured from here.
    std::size_t headersEnd = r.at + headersLength;
    Decoded::Part p;
    std::size_t typeLength = r.ValueLength();
    std::size_t typeEnd = r.at + typeLength;
    p.mediaType = r.Byte();
    while (r.ok && r.at < typeEnd) {
      unsigned char param = r.Byte();
      // Other parameter bytes are stepped over one at a time. For the charset, 0xEA masked gives
      // 106.
      if (param == 0x81) p.charset = r.Byte() & 0x7f;
    }
    while (r.ok && r.at < headersEnd) {
      if (r.Byte() == 0x8e) p.location = r.Text();
    }
    for (std::size_t k = 0; k < dataLength && r.ok; ++k) p.data += static_cast<char>(r.Byte());
    d.parts.push_back(p);
  }
  // A trailing byte leaves at short of the size, and a cut file sets ok false; the second test
  // relies on both.
  if (!r.ok || r.at != bytes.size()) return std::nullopt;
  return d;
}

TEST(MmsTestTemplate, IsASendRequestWithOneTextPartBesideTheConsole) {
  std::ifstream in(VYK_MMSTEST_FILE, std::ios::binary);
  ASSERT_TRUE(in) << VYK_MMSTEST_FILE << " is made by the build";
  // The extra parentheses keep this a variable rather than a function declaration.
  Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::optional<Decoded> d = Decode(bytes);
  ASSERT_TRUE(d.has_value()) << "the file decodes whole";
  EXPECT_EQ(d->messageType, 0x80) << "X-Mms-Message-Type: m-send-req";
  EXPECT_EQ(d->version, 0x12) << "MMS 1.2";
  EXPECT_FALSE(d->transactionId.empty());
  EXPECT_EQ(d->subject, "VykSMS Test Message");
  EXPECT_EQ(d->contentType, 0xa3) << "application/vnd.wap.multipart.mixed";
  ASSERT_EQ(d->parts.size(), 1u);
  EXPECT_EQ(d->parts[0].mediaType, 0x83) << "text/plain";
  EXPECT_EQ(d->parts[0].charset, 106) << "utf-8";
  EXPECT_EQ(d->parts[0].location, "test.txt");
  EXPECT_EQ(d->parts[0].data, "VykSMS Test Message");
}

TEST(MmsTestTemplate, TheDecoderRefusesACutOrPaddedFile) {
  std::ifstream in(VYK_MMSTEST_FILE, std::ios::binary);
  Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 10u);
  Bytes cut(bytes.begin(), bytes.end() - 3);
  EXPECT_FALSE(Decode(cut).has_value());
  Bytes padded = bytes;
  padded.push_back(0);
  EXPECT_FALSE(Decode(padded).has_value());
}

}  // namespace
