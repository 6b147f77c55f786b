#include "pages/mm7_connect.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "companion/link_bindings.h"
#include "config/text.h"

namespace vyk::pages {

namespace {

std::atomic<int> g_timeoutMs{0};

int Timeout() {
  int ms = g_timeoutMs.load();
  return ms > 0 ? ms : kConnectTimeoutMs;
}

int NewSocket() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }

// A blocking connect bounded in time: the socket is non-blocking only meanwhile.
bool ConnectWithin(int fd, const sockaddr_in& addr, int timeoutMs) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return false;
  bool connected = false;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
    connected = true;
  } else if (errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    int r;
    do {
      r = ::poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    int error = 0;
    socklen_t len = sizeof error;
    connected = r > 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
  }
  ::fcntl(fd, F_SETFL, flags);
  return connected;
}

// Milliseconds since the system started.
unsigned long long UptimeMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_BOOTTIME, &ts);
  return static_cast<unsigned long long>(ts.tv_sec) * 1000ull +
         static_cast<unsigned long long>(ts.tv_nsec) / 1000000ull;
}

// "%s:%u" texts, filled without a run-time format string.
std::string Format(std::string_view format, const std::string& host, unsigned port) {
  std::string text(format);
  std::size_t u = text.find("%u");
  if (u != std::string::npos) text.replace(u, 2, std::to_string(port));
  std::size_t s = text.find("%s");
  if (s != std::string::npos) text.replace(s, 2, host);
  return text;
}

}  // namespace

void SetConnectTimeoutForTests(int milliseconds) { g_timeoutMs = milliseconds; }

ServerAddress ParseServerAddress(std::string_view address) {
  ServerAddress a;
  if (config::StartsWithNoCase(address, "http://")) {
    address.remove_prefix(7);
  } else if (config::StartsWithNoCase(address, "https://")) {
    address.remove_prefix(8);
    a.tls = true;
  }
  a.port = a.tls ? 443 : 80;
  address = address.substr(0, address.find('/'));
  std::size_t colon = address.find(':');
  if (colon != std::string_view::npos) {
    // A number beyond any port stays beyond it, however many digits follow (it must not
    // wrap around into a port of its own).
    unsigned port = 0;
    for (std::size_t i = colon + 1; i < address.size() && address[i] >= '0' && address[i] <= '9';
         ++i)
      port = std::min(port * 10 + static_cast<unsigned>(address[i] - '0'), kNoPort);
    a.port = port;
    address = address.substr(0, colon);
  }
  a.host = std::string(address);
  return a;
}

int ConnectTest(int& socket, std::string host, unsigned port) {
  if (host.size() > 249) host.resize(249);
  std::size_t hash = host.find('#');
  if (hash != std::string::npos &&
      host.find_first_not_of("0123456789", hash + 1) == std::string::npos)
    host.resize(hash);
  // A port that does not fit in 16 bits names no server.
  if (port > 65535) return 1;
  // Neither does an empty host ("http://", "http://:8080/"): the dotted-address reading
  // would make it 0.0.0.0, which Linux connects to this machine.
  if (config::SkipWhite(host).empty()) return 1;

  std::vector<in_addr> addresses;
  std::string numeric = host;
  const bool isNumeric = config::NormalizeIpAddress(numeric);
  if (isNumeric) {
    in_addr a{};
    if (::inet_pton(AF_INET, numeric.c_str(), &a) != 1) return 1;
    if (a.s_addr == htonl(INADDR_ANY)) return 1;  // "0", "0.0.0.0": no server either
    addresses.push_back(a);
  } else {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
      return 1;
    for (addrinfo* i = found; i; i = i->ai_next)
      addresses.push_back(reinterpret_cast<sockaddr_in*>(i->ai_addr)->sin_addr);
    ::freeaddrinfo(found);
  }

  const std::size_t n = addresses.size();
  const std::size_t start = isNumeric || n == 0 ? 0 : static_cast<std::size_t>(UptimeMs() % n);
  for (std::size_t k = 0; k < n; ++k) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr = addresses[(start + k) % n];
    if (k > 0) {
      // A socket whose connect failed is not tried again.
      int fresh = NewSocket();
      if (fresh < 0) return 1;
      ::close(socket);
      socket = fresh;
    }
    if (ConnectWithin(socket, addr, Timeout())) return 0;
  }
  return 1;
}

std::string TestMm7Server(const std::string& address) {
  if (address.empty()) return kDefineServerUrl;
  ServerAddress a = ParseServerAddress(address);
  int fd = NewSocket();
  if (fd < 0) return kGeneralSocketError;
  if (ConnectTest(fd, a.host, a.port) != 0) {
    ::close(fd);
    return Format(kUnableToConnect, a.host, a.port);
  }
  std::string message;
  if (a.tls) {
    const companion::TlsLink* tls = companion::BindTlsLink();
    if (tls && tls->sslInitLib()) {
      // The server is told the name it is reached by (SNI), without the "#n" address choice;
      // a library without the optional export makes a session without it.
      std::string serverName = a.host.substr(0, a.host.find('#'));
      char error[1024] = {};
      std::intptr_t session =
          companion::StartTlsClientSession(*tls, fd, serverName, error, sizeof error);
      if (session == 0)
        message = Format(kUnableToNegotiate, a.host, a.port) +
                  std::string(error, strnlen(error, sizeof error));
      else tls->sslFreeSession(session);
    }
  }
  ::close(fd);
  return message;
}

}  // namespace vyk::pages
