// Finding a file by name the way the services' names are matched: letter case ignored.
#pragma once

#include <string>
#include <string_view>

namespace vyk::config {

// The path of the entry of `directory` (ending in '/') named `name`, or else of the first
// entry whose name differs from it only in ASCII letter case; empty when there is none.
// Entries are looked at as names only: no link is followed and nothing is opened.
std::string FindEntryNoCase(const std::string& directory, std::string_view name);

}  // namespace vyk::config
