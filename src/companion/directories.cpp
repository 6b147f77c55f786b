/*
 * Wraps the library's C directory calls, each filling a VYK_PATH_BUFFER buffer, as std::string.
 */
#include "companion/directories.h"

#include "companion/vykaccounts.h"

namespace vyk::companion {

namespace {
std::string Read(void (*op)(char*)) {
  // Zeroed, so the string ends even when the call writes nothing.
  char buf[VYK_PATH_BUFFER] = {};
  op(buf);
  return buf;
}
}  // namespace

std::string ProgramDataDirectory() { return Read(GetProgramDataDirectory); }
std::string PrivateDataDirectory() { return Read(GetPrivateDataDirectory); }
std::string RealProgramDirectory() { return Read(GetRealProgramDirectory); }

}  // namespace vyk::companion
