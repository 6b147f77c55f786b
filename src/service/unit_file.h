// The unit files of the two services.
#pragma once

#include <string>
#include <string_view>

namespace vyk::service {

// One argument of an ExecStart= line: in double quotes, with '\' and '"' escaped and the
// unit specifier '%' and the variable sign '$' doubled, so any path (blanks included) runs
// as given. Empty when the text cannot be put in a unit line (it holds a line break or NUL).
std::string QuoteExecArgument(std::string_view path);

// The unit text: Description = the display name, a simple service running `executable`,
// wanted by multi-user.target. Empty when the executable path cannot be written.
std::string ServiceUnitText(std::string_view displayName, std::string_view executable);

// Writes `text` as directory + unit atomically (temporary file, flush, rename), mode 0644.
// 0 or an error number.
int WriteUnitFile(const std::string& directory, const std::string& unit, std::string_view text);

// Deletes directory + unit; 0 when it is gone (or was never there), else an error number.
int DeleteUnitFile(const std::string& directory, const std::string& unit);

}  // namespace vyk::service
