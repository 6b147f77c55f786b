// libtlslink.so test double of an older build: every required export, none of the optional
// ones. The Console must bind it and simply go without the server name. Sessions are refused.
#include <cstdint>
#include <cstring>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::intptr_t Refuse(char* error, unsigned size) {
  if (error && size) {
    std::strncpy(error, "test double: no sessions", size - 1);
    error[size - 1] = '\0';
  }
  return 0;
}
}  // namespace

EXPORT int sslInitLib(void) { return 1; }
EXPORT int sslTermLib(void) { return 1; }
EXPORT std::intptr_t sslInitSession(int, char* error, unsigned size) { return Refuse(error, size); }
EXPORT std::intptr_t sslAcceptSession(int, char* error, unsigned size) {
  return Refuse(error, size);
}
EXPORT void sslFreeSession(std::intptr_t) {}
EXPORT int sslSend(std::intptr_t, const void*, int) { return -1; }
EXPORT int sslRecv(std::intptr_t, void*, int) { return -1; }
EXPORT int sslDataPending(std::intptr_t) { return 0; }
EXPORT int sslServerCertExists(void) { return 0; }
EXPORT int sslSignedCertExists(void) { return 0; }
EXPORT int sslGenerateCertificate(const char*) { return 0; }
