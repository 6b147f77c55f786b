// Whether this process is the Console's elevated copy: started by pkexec, which puts the
// invoking user's id into PKEXEC_UID (and clears the rest of the environment).
#pragma once

#include <cstdlib>

namespace vyk::process {

// Set but empty counts too: when in doubt, the strict rules hold.
inline bool RunningUnderPkexec() { return std::getenv("PKEXEC_UID") != nullptr; }

}  // namespace vyk::process
