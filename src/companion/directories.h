// The three base directories of the account and directory library, as C++ strings.
// Each ends in '/' and stays the same for the whole run.
#pragma once

#include <string>

namespace vyk::companion {

std::string ProgramDataDirectory();
std::string PrivateDataDirectory();
std::string RealProgramDirectory();

}  // namespace vyk::companion
