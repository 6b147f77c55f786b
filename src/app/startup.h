// Start-up of the Console up to the switch table: configuration files, the paths handed to
// the companion libraries, the manual.
#pragma once

#include <string>

namespace vyk::app {

struct StartupState {
  std::string gatewayIni;     // program-data directory + SMSGW.INI
  std::string mmscIni;        // program-data directory + MMSC.INI
  std::string manualPath;     // real program directory + "VykSMS Lite.pdf"
  bool helpAvailable = false; // the manual exists
};

// Creates SMSGW.INI and MMSC.INI empty (group-shared) when missing, fixes their paths for
// the run, hands them to the companion libraries and looks for the manual. A file that
// cannot be created is not reported.
StartupState PrepareConfiguration();

// The first 249 characters of Modem1 (read through a buffer of 261).
std::string SelectedModem();

}  // namespace vyk::app
