// The unit files of the two services.
#pragma once

#include <string>
#include <string_view>

namespace vyk::service {

// One argument of an ExecStart= line: in double quotes, with '\' and '"' escaped and the
// unit specifier '%' and the variable sign '$' doubled, so any path (blanks included) runs
// as given. Empty when the text cannot be put in a unit line (it holds a line break or NUL).
std::string QuoteExecArgument(std::string_view path);

// How a unit differs between the system manager and a user's own manager.
struct UnitOptions {
  std::string wantedBy = "multi-user.target";  // a user manager: "default.target"
  // When not empty, the service is given VYKSMS_DATA_DIR = this directory, so that it works
  // on the same data directory as the Console that installed it.
  std::string dataDirectory;
};

// The unit text: Description = the display name, a simple service running `executable`,
// wanted by the options' target. Empty when the executable path or the data directory
// cannot be written.
std::string ServiceUnitText(std::string_view displayName, std::string_view executable,
                            const UnitOptions& options = {});

// The unit directory of this user's own service manager: $XDG_CONFIG_HOME/systemd/user/
// when that is a full path, else the home directory's .config/systemd/user/.
std::string UserUnitDirectory();

// Creates `directory` and its missing parents (mode 0755 as the umask allows); 0 or an
// error number.
int CreateUnitDirectory(const std::string& directory);

// Writes `text` as directory + unit atomically (temporary file, flush, rename), mode 0644.
// 0 or an error number.
int WriteUnitFile(const std::string& directory, const std::string& unit, std::string_view text);

// Deletes directory + unit; 0 when it is gone (or was never there), else an error number.
int DeleteUnitFile(const std::string& directory, const std::string& unit);

}  // namespace vyk::service
