#include "app/startup.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "companion/directories.h"
#include "companion/vykaccounts.h"
#include "companion/vykmediaacct.h"
#include "config/fileops.h"
#include "config/keys.h"
#include "config/paths.h"
#include "config/profile.h"
#include "config/safe_files.h"
#include "modem/discovery.h"
#include "process/pkexec.h"
#include "service/services.h"

namespace vyk::app {

namespace {

constexpr const char* kDataDirOption = "--data-dir";
constexpr const char* kUserServicesOption = "--user-services";
constexpr const char* kRelayOption = "--relay-messages";
constexpr const char* kModemDirOption = "--modem-dir";
constexpr const char* kDefaultDataDirectory = "/var/lib/vyksms/";

std::string WithSlash(std::string d) { return d.empty() || d.back() == '/' ? d : d + '/'; }

}  // namespace

const std::vector<StartupOptionHelp>& StartupOptionsHelp() {
  static const std::vector<StartupOptionHelp> help = {
      {"--data-dir DIR",
       "work on the data directory DIR (instead of VYKSMS_DATA_DIR or /var/lib/vyksms/)"},
      {"--user-services",
       "control the services with your own systemd user manager (units in ~/.config/systemd/user/, "
       "no root needed) instead of the system's"},
      {"--modem-dir DIR",
       "look modem names up in DIR instead of /dev/serial/by-id/ (links to serial devices: a "
       "demonstration or a test bench)"},
      {"--relay-messages",
       "write message boxes to standard output instead of showing them (used by the elevated "
       "copy)"},
  };
  return help;
}

bool TakeStartupOptions(std::vector<std::string>& args, StartupOptions& options,
                        std::string& error) {
  for (std::size_t i = 0; i < args.size();) {
    const std::string& a = args[i];
    if (a == kDataDirOption) {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        error = "option '--data-dir' needs a directory";
        return false;
      }
      options.dataDirectory = args[i + 1];
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                 args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    } else if (a.rfind(std::string(kDataDirOption) + "=", 0) == 0) {
      options.dataDirectory = a.substr(std::string(kDataDirOption).size() + 1);
      if (options.dataDirectory.empty()) {
        error = "option '--data-dir' needs a directory";
        return false;
      }
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (a == kModemDirOption) {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        error = "option '--modem-dir' needs a directory";
        return false;
      }
      options.modemDirectory = args[i + 1];
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                 args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    } else if (a == kUserServicesOption) {
      options.userServices = true;
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (a == kRelayOption) {
      options.relayMessages = true;
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (a.rfind("--", 0) == 0) {
      break;  // a command: the rest are its arguments
    } else {
      ++i;  // a one-shot switch (or anything else), left for the switch table
    }
  }
  return true;
}

std::string IntendedDataDirectory() {
  const char* env = std::getenv("VYKSMS_DATA_DIR");
  std::string d = WithSlash(env && *env ? env : kDefaultDataDirectory);
  if (d.front() != '/') {
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd)) d = WithSlash(cwd) + d;
  }
  return d;
}

std::string DataDirectoryProblem() {
  const std::string d = IntendedDataDirectory();
  const std::size_t limit = kPathBuffer - 1 - kLongestDataFileName;
  if (d.size() <= limit) return {};
  char buf[200];
  std::snprintf(buf, sizeof buf,
                "the data directory is too long: %zu bytes, at most %zu so that the paths of its "
                "files fit in %zu bytes: ",
                d.size(), limit, kPathBuffer - 1);
  return buf + d;
}

std::optional<int> ApplyStartupOptions(std::vector<std::string>& args, StartupOptions* applied) {
  StartupOptions options;
  std::string error;
  if (!TakeStartupOptions(args, options, error)) {
    std::fprintf(stderr, "vyksms-console: %s\nTry 'vyksms-console --help'.\n", error.c_str());
    return 2;
  }
  if (applied) *applied = options;
  // The directory library reads VYKSMS_DATA_DIR once, at its first use, which comes after
  // this; programs this run starts (the elevated copy included) see it too.
  if (!options.dataDirectory.empty()) ::setenv("VYKSMS_DATA_DIR", options.dataDirectory.c_str(), 1);
  if (!options.modemDirectory.empty()) modem::SetModemDirectory(options.modemDirectory);
  if (std::string problem = DataDirectoryProblem(); !problem.empty()) {
    std::fprintf(stderr, "vyksms-console: %s\n", problem.c_str());
    return 1;
  }
  // The elevated copy takes the data directory as it finds it, before any file in it is
  // touched: it must exist, be no link, belong to root and not be writable by others.
  if (process::RunningUnderPkexec()) {
    std::string refusal;
    if (!config::AnchorDataDirectory(IntendedDataDirectory(), true, refusal)) {
      std::fprintf(stderr, "vyksms-console: %s\n", refusal.c_str());
      return 1;
    }
  }
  if (options.userServices) {
    service::UseUserManager(true);
    if (std::string problem = service::ServiceManagerProblem(); !problem.empty()) {
      std::fprintf(stderr, "vyksms-console: --user-services: %s\n", problem.c_str());
      return 1;
    }
  }
  return std::nullopt;
}

StartupState PrepareConfiguration() {
  StartupState s;
  std::string dataDir = companion::ProgramDataDirectory();  // created when missing
  // Every later file of the data directory is reached through this descriptor, so that no
  // link a group member plants inside it is ever followed. A data directory configured as a
  // link is opened through that link (the elevated copy has refused such a one already).
  if (config::AnchoredDataDirectory().empty()) {
    std::string ignored;
    config::AnchorConfiguredDataDirectory(dataDir, ignored);
  }
  s.gatewayIni = dataDir + config::keys::kGatewayIni;
  s.mmscIni = dataDir + config::keys::kMmscIni;
  // The elevated copy only uses the files that exist.
  const bool create = !process::RunningUnderPkexec();
  if (create) config::CreateSharedFileIfMissing(s.gatewayIni);
  SMSIniSetFilename(s.gatewayIni.c_str());
  if (create) config::CreateSharedFileIfMissing(s.mmscIni);
  MMSCIniSetFilename(s.mmscIni.c_str());
  config::SetConfigPaths(s.gatewayIni, s.mmscIni);
  s.manualPath = companion::RealProgramDirectory() + "VykSMS Lite.pdf";
  s.helpAvailable = config::FileExists(s.manualPath);
  return s;
}

std::string SelectedModem() {
  std::string modem =
      config::ReadProfileString(config::GatewayIniPath(), config::keys::kSectionGateway,
                                config::keys::kModem1, "", config::keys::kModem1Capacity);
  if (modem.size() > config::keys::kSelectedModemLength)
    modem.resize(config::keys::kSelectedModemLength);
  return modem;
}

}  // namespace vyk::app
