// Modem error files and the connection summary of the Status page.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vyk::monitor {

inline constexpr std::size_t kModemErrorBytes = 250;
inline constexpr std::size_t kSummaryCapacity = 1024;  // at most 1023 characters

// The error file of a modem: directory + the name with ':' '/' '\' made '-' + ".ERR".
// An empty directory means the private data directory.
std::string ModemErrorPath(std::string_view modemName, const std::string& directory = {});

// The first 250 bytes of the modem's error file (up to a NUL byte, if any); empty when the
// file is missing, empty or cannot be opened.
std::string ReadModemError(std::string_view modemName, const std::string& directory = {});

// Every configured modem with an error: "name : error\r\n" each, within 1023 characters.
// Keys Modem1..Modem201 of [SMSGW] are always examined, gaps included; Modem202 and later
// only while the key before is present (non-empty). Empty means no problem. The file is
// SMSGW.INI unless named; `errorDirectory` as for ReadModemError.
std::string ConnectionSummary(const std::string& gatewayIni = {},
                              const std::string& errorDirectory = {});

}  // namespace vyk::monitor
