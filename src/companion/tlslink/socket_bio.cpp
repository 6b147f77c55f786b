/*
 * Builds an OpenSSL BIO whose callbacks call send and recv on a caller's descriptor, kept in a
 * heap SocketState attached as the BIO's data. NewSocketBio takes the shared method table from
 * Method, creates the BIO, then attaches the state and marks it initialised; Destroy frees the
 * state but leaves the descriptor open.
 */
#include "companion/tlslink/socket_bio.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace vyk::tlslink {

namespace {

struct SocketState {
  int fd;
  bool eof = false;
};

SocketState* State(BIO* bio) { return static_cast<SocketState*>(BIO_get_data(bio)); }

bool ShouldRetry(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

int Write(BIO* bio, const char* data, int length) {
  BIO_clear_retry_flags(bio);
  ssize_t n = ::send(State(bio)->fd, data, static_cast<size_t>(length), MSG_NOSIGNAL);
  if (n < 0) {
    // Only interrupted or would-block errors set the retry flag, so OpenSSL can tell a wait from a
    // hard failure.
    if (ShouldRetry(errno)) BIO_set_retry_write(bio);
    return -1;
  }
  return static_cast<int>(n);
}

int Read(BIO* bio, char* data, int length) {
  BIO_clear_retry_flags(bio);
  ssize_t n = ::recv(State(bio)->fd, data, static_cast<size_t>(length), 0);
  if (n < 0) {
    if (ShouldRetry(errno)) BIO_set_retry_read(bio);
    return -1;
  }
  // recv returning 0 means the peer shut down; BIO_CTRL_EOF reports it from then on.
  if (n == 0) State(bio)->eof = true;
  return static_cast<int>(n);
}

int Puts(BIO* bio, const char* text) { return Write(bio, text, static_cast<int>(strlen(text))); }

long Control(BIO* bio, int command, long, void*) {
  switch (command) {
    case BIO_CTRL_FLUSH: return 1;
    case BIO_CTRL_EOF: return State(bio)->eof ? 1 : 0;
    // Every other command, pending-byte queries included, answers 0.
    default: return 0;
  }
}

int Create(BIO* bio) {
  // BIO_new leaves the BIO uninitialised with no data; NewSocketBio sets both afterwards.
  BIO_set_init(bio, 0);
  BIO_set_data(bio, nullptr);
  return 1;
}

int Destroy(BIO* bio) {
  delete State(bio);
  BIO_set_data(bio, nullptr);
  return 1;
}

// One method table for the library, made on first use and freed when the library is
// unloaded.
std::once_flag g_methodOnce;
BIO_METHOD* g_method = nullptr;

BIO_METHOD* Method() {
  std::call_once(g_methodOnce, [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "vyk caller socket");
    // The lambda returns normally here, so call_once never retries: g_method stays null and every
    // NewSocketBio returns null.
    if (!m) return;
    BIO_meth_set_write(m, Write);
    BIO_meth_set_read(m, Read);
    BIO_meth_set_puts(m, Puts);
    BIO_meth_set_ctrl(m, Control);
    BIO_meth_set_create(m, Create);
    BIO_meth_set_destroy(m, Destroy);
    g_method = m;
  });
  return g_method;
}

__attribute__((destructor)) void FreeMethod() {
  BIO_meth_free(g_method);
  g_method = nullptr;
}

}  // namespace

BIO* NewSocketBio(int fd) {
  BIO_METHOD* method = Method();
  if (!method) return nullptr;
  BIO* bio = BIO_new(method);
  if (!bio) return nullptr;
  BIO_set_data(bio, new SocketState{fd});
  BIO_set_init(bio, 1);
  return bio;
}

}  // namespace vyk::tlslink
