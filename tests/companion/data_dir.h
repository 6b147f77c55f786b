// The companion tests' data directory: a fresh temporary directory per test process, set as
// VYKSMS_DATA_DIR before the directory library first reads it, removed at exit.
#pragma once

#include <string>

namespace vyk::test {

// The directory as VYKSMS_DATA_DIR gives it (without a final '/').
const std::string& CompanionDataDirectory();
// The build's program directory (where the test programs and libraries are).
std::string TestProgramDirectory();

}  // namespace vyk::test
