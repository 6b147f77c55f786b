/*
 * Builds the three debug-log switches and reads, writes and checks them against the configuration
 * files and the program-data directory. DebugLogSwitches builds a new table on each call.
 * ReadDebugLogs, WriteDebugLogs and ExistingDebugLogs each rebuild that table and walk it by
 * index. Index i of every array therefore means the same part of the gateway everywhere, in the
 * order the table lists them.
 */
#include "pages/debug_logs.h"

#include <optional>

#include "companion/directories.h"
#include "config/keys.h"
#include "config/name_search.h"
#include "config/paths.h"
#include "config/profile.h"

namespace vyk::pages {

namespace k = config::keys;

std::array<DebugLogSwitch, 3> DebugLogSwitches() {
  std::string dir = companion::ProgramDataDirectory();
  return {{
      {"SMS Gateway (smsdebug.log, smppdebug.log, etc.)", config::GatewayIniPath(),
       k::kSectionGateway, dir + "SMSDEBUG.LOG", "SMSDEBUG.LOG"},
      {"MMSC (mmscdebug.log)", dir + k::kMmscIni, k::kSectionMmsc, dir + "MMSCDEBUG.LOG",
       "MMSCDEBUG.LOG"},
      {"Operator MMSC over GPRS (mmswapdebug.log)", config::MmsWapIniPath(), k::kSectionMmsWap,
       dir + "MMSWAPDEBUG.LOG", "MMSWAPDEBUG.LOG"},
  }};
}

std::array<bool, 3> ReadDebugLogs() {
  std::array<bool, 3> on{};
  auto switches = DebugLogSwitches();
  for (std::size_t i = 0; i < on.size(); ++i)
    on[i] = config::IsYes(
        config::ReadProfileString(switches[i].iniPath, switches[i].section, k::kDebug));
  return on;
}

bool WriteDebugLogs(const std::array<bool, 3>& on) {
  bool ok = true;
  auto switches = DebugLogSwitches();
  for (std::size_t i = 0; i < on.size(); ++i) {
    std::optional<std::string_view> value;
    // An unchecked box leaves value empty (nullopt), which the write takes as removing the key.
    if (on[i]) value = "Yes";
    // The call comes before `&& ok`, so a failed write does not skip the rest. For example, if the
    // first write fails, the second and third are still made and the result is false.
    ok = config::WriteProfileString(switches[i].iniPath, switches[i].section, k::kDebug, value) &&
         ok;
  }
  return ok;
}

std::string FindDebugLog(const DebugLogSwitch& logSwitch) {
  // The log is matched by name without regard to letter case. An empty result means no such log
  // exists.
  return config::FindEntryNoCase(companion::ProgramDataDirectory(), logSwitch.logName);
}

std::array<bool, 3> ExistingDebugLogs() {
  std::array<bool, 3> exist{};
  auto switches = DebugLogSwitches();
  // A log counts as existing only when the case-blind search finds it.
  for (std::size_t i = 0; i < exist.size(); ++i) exist[i] = !FindDebugLog(switches[i]).empty();
  return exist;
}

}  // namespace vyk::pages
