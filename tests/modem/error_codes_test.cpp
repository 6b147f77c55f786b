/*
 * Checks that DescribeModemError finds the first +CME ERROR or +CMS ERROR in a modem answer, in
 * any letter case and behind an echo, and turns its numeric or verbose code into a short meaning;
 * an unknown or malformed code, a bare ERROR and an OK all give an empty string.
 */
#include "modem/error_codes.h"

#include <gtest/gtest.h>

namespace vyk::modem {
namespace {

TEST(DescribeModemError, TurnsCodesIntoMeanings) {
  struct Case {
    const char* answer;
    const char* meaning;
  } cases[] = {
      {"\r\n+CME ERROR: 11\r\n", "SIM PIN required"},
      {"\r\n+CME ERROR: 10\r\n", "SIM not inserted"},
      {"\r\n+CME ERROR: 16\r\n", "incorrect password"},
      {"\r\n+CME ERROR: 20\r\n", "memory full"},
      {"\r\n+CMS ERROR: 322\r\n", "memory full"},
      {"\r\n+CMS ERROR: 310\r\n", "SIM not inserted"},
      {"\r\n+CMS ERROR: 330\r\n", "SMSC address unknown"},
      {"AT+CSMS=0\r\r\n+cms error: 302\r\n", "operation not allowed"},
      {"\r\n+CME ERROR: SIM PIN required\r\n", "SIM PIN required"},  // verbose mode
      {"\r\n+CME ERROR: 9999\r\n", ""},                              // unknown code
      {"\r\n+CME ERROR: 12abc\r\n", ""},
      {"\r\n+CME ERROR:\r\n", ""},
      {"\r\nERROR\r\n", ""},
      {"\r\nOK\r\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DescribeModemError(c.answer), c.meaning) << c.answer;
}

TEST(DescribeModemError, TheFirstCodeCounts) {
  // The two answers hold the same pair of codes in opposite order, and each yields the meaning of
  // whichever code comes first.
  EXPECT_EQ(DescribeModemError("+CMS ERROR: 311\r\n+CME ERROR: 10"), "SIM PIN required");
  EXPECT_EQ(DescribeModemError("+CME ERROR: 10\r\n+CMS ERROR: 311"), "SIM not inserted");
}

}  // namespace
}  // namespace vyk::modem
