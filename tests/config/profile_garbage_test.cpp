// Files that are not what an initialisation file should be: read without a crash, and
// written back with every byte that the write does not concern kept.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "config/profile.h"
#include "support/temp_dir.h"

namespace vyk::config {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TEST(ProfileGarbage, NulBytesLongLinesAndNoFinalNewline) {
  TempDir dir;
  using namespace std::string_literals;
  const std::string head = "\0\xff\xfe garbage \0 [x\n\x1a\x01=\r\r\n"s + std::string(100000, 'g') +
                           "\n[SMSGW]\n" + std::string(100000, '#') +
                           "\nModem1=" + std::string(100000, 'm') + "\n";
  const std::string original = head + "Key=v";  // no final line end
  std::string file = WriteFile(dir / "SMSGW.INI", original);

  EXPECT_EQ(ReadProfileString(file, "SMSGW", "Modem1"), std::string(100000, 'm'));
  EXPECT_EQ(ReadProfileString(file, "SMSGW", "Modem1", "", 261), std::string(260, 'm'));
  EXPECT_EQ(ReadProfileString(file, "SMSGW", "Key"), "v");
  EXPECT_EQ(ReadProfileSection(file, "SMSGW", 1024).size(), 1u);  // one entry, cut

  ASSERT_TRUE(WriteProfileString(file, "SMSGW", "Key", "w"));
  EXPECT_EQ(ReadFile(file), head + "Key=w");
  ASSERT_TRUE(WriteProfileString(file, "SMSGW", "New", "1"));
  EXPECT_EQ(ReadFile(file), head + "Key=w\nNew=1\n");
  ASSERT_TRUE(WriteProfileString(file, "SMSGW", "Key", std::nullopt));
  EXPECT_EQ(ReadFile(file), head + "New=1\n");
}

// Random files made of raw bytes and the characters that matter to the format.
std::string RandomFile(std::mt19937& rng) {
  static const char* const kPieces[] = {"[", "]",       "=",   "\r",   "\n", "\r\n", " ", "\t",
                                        ";", "[Probe]", "Key", "key=", "'",  "\""};  // 14, then NUL
  std::uniform_int_distribution<int> count(0, 200), kind(0, 3), piece(0, 14), byte(0, 255);
  std::string out;
  for (int n = count(rng); n > 0; --n) {
    if (kind(rng) == 0) out += static_cast<char>(byte(rng));
    else if (int p = piece(rng); p == 14) out += '\0';
    else out += kPieces[p];
  }
  return out;
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

TEST(ProfileGarbage, RandomFilesKeepEveryUnrelatedByte) {
  TempDir dir;
  std::string file = dir / "random.ini";
  std::mt19937 rng(2026);
  for (int round = 0; round < 200; ++round) {
    const std::string original = RandomFile(rng);
    SCOPED_TRACE("round " + std::to_string(round));

    // Reads of anything never crash.
    WriteFile(file, original);
    ReadProfileString(file, "Probe", "Key");
    ReadProfileString(file, "", "key", "", 3);
    ReadProfileSection(file, "Probe", 17);
    ReadProfileKeys(file, "Probe");
    ReadProfileUInt(file, "Probe", "key", 0);

    // A new section is appended after every byte of the file, and removing it again
    // gives the file back (with at most a line end added to its last line).
    ASSERT_TRUE(WriteProfileString(file, "Zq7Section", "K", "V"));
    std::string added = ReadFile(file);
    ASSERT_EQ(added.compare(0, original.size(), original), 0);
    EXPECT_EQ(ReadProfileString(file, "Zq7Section", "K"), "V");
    ASSERT_TRUE(WriteProfileString(file, "Zq7Section", std::nullopt, std::nullopt));
    std::string removed = ReadFile(file);
    ASSERT_EQ(removed.compare(0, original.size(), original), 0);
    ASSERT_LE(removed.size(), original.size() + 2);
    for (std::size_t i = original.size(); i < removed.size(); ++i)
      EXPECT_TRUE(IsLineEnd(removed[i]));

    // Setting a key in a section that may or may not be there touches one line at most:
    // either one line is replaced, or lines are inserted and nothing else moves.
    WriteFile(file, original);
    ASSERT_TRUE(WriteProfileString(file, "Probe", "Key", "new value"));
    EXPECT_EQ(ReadProfileString(file, "Probe", "Key"), "new value");
    const std::string after = ReadFile(file);
    std::size_t p = 0;
    while (p < original.size() && p < after.size() && original[p] == after[p]) ++p;
    std::size_t s = 0;
    while (s < original.size() - p && s < after.size() - p &&
           original[original.size() - 1 - s] == after[after.size() - 1 - s])
      ++s;
    std::string gone = original.substr(p, original.size() - p - s);
    std::string came = after.substr(p, after.size() - p - s);
    if (gone.empty()) {  // a new line, or "=new value" added to a line without "="
      EXPECT_NE(came.find("new value"), std::string::npos) << came;
    } else {
      EXPECT_EQ(gone.find_first_of("\r\n"), std::string::npos) << "more than one line changed";
      EXPECT_EQ(came.find_first_of("\r\n"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace vyk::config
