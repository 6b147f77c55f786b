// The debug log switches of the three parts of the gateway: one `Debug` key in each part's
// configuration file, and the log file each part writes into the program-data directory.
#pragma once

#include <array>
#include <string>

namespace vyk::pages {

struct DebugLogSwitch {
  const char* label;    // the check box text
  std::string iniPath;  // the part's configuration file
  const char* section;
  std::string logPath;  // program-data directory + the log's name
  std::string logName;  // the log's name alone
};

// The three switches in page order: gateway, MMSC, GPRS link.
std::array<DebugLogSwitch, 3> DebugLogSwitches();

// The states of the three check boxes (`Debug` read by the yes-test, default off).
std::array<bool, 3> ReadDebugLogs();
// Writes "Yes" for a checked box and removes the key for a clear one; false when a write failed.
bool WriteDebugLogs(const std::array<bool, 3>& on);
// The log a switch names as it is found in the program-data directory: the services may
// write its name in another letter case ("smsdebug.log"). Empty when there is none.
std::string FindDebugLog(const DebugLogSwitch& logSwitch);
// Which of the three logs exist (their View buttons are enabled).
std::array<bool, 3> ExistingDebugLogs();

}  // namespace vyk::pages
