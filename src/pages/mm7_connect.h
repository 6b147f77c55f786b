// The MM7 receiver dialog's connection test: the server address taken apart into host and
// port, a TCP connection with a time-out per address, and for "https://" a TLS handshake
// through libtlslink.so.
#pragma once

#include <string>
#include <string_view>

namespace vyk::pages {

inline constexpr const char* kDefineServerUrl = "Please define a URL for connecting to the server";
inline constexpr const char* kGeneralSocketError = "General socket error";
inline constexpr const char* kUnableToConnect = "Unable to connect to server %s:%u";
inline constexpr const char* kUnableToNegotiate =
    "Unable to negotiate SSL/TLS connection with server %s:%u\r\n\r\n";

// A connection attempt to one address gives up after this long.
inline constexpr int kConnectTimeoutMs = 10000;
// Test seam: another time-out in milliseconds (0 restores kConnectTimeoutMs).
void SetConnectTimeoutForTests(int milliseconds);

struct ServerAddress {
  std::string host;
  unsigned port = 80;
  bool tls = false;
};
// A port number beyond 65535, which names no server.
inline constexpr unsigned kNoPort = 65536;
// "http://" is dropped; "https://" is dropped and means TLS (port 443, otherwise 80); the
// text is cut at the first "/"; "host:port" gives the port (no digits: 0; a number beyond
// 65535: kNoPort).
ServerAddress ParseServerAddress(std::string_view address);

// Connects `socket` to host:port. The host (at most 249 characters) loses a "#digits"
// suffix; a numeric address is tried once, a name's addresses each once from a start that
// rotates with the time. Later attempts use fresh sockets, so `socket` may change; it is
// left connected. 0 when connected, 1 otherwise (also when the name does not resolve, and
// for an empty host or 0.0.0.0, which would reach this machine instead of a server).
int ConnectTest(int& socket, std::string host, unsigned port);

// The test that OK runs before saving: "" when it passed, otherwise the message to show.
// Without the TLS link library (or when it is not ready) the TCP test alone counts.
std::string TestMm7Server(const std::string& address);

}  // namespace vyk::pages
