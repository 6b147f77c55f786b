// Reading initialisation files: the cases where the classic profile calls behave in a way
// one would not guess.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/profile.h"
#include "support/temp_dir.h"

namespace vyk::config {
namespace {

using test::TempDir;
using test::WriteFile;

// One file with every oddity, written with the line end given.
std::string OddFile(const std::string& eol) {
  const char* lines[] = {
      "Top=before any section",
      "[SMSGW]",
      "Modem1 = My Modem  ",
      "Quoted=\"  spaced  \"",
      "Single='x'",
      "Mismatched=\"abc'",
      "OneQuote=\"",
      "Empty=",
      "NoEquals",
      "Dup=first",
      "dup=second",
      "  Indented\tKey\t=\tvalue\t",
      "Eq=a=b",
      "[broken",
      ";Comment=hidden",
      "",
      "[ Spaced Section ] trailing text",
      "k=v",
      "[smsgw]",
      "Modem1=second section",
      "Later=only in the second section",
      "[]",
      "Nameless=section",
  };
  std::string out;
  for (const char* l : lines) out += std::string(l) + eol;
  return out;
}

struct ReadCase {
  const char* section;
  const char* key;
  const char* def;
  std::size_t capacity;
  const char* expected;
};

const ReadCase kReadCases[] = {
    {"SMSGW", "Modem1", "d", 0, "My Modem"},
    {"smsgw", "MODEM1", "d", 0, "My Modem"},        // case ignored
    {"  SMSGW\t", " Modem1 ", "d", 0, "My Modem"},  // blanks around names ignored
    {"SMSGW", "Quoted", "d", 0, "  spaced  "},      // quotes dropped, blanks inside kept
    {"SMSGW", "Single", "d", 0, "x"},
    {"SMSGW", "Mismatched", "d", 0, "\"abc'"},  // quotes that do not pair stay
    {"SMSGW", "OneQuote", "d", 0, "\""},
    {"SMSGW", "Empty", "d", 0, ""},      // present and empty: not the default
    {"SMSGW", "NoEquals", "d", 0, "d"},  // no "=": no value
    {"SMSGW", "Dup", "d", 0, "first"},   // first key wins
    {"SMSGW", "Indented\tKey", "d", 0, "value"},
    {"SMSGW", "Eq", "d", 0, "a=b"},     // the value runs to the end of the line
    {"SMSGW", "[broken", "d", 0, "d"},  // a header without "]" is a key line
    {"SMSGW", "Later", "d", 0, "d"},    // only the first section of a name counts
    {"SMSGW", "Top", "d", 0, "d"},      // lines before the first section: none
    {"", "Top", "d", 0, "d"},
    {"", "Nameless", "d", 0, "section"},  // "[]" is the section with no name
    {"Spaced Section", "k", "d", 0, "v"},
    {"SMSGW", "", "d", 0, "d"},                        // no key name: the default
    {"Missing", "Modem1", "default  ", 0, "default"},  // the default loses trailing spaces
    {"Missing", "Modem1", "'quoted'", 0, "quoted"},
    // Buffers: at most capacity - 1 characters.
    {"SMSGW", "Modem1", "d", 9, "My Modem"},
    {"SMSGW", "Modem1", "d", 8, "My Mode"},
    {"SMSGW", "Modem1", "d", 4, "My "},
    {"SMSGW", "Modem1", "d", 1, ""},
    {"SMSGW", "Quoted", "d", 5, "  sp"},
    {"SMSGW", "Quoted", "d", 11, "  spaced  "},  // quotes do not count against the buffer
    {"SMSGW", "Quoted", "d", 10, "  spaced "},
    {"Missing", "Modem1", "default", 4, "def"},
};

TEST(ProfileRead, ClassicCasesWithEveryLineEnd) {
  TempDir dir;
  for (const char* eol : {"\r\n", "\n", "\r"}) {
    std::string file = WriteFile(dir / "odd.ini", OddFile(eol));
    for (const ReadCase& c : kReadCases) {
      EXPECT_EQ(ReadProfileString(file, c.section, c.key, c.def, c.capacity), c.expected)
          << "[" << c.section << "] " << c.key << " capacity " << c.capacity << " eol "
          << (eol[0] == '\n' ? "LF"
              : eol[1]       ? "CRLF"
                             : "CR");
    }
  }
}

TEST(ProfileRead, MixedLineEndsByteOrderMarkNulAndMissingFiles) {
  TempDir dir;
  std::string file = WriteFile(dir / "mixed.ini", "\xEF\xBB\xBF[A]\r\na=1\rb=2\nc=3\r\r\nd=4");
  EXPECT_EQ(ReadProfileString(file, "A", "a"), "1");
  EXPECT_EQ(ReadProfileString(file, "A", "b"), "2");
  EXPECT_EQ(ReadProfileString(file, "A", "c"), "3");
  EXPECT_EQ(ReadProfileString(file, "A", "d"), "4");  // no final line end

  file = WriteFile(dir / "nul.ini", std::string("[A]\nv=ab\0cd\n", 12));
  EXPECT_EQ(ReadProfileString(file, "A", "v"), "ab");  // what a C buffer would hold

  EXPECT_EQ(ReadProfileString(dir / "absent.ini", "A", "a", "none"), "none");
  EXPECT_EQ(ReadProfileString(dir.path(), "A", "a", "none"), "none");  // a directory
}

TEST(ProfileRead, SectionAndKeyListsFollowTheClassicBuffers) {
  TempDir dir;
  std::string file =
      WriteFile(dir / "sections.ini",
                "[section1]\r\nname1=val1\r\nname2=\r\nname3\r\n;note=x\r\n\r\nname4=val4\r\n"
                "[section2]\r\n[section3]\r\n=val5\r\n[SECTION1]\r\nname9=not seen\r\n");
  using V = std::vector<std::string>;
  EXPECT_EQ(ReadProfileSection(file, "section1"),
            (V{"name1=val1", "name2=", "name3", "name4=val4"}));
  EXPECT_EQ(ReadProfileSection(file, "section2"), V{});
  EXPECT_EQ(ReadProfileSection(file, "section3"), V{"=val5"});
  EXPECT_EQ(ReadProfileSection(file, "nosuch"), V{});
  // A buffer of 24 characters: the entry that does not fit is cut, the rest dropped.
  EXPECT_EQ(ReadProfileSection(file, "section1", 24), (V{"name1=val1", "name2=", "name"}));
  EXPECT_EQ(ReadProfileSection(file, "section1", 12), (V{"name1=val1"}));
  EXPECT_EQ(ReadProfileSection(file, "section1", 2), V{});
  // Key lists leave out lines without "=".
  EXPECT_EQ(ReadProfileKeys(file, "section1"), (V{"name1", "name2", "name4"}));

  std::string quoted = WriteFile(dir / "quoted.ini", "[R]\nuser=\"quoted\"\n");
  EXPECT_EQ(ReadProfileSection(quoted, "R"), V{"user=\"quoted\""});  // values keep quotes here
}

TEST(ProfileRead, NumbersAsTheClassicIntegerCall) {
  TempDir dir;
  struct Case {
    const char* value;
    unsigned expected;
  } cases[] = {
      {"8801", 8801},
      {" 8801 ", 8801},
      {"-1", 4294967295u},
      {"+1", 1},
      {"4294967296", 0},
      {"4294967297", 1},
      {"-4294967297", 4294967295u},
      {"42A94967297", 42},
      {"B4294967297", 0},
      {"0x1F", 31},
      {"\"12\"", 12},
  };
  std::string file = dir / "n.ini";
  for (const Case& c : cases) {
    WriteFile(file, std::string("[S]\nn=") + c.value + "\n");
    EXPECT_EQ(ReadProfileUInt(file, "S", "n", 7), c.expected) << c.value;
  }
  WriteFile(file, "[S]\nn=\nm\n");
  EXPECT_EQ(ReadProfileUInt(file, "S", "n", 7), 7u);  // empty: the default
  EXPECT_EQ(ReadProfileUInt(file, "S", "m", 7), 7u);  // no value
  EXPECT_EQ(ReadProfileUInt(file, "S", "absent", 8800), 8800u);
}

TEST(ProfileRead, YesTest) {
  for (const char* yes : {"yes", "Y", "y", "1", "true", "TRUE", "True", "Yes please", "10"})
    EXPECT_TRUE(IsYes(yes)) << yes;
  for (const char* no : {"No", "0", "", "enabled", "truex", " yes", "on", "T"})
    EXPECT_FALSE(IsYes(no)) << no;
}

}  // namespace
}  // namespace vyk::config
