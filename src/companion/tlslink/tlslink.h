// Exports of libtlslink.so: TLS sessions over a socket the caller has connected, built on
// OpenSSL. The signatures match the TlsLink binding in companion/link_bindings.h.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VYK_TLS_EXPORT __attribute__((visibility("default")))

// Non-zero when the library is ready for sessions. May be called any number of times.
VYK_TLS_EXPORT int sslInitLib(void);
// Refuses new sessions until the next sslInitLib; sessions already made keep working.
VYK_TLS_EXPORT int sslTermLib(void);

// Client handshake over the connected socket, bounded in time (10 s unless changed by
// sslSetHandshakeTimeout). A non-zero session handle, or 0 with a description of the
// failure in `error` (errorSize bytes, always terminated). The socket stays the caller's:
// its blocking mode is restored and it is never closed by the library. The server's
// certificate is not verified: the caller gives no host name to check it against, and the
// session serves to prove that the server speaks TLS.
VYK_TLS_EXPORT intptr_t sslInitSession(int socket, char* error, unsigned errorSize);
// Optional export: sslInitSession that names the server: `hostName` goes out in the Server
// Name Indication extension so that a server hosting several names picks the right one. A
// null or empty name, or an IP address literal (which the extension may not carry), sends no
// name, as sslInitSession does. The certificate is still not verified.
VYK_TLS_EXPORT intptr_t sslInitSessionForHost(int socket, const char* hostName, char* error,
                                              unsigned errorSize);
// Server handshake with the certificate and key that sslGenerateCertificate (or the
// administrator) placed in the private data directory.
VYK_TLS_EXPORT intptr_t sslAcceptSession(int socket, char* error, unsigned errorSize);
// Sends the closing alert when it can and releases the session; the socket stays open.
VYK_TLS_EXPORT void sslFreeSession(intptr_t session);

// Blocking send of all `length` bytes: `length`, or -1 on failure.
VYK_TLS_EXPORT int sslSend(intptr_t session, const void* data, int length);
// Up to `length` bytes as they arrive: the count, 0 when the peer closed the session, -1 on
// failure.
VYK_TLS_EXPORT int sslRecv(intptr_t session, void* data, int length);
// Non-zero when data waits to be received: decrypted bytes held by the session (their count)
// or bytes arrived on the socket (1).
VYK_TLS_EXPORT int sslDataPending(intptr_t session);

// Non-zero when the server certificate and its matching key are in place.
VYK_TLS_EXPORT int sslServerCertExists(void);
// Non-zero when the server certificate in place is signed by an authority (not self-signed).
VYK_TLS_EXPORT int sslSignedCertExists(void);
// Makes a new key and a self-signed certificate for `commonName` ("localhost" when empty; at
// most 64 characters) and puts them in place of the server certificate. Non-zero on success.
VYK_TLS_EXPORT int sslGenerateCertificate(const char* commonName);

// Test seam: the handshake time limit in milliseconds (0 restores the default of 10 s).
VYK_TLS_EXPORT void sslSetHandshakeTimeout(unsigned milliseconds);

#ifdef __cplusplus
}
#endif
