// TLS sessions of libtlslink.so over sockets that the caller owns.
//
// Each session has its own SSL context, so the library holds no OpenSSL state between
// calls and can be unloaded at any time. The handshake runs with the socket switched to
// non-blocking mode and polls it against a deadline; afterwards the socket's mode is put
// back and sends and receives block as the caller's socket does.
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <set>
#include <string>

#include "companion/tlslink/certificate.h"
#include "companion/tlslink/socket_bio.h"
#include "companion/tlslink/tlslink.h"

namespace {

using Clock = std::chrono::steady_clock;
using vyk::tlslink::NewSocketBio;

constexpr unsigned kDefaultHandshakeTimeoutMs = 10000;

std::atomic<bool> g_ready{false};
std::atomic<unsigned> g_handshakeTimeoutMs{kDefaultHandshakeTimeoutMs};

struct Session {
  SSL* ssl;
  int fd;
};

// Live sessions, so that a stale or made-up handle is refused instead of followed.
std::mutex g_sessionsMutex;
std::set<Session*> g_sessions;

Session* Lookup(intptr_t handle) {
  std::lock_guard lock(g_sessionsMutex);
  auto it = g_sessions.find(reinterpret_cast<Session*>(handle));
  return it == g_sessions.end() ? nullptr : *it;
}

void Report(char* error, unsigned size, const std::string& text) {
  if (error && size) std::snprintf(error, size, "%s", text.c_str());
}

// Puts a file descriptor's status flags back when it goes out of scope.
class NonBlocking {
 public:
  explicit NonBlocking(int fd) : fd_(fd), flags_(::fcntl(fd, F_GETFL)) {
    if (flags_ >= 0) ::fcntl(fd_, F_SETFL, flags_ | O_NONBLOCK);
  }
  ~NonBlocking() {
    if (flags_ >= 0) ::fcntl(fd_, F_SETFL, flags_);
  }
  NonBlocking(const NonBlocking&) = delete;
  NonBlocking& operator=(const NonBlocking&) = delete;
  bool ok() const { return flags_ >= 0; }

