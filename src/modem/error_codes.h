// Plain meanings of the extended error result codes of GSM modems ("+CME ERROR: 11",
// "+CMS ERROR: 302"), for showing next to a modem's answer.
#pragma once

#include <string>
#include <string_view>

namespace vyk::modem {

// The meaning of the first +CME ERROR or +CMS ERROR result code in `answer`, e.g.
// "SIM PIN required"; a text given in place of the number (verbose error mode) is returned as
// it stands. Empty when the answer holds no such code or the code is not a known one.
std::string DescribeModemError(std::string_view answer);

// The meanings by number; null for codes that are not known.
const char* CmeErrorMeaning(unsigned code);
const char* CmsErrorMeaning(unsigned code);

}  // namespace vyk::modem
