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
      {"010.1.1.1", true, "10.1.1.1"},  {"10.1", true, "10.1.0.0"},   {"  1.2.3.4 \t", true, "1.2.3.4"},
      {"1..3", true, "1.0.3.0"},        {"", true, "0.0.0.0"},        {"256.1.1.1", false, "256.1.1.1"},
      {"1.2.3.4.5", false, "1.2.3.4.5"}, {" 1.2.x.4  ", false, " 1.2.x.4"}, {"1.2.3.4:80", false, "1.2.3.4:80"},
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
  AppendBounded(b, "defgh", 6);  // room for 5 characters
  EXPECT_EQ(b, "abcde");
  AppendBounded(b, "x", 6);
  EXPECT_EQ(b, "abcde");

  EXPECT_EQ(SkipBlanks("  \tx"), "\tx");
  EXPECT_EQ(SkipWhite(" \t\r\nx "), "x ");
  EXPECT_EQ(TrimRight(std::string_view("x \x01\r\n")), "x");
}

}  // namespace
}  // namespace vyk::config
