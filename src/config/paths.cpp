/*
 * Holds both INI paths in one static, built from the program-data directory on first use.
 * SetConfigPaths overwrites both paths, so the returned references show the new text.
 */
#include "config/paths.h"

#include <mutex>

#include "companion/directories.h"
#include "config/keys.h"

namespace vyk::config {

namespace {
struct ConfigPaths {
  std::string gateway;
  std::string mmsc;
};

ConfigPaths& Paths() {
  static ConfigPaths paths{companion::ProgramDataDirectory() + keys::kGatewayIni,
                           companion::ProgramDataDirectory() + keys::kMmscIni};
  return paths;
}
}  // namespace

void SetConfigPaths(std::string gatewayIni, std::string mmscIni) {
  Paths() = {std::move(gatewayIni), std::move(mmscIni)};
}

const std::string& GatewayIniPath() { return Paths().gateway; }
const std::string& MmscIniPath() { return Paths().mmsc; }
// Built anew on each call, never stored.
std::string MmsWapIniPath() { return companion::ProgramDataDirectory() + keys::kMmsWapIni; }
std::string ModemTestIniPath() { return companion::ProgramDataDirectory() + keys::kModemTestIni; }

}  // namespace vyk::config
