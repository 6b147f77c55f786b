// Loopback TCP peers for the TLS tests.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace vyk::test {

// A listening socket on 127.0.0.1 with a port of the kernel's choice.
class Listener {
 public:
  explicit Listener(int backlog = 4);
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  int port() const { return port_; }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A connected client socket to 127.0.0.1:port, or -1.
int ConnectLoopback(int port);

// How a plain TCP peer treats the one connection it accepts.
enum class PlainPeer {
  kSilent,        // never accepts, never speaks (the kernel completes the connection)
  kClosesAtOnce,  // accepts and closes at once
  kAnswersText,   // reads what arrives, answers a line of HTTP and closes
};

// Runs a plain peer on a loopback listener in a thread of its own.
class PlainServer {
 public:
  explicit PlainServer(PlainPeer behaviour);
  ~PlainServer();
  PlainServer(const PlainServer&) = delete;
  PlainServer& operator=(const PlainServer&) = delete;
  int port() const { return listener_.port(); }

 private:
  Listener listener_;
  std::thread thread_;
};

// A listener whose accept queue is full: the kernel drops further connection requests, so
// a client's connect hears nothing back until it gives up.
class UnansweredListener {
 public:
  UnansweredListener();
  ~UnansweredListener();
  UnansweredListener(const UnansweredListener&) = delete;
  UnansweredListener& operator=(const UnansweredListener&) = delete;
  int port() const { return listener_.port(); }

 private:
  Listener listener_{0};
  std::vector<int> fillers_;
};

}  // namespace vyk::test
