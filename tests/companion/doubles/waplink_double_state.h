// Shared state of the libwaplink.so test double, used by its exports (waplink_exports.cpp).
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#define WAPLINK_DOUBLE_API __attribute__((visibility("default")))

namespace waplink_double {

// Counts a call of `exportName` and logs `line`.
WAPLINK_DOUBLE_API void Record(const char* exportName, const std::string& line);
WAPLINK_DOUBLE_API intptr_t AllocateResult();
WAPLINK_DOUBLE_API int DialResult();
// Waits as long as a dial takes, or until a hang-up.
WAPLINK_DOUBLE_API void WaitWhileDialling();
WAPLINK_DOUBLE_API void NoteHangUp();
// The answer to a ModemGetCIDForAPN call with that flag.
WAPLINK_DOUBLE_API unsigned CidAnswer(int assign);
WAPLINK_DOUBLE_API int UpdateInitStringsResult();
WAPLINK_DOUBLE_API std::vector<std::string> Connections();

}  // namespace waplink_double
