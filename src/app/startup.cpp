#include "app/startup.h"

#include "companion/directories.h"
#include "companion/vykaccounts.h"
#include "companion/vykmediaacct.h"
#include "config/fileops.h"
#include "config/keys.h"
#include "config/paths.h"
#include "config/profile.h"

namespace vyk::app {

StartupState PrepareConfiguration() {
  StartupState s;
  std::string dataDir = companion::ProgramDataDirectory();
  s.gatewayIni = dataDir + config::keys::kGatewayIni;
  s.mmscIni = dataDir + config::keys::kMmscIni;
  config::CreateSharedFileIfMissing(s.gatewayIni);
  SMSIniSetFilename(s.gatewayIni.c_str());
  config::CreateSharedFileIfMissing(s.mmscIni);
  MMSCIniSetFilename(s.mmscIni.c_str());
  config::SetConfigPaths(s.gatewayIni, s.mmscIni);
  s.manualPath = companion::RealProgramDirectory() + "VykSMS Lite.pdf";
  s.helpAvailable = config::FileExists(s.manualPath);
  return s;
}

std::string SelectedModem() {
  std::string modem = config::ReadProfileString(config::GatewayIniPath(), config::keys::kSectionGateway,
                                                config::keys::kModem1, "", config::keys::kModem1Capacity);
  if (modem.size() > config::keys::kSelectedModemLength) modem.resize(config::keys::kSelectedModemLength);
  return modem;
}

}  // namespace vyk::app
