// An OpenSSL BIO over a socket that the caller owns. Unlike OpenSSL's own socket BIO it
// sends with MSG_NOSIGNAL, so a peer that has gone away gives an error instead of a
// SIGPIPE that would end the caller's process, and it never closes the socket.
#pragma once

#include <openssl/bio.h>

namespace vyk::tlslink {

// A new BIO over `fd`, or null. Freed with the SSL object it is given to.
BIO* NewSocketBio(int fd);

}  // namespace vyk::tlslink
