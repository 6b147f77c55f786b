// Start-up of the Console up to the switch table: the start-up options, configuration
// files, the paths handed to the companion libraries, the manual.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vyk::app {

// Options that set up the run before anything else; they may stand before a command or
// anywhere among the one-shot switches.
struct StartupOptions {
  std::string dataDirectory;   // --data-dir DIR (or --data-dir=DIR)
  bool userServices = false;   // --user-services: this user's own service manager
  bool relayMessages = false;  // --relay-messages: boxes go to standard output (see relay.h)
  std::string modemDirectory;  // --modem-dir DIR: modem names looked up in DIR
};

// The options as --help lists them: name with its argument, and one line.
struct StartupOptionHelp {
  const char* usage;
  const char* summary;
};
const std::vector<StartupOptionHelp>& StartupOptionsHelp();

// Takes the start-up options out of `args`: every one before the first command (an
// argument beginning with "--" that is not one of them); the command's own arguments stay.
// False with `error` set when --data-dir has no directory.
bool TakeStartupOptions(std::vector<std::string>& args, StartupOptions& options,
                        std::string& error);

// The longest file name that the Console puts straight into the data directory
// ("MODEMTEST.INI"); with the directory it must fit in a path buffer of 261 bytes.
inline constexpr std::size_t kLongestDataFileName = 13;
inline constexpr std::size_t kPathBuffer = 261;

// The data directory this run will use (VYKSMS_DATA_DIR, else /var/lib/vyksms/, made a
// full path ending in '/'), worked out without touching the directory library.
std::string IntendedDataDirectory();
// Empty when the data directory's file paths fit their buffers; else the reason, one line.
std::string DataDirectoryProblem();

// The first thing a run does, before the directory library is used: takes the start-up
// options out of `args` and applies them (--data-dir sets VYKSMS_DATA_DIR for this process
// and what it starts; --user-services puts the service layer on the user's own manager).
// Returns an exit code, after one line on standard error, when the run cannot go on: 2 for
// a --data-dir without its directory, 1 for a data directory whose paths would not fit,
// 1 for --user-services when the user's manager does not answer. The elevated copy
// (process/pkexec.h) also anchors the data directory here (config/safe_files.h), before
// any file is touched, and ends with 1 when it is refused.
// The options taken are handed back in `applied` when given.
std::optional<int> ApplyStartupOptions(std::vector<std::string>& args,
                                       StartupOptions* applied = nullptr);

struct StartupState {
  std::string gatewayIni;      // program-data directory + SMSGW.INI
  std::string mmscIni;         // program-data directory + MMSC.INI
  std::string manualPath;      // real program directory + "VykSMS Lite.pdf"
  bool helpAvailable = false;  // the manual exists
};

// Anchors the data directory for the file layer (unless start-up did already), creates
// SMSGW.INI and MMSC.INI empty (group-shared) when missing (not in the elevated copy),
// fixes their paths for the run, hands them to the companion libraries and looks for the
// manual. A file that cannot be created is not reported.
StartupState PrepareConfiguration();

// The first 249 characters of Modem1 (read through a buffer of 261).
std::string SelectedModem();

}  // namespace vyk::app
