// The headless listing of a message store: the list window's label, then one line per
// entry with the window's columns separated by tabs, in the window's opening order.
#pragma once

#include <cstdio>
#include <string>

namespace vyk::store {

// Prints the list of a kind named "outbound-sms", "outbound-mms", "received-sms" or
// "received-mms". Tabs, line breaks and backslashes inside a cell are written as "\t",
// "\n", "\r" and "\\" so that every entry stays on one line. Returns the exit code
// (2 for an unknown kind).
int PrintStoreList(const std::string& kindName, std::FILE* out);

// A cell's text on one line: tabs, line breaks and backslashes written as "\t", "\n", "\r"
// and "\\" (the listing above, and what a list window copies).
std::string EscapedCell(const std::string& text);

}  // namespace vyk::store
