// Whether this process is the Console's elevated copy: started by pkexec, which puts the
// invoking user's id into PKEXEC_UID (and clears the rest of the environment).
#pragma once

#include <cstdlib>

namespace vyk::process {

inline bool RunningUnderPkexec() {
  const char* uid = std::getenv("PKEXEC_UID");
  return uid != nullptr && *uid != '\0';
}

}  // namespace vyk::process
