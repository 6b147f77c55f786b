// The server certificate of libtlslink.so: a key and a certificate in PEM form in the
// private data directory.
#pragma once

#include <openssl/ssl.h>
#include <string>

namespace vyk::tlslink {

inline constexpr const char* kCertificateFile = "tls-server.crt";
inline constexpr const char* kKeyFile = "tls-server.key";

std::string CertificatePath();
std::string KeyPath();

// Loads the certificate and key into a server context; false with the reason in `error`.
bool UseServerCertificate(SSL_CTX* ctx, std::string* error);

}  // namespace vyk::tlslink