 private:
  int fd_;
  int flags_;
};

std::string DescribeTimeout(const char* peer, unsigned ms) {
  std::string limit = ms % 1000 == 0 ? std::to_string(ms / 1000) + " seconds"
                                     : std::to_string(ms) + " milliseconds";
  return std::string("The ") + peer + " did not complete the TLS handshake within " + limit + ".";
}

// Describes why a handshake step failed, from OpenSSL's error code, its error queue and the
// socket's errno.
std::string DescribeFailure(const char* peer, int sslError, int savedErrno) {
  const std::string closed =
      std::string("The ") + peer + " closed the connection during the TLS handshake.";
  unsigned long code = ERR_peek_error();
  if (sslError == SSL_ERROR_ZERO_RETURN) return closed;
  if (sslError == SSL_ERROR_SYSCALL && code == 0) {
    if (savedErrno == 0) return closed;
    return std::string("Socket error during the TLS handshake: ") + std::strerror(savedErrno) + ".";
  }
  if (code != 0) {
    if (ERR_GET_LIB(code) == ERR_LIB_SSL &&
        ERR_GET_REASON(code) == SSL_R_UNEXPECTED_EOF_WHILE_READING)
      return closed;
    const char* reason = ERR_reason_error_string(code);
    if (reason) return std::string("The TLS handshake failed: ") + reason + ".";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return std::string("The TLS handshake failed: ") + text + ".";
  }
  return "The TLS handshake failed (OpenSSL error " + std::to_string(sslError) + ").";
}

// Runs the handshake on `ssl` over `fd` against the deadline; "" on success, else the reason.
std::string RunHandshake(SSL* ssl, int fd, const char* peer) {
  NonBlocking mode(fd);
  if (!mode.ok()) return std::string("The socket is not open: ") + std::strerror(errno) + ".";
  const unsigned limitMs = g_handshakeTimeoutMs.load();
  const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
  for (;;) {
    ERR_clear_error();
    errno = 0;
    int result = SSL_do_handshake(ssl);
    int savedErrno = errno;
    if (result == 1) return "";
    int sslError = SSL_get_error(ssl, result);
    if (sslError != SSL_ERROR_WANT_READ && sslError != SSL_ERROR_WANT_WRITE) {
      std::string reason = DescribeFailure(peer, sslError, savedErrno);
      ERR_clear_error();
      return reason;
    }
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return DescribeTimeout(peer, limitMs);
    struct pollfd p {
      fd, static_cast<short>(sslError == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0
    };
    if (::poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) {
      return std::string("Socket error during the TLS handshake: ") + std::strerror(errno) + ".";
    }
  }
}

// True when `host` is a name the Server Name Indication extension may carry: not empty and
// not an IPv4 or IPv6 address literal.
bool CarriesServerName(const char* host) {
  if (!host || !*host) return false;
  unsigned char addr[16];
  return ::inet_pton(AF_INET, host, addr) != 1 && ::inet_pton(AF_INET6, host, addr) != 1;
}

intptr_t StartSession(int fd, bool server, const char* host, char* error, unsigned errorSize) {
  const char* peer = server ? "client" : "server";
  if (!g_ready.load()) {
    Report(error, errorSize, "The TLS library is not initialised.");
    return 0;
  }
  if (fd < 0) {
    Report(error, errorSize, "There is no connected socket.");
    return 0;
  }
  SSL_CTX* ctx = SSL_CTX_new(server ? TLS_server_method() : TLS_client_method());
  if (!ctx) {
    Report(error, errorSize, "The TLS library could not make a session context.");
    return 0;
  }
  std::string reason;
  if (server && !vyk::tlslink::UseServerCertificate(ctx, &reason)) {
    SSL_CTX_free(ctx);
    Report(error, errorSize, reason);
    return 0;
  }
  SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
  SSL* ssl = SSL_new(ctx);
  SSL_CTX_free(ctx);  // the session keeps its own reference
  BIO* bio = ssl ? NewSocketBio(fd) : nullptr;
  if (!bio) {
    SSL_free(ssl);
    Report(error, errorSize, "The TLS library could not make a session.");
    return 0;
  }
  SSL_set_bio(ssl, bio, bio);
  if (!server && CarriesServerName(host) && !SSL_set_tlsext_host_name(ssl, host)) {
    SSL_free(ssl);
    ERR_clear_error();
    Report(error, errorSize, "The server name is not valid for the TLS handshake.");
    return 0;
  }
  if (server) {
    SSL_set_accept_state(ssl);
  } else {
    SSL_set_connect_state(ssl);
  }
  reason = RunHandshake(ssl, fd, peer);
  if (!reason.empty()) {
    SSL_free(ssl);
    Report(error, errorSize, reason);
    return 0;
  }
  auto* session = new Session{ssl, fd};
  std::lock_guard lock(g_sessionsMutex);
  g_sessions.insert(session);
  Report(error, errorSize, "");
  return reinterpret_cast<intptr_t>(session);
}

}  // namespace

extern "C" {

int sslInitLib(void) {
  if (!OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr))
    return 0;
  g_ready = true;
  return 1;
}

int sslTermLib(void) {
  g_ready = false;
  return 1;
}

intptr_t sslInitSession(int socket, char* error, unsigned errorSize) {
  return StartSession(socket, false, nullptr, error, errorSize);
}

intptr_t sslInitSessionForHost(int socket, const char* hostName, char* error, unsigned errorSize) {
  return StartSession(socket, false, hostName, error, errorSize);
}

intptr_t sslAcceptSession(int socket, char* error, unsigned errorSize) {
  return StartSession(socket, true, nullptr, error, errorSize);
}

void sslFreeSession(intptr_t handle) {
  Session* session = nullptr;
  {
    std::lock_guard lock(g_sessionsMutex);
    auto it = g_sessions.find(reinterpret_cast<Session*>(handle));
    if (it == g_sessions.end()) return;
    session = *it;
    g_sessions.erase(it);
  }
  {
    // The closing alert is sent only if the socket takes it at once.
    NonBlocking mode(session->fd);
    SSL_shutdown(session->ssl);
    ERR_clear_error();
  }
  SSL_free(session->ssl);
  delete session;
}

int sslSend(intptr_t handle, const void* data, int length) {
  Session* session = Lookup(handle);
  if (!session || !data || length < 0) return -1;
  if (length == 0) return 0;
  int written = SSL_write(session->ssl, data, length);
  ERR_clear_error();
  return written == length ? length : -1;
}

int sslRecv(intptr_t handle, void* data, int length) {
  Session* session = Lookup(handle);
  if (!session || !data || length < 0) return -1;
  if (length == 0) return 0;
  int n = SSL_read(session->ssl, data, length);
  if (n > 0) return n;
  int sslError = SSL_get_error(session->ssl, n);
  ERR_clear_error();
  return sslError == SSL_ERROR_ZERO_RETURN ? 0 : -1;
}

int sslDataPending(intptr_t handle) {
  Session* session = Lookup(handle);
  if (!session) return 0;
  int buffered = SSL_pending(session->ssl);
  if (buffered > 0) return buffered;
  if (SSL_has_pending(session->ssl)) return 1;
  struct pollfd p {
    session->fd, POLLIN, 0
  };
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) ? 1 : 0;
}

void sslSetHandshakeTimeout(unsigned milliseconds) {
  g_handshakeTimeoutMs = milliseconds ? milliseconds : kDefaultHandshakeTimeoutMs;
}

}  // extern "C"
