#include "loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vyk::test {

// On any failure the constructor returns early and port_ stays 0; fd_ may still hold an open
// socket, and the destructor closes it.
Listener::Listener(int backlog) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // len is in-out for getsockname; sin_port is still 0 at this point, so bind takes a free port of
  // the kernel's choice.
  socklen_t len = sizeof addr;
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(fd_, backlog) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    return;
  }
  port_ = ntohs(addr.sin_port);
}

Listener::~Listener() {
  if (fd_ >= 0) ::close(fd_);
}

UnansweredListener::UnansweredListener() {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // listener_ is already built with backlog 0 from its member initialiser, so its port is known
  // here.
  addr.sin_port = htons(static_cast<uint16_t>(listener_.port()));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Four non-blocking connects are started without waiting for them; a socket that cannot be made
  // is skipped, so fillers_ may hold fewer than four.
  for (int i = 0; i < 4; ++i) {
    int f = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (f < 0) continue;
    (void)::connect(f, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    fillers_.push_back(f);
  }
  ::usleep(100000);  // the handshakes of the fillers settle into the queue
}

UnansweredListener::~UnansweredListener() {
  for (int f : fillers_) ::close(f);
}

// Uses a blocking connect; if either socket or connect fails, the socket is closed and -1 is
// returned.
int ConnectLoopback(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

PlainServer::PlainServer(PlainPeer behaviour) {
  // kSilent starts no thread, so nothing ever accepts, and the destructor finds thread_ not
  // joinable.
  if (behaviour == PlainPeer::kSilent) return;
  // The thread captures only the listening fd and behaviour; kClosesAtOnce takes neither branch
  // below and just closes the accepted socket.
  thread_ = std::thread([fd = listener_.fd(), behaviour] {
    int peer = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) return;
    if (behaviour == PlainPeer::kAnswersText) {
      char buf[4096];
      struct pollfd p {
        peer, POLLIN, 0
      };
      // Reads at most one chunk and waits up to 5 seconds for it; the answer goes out even if
      // nothing arrived.
      if (::poll(&p, 1, 5000) > 0) (void)::recv(peer, buf, sizeof buf, 0);
      static const char kAnswer[] = "HTTP/1.0 400 Bad Request\r\nContent-Length: 0\r\n\r\n";
      (void)::send(peer, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL);
      ::shutdown(peer, SHUT_WR);
      // Wait for the client to give up, so that unread bytes cause no reset.
      while (::poll(&p, 1, 5000) > 0 && ::recv(peer, buf, sizeof buf, 0) > 0) {
      }
    }
    ::close(peer);
  });
}

PlainServer::~PlainServer() {
  ::shutdown(listener_.fd(), SHUT_RDWR);  // wakes an accept that no client answered
  // The join can wait up to 5 seconds on each poll of the kAnswersText drain loop while the client
  // stays connected and silent.
  if (thread_.joinable()) thread_.join();
}

}  // namespace vyk::test
