/*
 * Checks the text helpers against fixed tables of input and expected output. NormalizeIpAddress
 * reports whether it accepts the address and may rewrite its argument, so both results are
 * checked. The case-blind search, the bounded append and the white-space helpers are tried on
 * ordinary input and then at their edges: empty strings, no room left, a string already past its
 * bound, and bytes on either side of the white range.
 */
#include "config/text.h"

#include <gtest/gtest.h>

namespace vyk::config {
namespace {

TEST(NormalizeIpAddress, AcceptsAndRewritesDottedAddresses) {
  struct Case {
    std::string in;
    bool ok;
    std::string out;
  } cases[] = {
      {"010.1.1.1", true, "10.1.1.1"},
      {"10.1", true, "10.1.0.0"},
      {"  1.2.3.4 \t", true, "1.2.3.4"},
      {"1..3", true, "1.0.3.0"},
      {"", true, "0.0.0.0"},
      {"256.1.1.1", false, "256.1.1.1"},
      {"1.2.3.4.5", false, "1.2.3.4.5"},
      {" 1.2.x.4  ", false, " 1.2.x.4"},
      {"1.2.3.4:80", false, "1.2.3.4:80"},
      {"99999999999999999999", false, "99999999999999999999"},
  };
  for (auto& c : cases) {
    std::string s = c.in;
    EXPECT_EQ(NormalizeIpAddress(s), c.ok) << c.in;
    EXPECT_EQ(s, c.out) << c.in;
  }
}

TEST(TextOperations, FindAppendSkipTrim) {
  EXPECT_EQ(FindNoCase("c:/x /restartservice", "/RESTART"), 5u);
  EXPECT_EQ(FindNoCase("abc", "abcd"), std::string_view::npos);
  EXPECT_EQ(FindNoCase("Ready", "READY"), 0u);

  std::string b = "abc";
  // The bound counts a terminator, so "abc" with bound 6 has room for two more characters and
  // takes "de" of "defgh".
  AppendBounded(b, "defgh", 6);  // room for 5 characters
  EXPECT_EQ(b, "abcde");
  // At length 5 the room is already used up, so nothing is added.
  AppendBounded(b, "x", 6);
  EXPECT_EQ(b, "abcde");

  // Only spaces count as blanks here: the tab stops SkipBlanks but is skipped by SkipWhite.
  EXPECT_EQ(SkipBlanks("  \tx"), "\tx");
  EXPECT_EQ(SkipWhite(" \t\r\nx "), "x ");
  // The control byte \x01 is trimmed too, because it falls in the white range.
  EXPECT_EQ(TrimRight(std::string_view("x \x01\r\n")), "x");
}

TEST(TextOperations, EdgesOfTheBoundsAndCharacterClasses) {
  using namespace std::string_literals;
  EXPECT_EQ(FindNoCase("anything", ""), 0u);
  EXPECT_EQ(FindNoCase("", "x"), std::string_view::npos);
  EXPECT_EQ(FindNoCase("xx/r", "/R"), 2u);
  EXPECT_EQ(FindNoCase("\xe9t\xc9", "\xc9"), 2u);  // only ASCII letters change case

  std::string b;
  AppendBounded(b, "abc", 0);  // no room at all
  EXPECT_EQ(b, "");
  AppendBounded(b, "abc", 1);  // room for the terminator only
  EXPECT_EQ(b, "");
  b = "toolong";
  AppendBounded(b, "x", 4);  // already past the bound: left as it is
  EXPECT_EQ(b, "toolong");
  b = "ab";
  AppendBounded(b, "", 10);
  AppendBounded(b, "cd", 5);
  EXPECT_EQ(b, "abcd");

  // Codes 1 to 32 are white; NUL, '!' and bytes above 127 are not.
  EXPECT_EQ(SkipWhite("\x01\x1f !"), "!");
  // The s literal keeps the NUL inside the string; a plain literal would end at it. NUL is not
  // white, so the input comes back unchanged.
  EXPECT_EQ(SkipWhite("\0x"s), "\0x"s);
  EXPECT_EQ(SkipWhite("\x80x"), "\x80x");
  EXPECT_EQ(TrimRight(std::string_view("x\xa0")), "x\xa0");
  EXPECT_EQ(TrimRight(std::string_view("  ")), "");
  std::string t = "value \t\r\n";
  TrimRight(t);
  EXPECT_EQ(t, "value");
}

}  // namespace
}  // namespace vyk::config
