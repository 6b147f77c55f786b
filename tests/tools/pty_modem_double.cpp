/*
 * Plays a modem on the master side of a raw pseudo-terminal. A thread started by the constructor
 * reads what the program writes to the slave, records command lines and bodies under the mutex,
 * and writes replies back. The destructor joins that thread before closing the descriptors.
 */
#include "pty_modem_double.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace vyk::test {

PtyModemDouble::PtyModemDouble(int reference) : reference_(reference) {
  char name[256] = "";
  struct termios raw {};
  ::cfmakeraw(&raw);
  // On failure device_ stays empty and no thread runs; tests check this through device().
  if (::openpty(&master_, &slave_, name, &raw, nullptr) != 0) return;
  device_ = name;
  thread_ = std::thread([this] { Run(); });
}

PtyModemDouble::~PtyModemDouble() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
}

std::vector<std::string> PtyModemDouble::Commands() const {
  std::lock_guard lock(mutex_);
  return commands_;
}

std::vector<std::string> PtyModemDouble::Bodies() const {
  std::lock_guard lock(mutex_);
  return bodies_;
}

void PtyModemDouble::Run() {
  std::string line;
  bool body = false;
  auto answer = [this](const std::string& text) {
    if (::write(master_, text.data(), text.size()) < 0) return;
  };
  while (!stop_) {
    struct pollfd p {
      master_, POLLIN, 0
    };
    // The 50 ms timeout lets the loop see stop_ soon after the destructor sets it.
    if (::poll(&p, 1, 50) <= 0 || !(p.revents & POLLIN)) continue;
    char buffer[256];
    ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) continue;
    for (ssize_t i = 0; i < n; ++i) {
      char c = buffer[i];
      if (body) {
        // In body mode every byte, CR and LF included, is kept until Ctrl-Z (26).
        if (c == 26) {
          {
            std::lock_guard lock(mutex_);
            bodies_.push_back(line);
          }
          line.clear();
          body = false;
          answer("\r\n+CMGS: " + std::to_string(reference_) + "\r\n\r\nOK\r\n");
        } else {
          line += c;
        }
        continue;
      }
      // Lines end at CR. LF is ignored, and empty lines are neither recorded nor answered.
      if (c == '\n') continue;
      if (c != '\r') {
        line += c;
        continue;
      }
      std::string command = line;
      line.clear();
      if (command.empty()) continue;
      {
        std::lock_guard lock(mutex_);
        commands_.push_back(command);
      }
      if (command.rfind("AT+CMGS=", 0) == 0) {
        body = true;
        answer("\r\n> ");
      } else {
        answer("\r\nOK\r\n");
      }
    }
  }
}

}  // namespace vyk::test
