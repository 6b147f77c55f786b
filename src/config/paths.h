// The configuration file paths fixed at start-up, and the files located afresh at each use.
#pragma once

#include <string>

namespace vyk::config {

// Fixes the SMSGW.INI and MMSC.INI paths for the rest of the run (start-up does this once).
void SetConfigPaths(std::string gatewayIni, std::string mmscIni);
// The fixed paths; before SetConfigPaths they are the program-data directory's files.
const std::string& GatewayIniPath();
const std::string& MmscIniPath();
// Program-data directory + MMSWAP.INI / MODEMTEST.INI, formed at each call.
std::string MmsWapIniPath();
std::string ModemTestIniPath();

}  // namespace vyk::config
