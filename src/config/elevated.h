// Whether this process is the elevated copy of the Console: pkexec puts the id of the user
// who asked into PKEXEC_UID, and nothing else starts the Console with it.
// The elevated copy trusts nothing in the data directory and little on its command line.
#pragma once

#include <cstdlib>

namespace vyk::config {

inline bool IsElevatedCopy() {
  return std::getenv("PKEXEC_UID") != nullptr;  // even empty: when in doubt, the strict rules
}

}  // namespace vyk::config
