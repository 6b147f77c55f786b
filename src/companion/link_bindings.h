// Run-time bindings of the two link libraries, loaded with dlopen by name ("libwaplink.so",
// "libtlslink.so") once per process. A library is bound when it loads and every required
// export is found; otherwise it is unloaded and stays absent for the rest of the process.
// Optional exports may be missing (their pointers are null) and only switch off the
// feature that uses them.
#pragma once

#include <cstdint>
#include <string>

namespace vyk::companion {

// The exports of libwaplink.so (the gateway's GPRS dialler), with their C signatures.
struct WapLink {
  // Required.
  int (*WSPRasDial)(const char* connection, const char* apn, const char* login,
                    const char* password, const char* wapGateway);
  int (*WSPRasHangUp)(const char* connection);
  void* WSPConnect;     // bound, never called by the Console
  void* WSPDisconnect;  // bound, never called
  void* WSPRequest;     // bound, never called
  // Non-zero allocation handle when the gateway service let the modem go; 0 when it stays
  // in use. `extra` receives a value the Console ignores.
  std::intptr_t (*ModemAllocate)(const char* modemName, int wait, int* extra);
  void* ModemRequested;  // bound, never called
  void (*ModemRelease)(std::intptr_t handle);
  // Adds one entry per available data connection by calling add(context, name).
  int (*RasLoadListOrComboBox)(void* context, void (*add)(void* context, const char* name));
  void* RasGetUserAndPassword;  // bound, never called
  void* RasGetModemName;        // bound, never called
  // Optional.
  unsigned (*ModemGetCIDForAPN)(const char* modemName, const char* apn, int assign);
  int (*ModemDriverUpdateInitStrings)(const char* modemName, const char* apn);
  int (*WSPRasGetErrorString)(unsigned code, char* buffer, unsigned room);
  void* ModemReset;  // optional, never called
};

// The exports of libtlslink.so (TLS sessions over a connected socket). All required but the
// last.
struct TlsLink {
  int (*sslInitLib)(void);
  int (*sslTermLib)(void);
  // Client handshake over `socket`; a non-zero session handle, or 0 with the reason in
  // `error` (a buffer of `errorSize` bytes).
  std::intptr_t (*sslInitSession)(int socket, char* error, unsigned errorSize);
  std::intptr_t (*sslAcceptSession)(int socket, char* error, unsigned errorSize);
  void (*sslFreeSession)(std::intptr_t session);
  int (*sslSend)(std::intptr_t session, const void* data, int length);
  int (*sslRecv)(std::intptr_t session, void* data, int length);
  int (*sslDataPending)(std::intptr_t session);
  int (*sslServerCertExists)(void);
  int (*sslSignedCertExists)(void);
  int (*sslGenerateCertificate)(const char* commonName);
  // Optional (null when the library lacks it): sslInitSession that sends `hostName` as the
  // server name (SNI). Callers fall back to sslInitSession without it.
  std::intptr_t (*sslInitSessionForHost)(int socket, const char* hostName, char* error,
                                         unsigned errorSize);
};

// A client session over `socket` that names `host` to the server (SNI) when the library can,
// and falls back to sslInitSession when it lacks the optional export.
std::intptr_t StartTlsClientSession(const TlsLink& tls, int socket, const std::string& host,
                                    char* error, unsigned errorSize);

// The bound library, or null when it is absent. The first call does the work.
const WapLink* BindWapLink();
const TlsLink* BindTlsLink();

// Test seams. Load "<dir>/libwaplink.so" and "<dir>/libtlslink.so" instead of searching by
// name ("" goes back to the search by name); takes effect at the next binding attempt.
void SetLinkLibraryDirectoryForTests(const std::string& dir);
// Forgets both bindings (unloading what was bound) so that a test can bind another variant.
void ResetLinkBindingsForTests();

}  // namespace vyk::companion
