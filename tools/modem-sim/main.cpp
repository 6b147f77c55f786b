// modem-sim: a GSM modem on a pseudo-terminal, for tests and demonstrations. It prints the
// device path of the terminal on its first output line and answers AT commands there, by
// scenario, only while the client has set a line speed the scenario allows.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "modem_model.h"
#include "scenario.h"

namespace {

// Set only by the signal handler. The main loop and WriteAll check it, so SIGTERM or SIGINT ends
// the run after the current wait, and main can still remove the link and close the records.
volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

// Maps a termios speed constant to bits per second. Any constant not listed gives 0, which the
// model accepts only when the scenario has no speed list or lists 0.
unsigned Bps(speed_t s) {
  switch (s) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    case B460800: return 460800;
    case B921600: return 921600;
    default: return 0;
  }
}

// Writes until every byte is out. On a full nonblocking buffer (EAGAIN) or an interrupted write,
// it waits up to 100 ms for room and tries again, and it stops if a stop was signalled. Any other
// failure drops the rest of the data.
void WriteAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 100);
      if (g_stop) return;
    } else {
      return;  // no one on the line
    }
  }
}

// Monotonic milliseconds, used only to compare against the incoming-message schedule, so changes
// to the wall clock do not move deliveries.
std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// New complete lines of a file that others append to.
class WatchedFile {
 public:
  explicit WatchedFile(std::string path) : path_(std::move(path)) {}
  // Reopens the file on each call and reads from the saved offset to the end. Only text up to the
  // last newline is consumed, so a line still being appended is read again next time. A CR before
  // the LF is stripped, and blank lines are skipped but still consumed. With no path, or a file
  // that cannot be opened, nothing is returned and the offset stays.
  std::vector<std::string> NewLines() {
    std::vector<std::string> lines;
    if (path_.empty()) return lines;
    std::ifstream in(path_, std::ios::binary);
    if (!in) return lines;
    in.seekg(static_cast<std::streamoff>(offset_));
    std::string chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t at = 0;
    for (std::size_t nl; (nl = chunk.find('\n', at)) != std::string::npos; at = nl + 1) {
      std::string line = chunk.substr(at, nl - at);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) lines.push_back(line);
    }
    // Advances only past the last complete line; e.g. a chunk "a\nbc" gives at = 2, so "bc" is
    // reread on the next call.
    offset_ += at;
    return lines;
  }

 private:
  std::string path_;
  // Bytes of the file already turned into lines.
  std::size_t offset_ = 0;
};

void Sleep(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // --help anywhere in the arguments prints the usage before any option is parsed, even beside
  // options that would fail.
  for (const std::string& a : args)
    if (a == "--help") {
      modemsim::PrintUsage();
      return 0;
    }
  modemsim::Scenario scenario;
  std::string error;
  // Exit status 2 means bad options; 1 means a record file or the terminal could not be opened.
  if (!modemsim::ParseOptions(args, scenario, error)) {
    std::fprintf(stderr, "modem-sim: %s\n", error.c_str());
    return 2;
  }

  FILE* record = nullptr;
  if (!scenario.record.empty()) {
    // The dialogue record is truncated on each run, while the sent record below is opened for
    // appending and grows across runs.
    record = std::fopen(scenario.record.c_str(), "w");
    if (!record) {
      std::perror("modem-sim: record file");
      return 1;
    }
  }
  // Each record line is flushed at once, so a test can read the file while the simulator is still
  // running.
  auto log = [&](const std::string& line) {
    if (!record) return;
    std::fprintf(record, "%s\n", line.c_str());
    std::fflush(record);
  };
  FILE* sentRecord = nullptr;
  if (!scenario.sentRecord.empty()) {
    sentRecord = std::fopen(scenario.sentRecord.c_str(), "a");
    if (!sentRecord) {
      std::perror("modem-sim: sent record file");
      return 1;
    }
  }
  auto sent = [&](const std::string& line) {
    if (!sentRecord) return;
    std::fprintf(sentRecord, "%s\n", line.c_str());
    std::fflush(sentRecord);
  };

  // All three calls must succeed before the slave name from ptsname can be opened by a client.
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    std::perror("modem-sim: pseudo-terminal");
    return 1;
  }
  const char* slave = ::ptsname(master);
  if (!slave) {
    std::perror("modem-sim: ptsname");
    return 1;
  }
  const std::string device = slave;
  // Raw line at 9600 until the client sets its own.
  termios t{};
  // The speed is read back from the master before each Feed, so 9600 is only the starting value.
  // The master is then made nonblocking, so reads with no client and writes to a full buffer
  // return instead of blocking.
  if (::tcgetattr(master, &t) == 0) {
    ::cfmakeraw(&t);
    ::cfsetispeed(&t, B9600);
    ::cfsetospeed(&t, B9600);
    ::tcsetattr(master, TCSANOW, &t);
  }
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

  // Removes whatever is at the link path first, so symlink can succeed. A failed link is reported
  // but does not stop the run.
  if (!scenario.link.empty()) {
    ::unlink(scenario.link.c_str());
    if (::symlink(device.c_str(), scenario.link.c_str()) != 0) std::perror("modem-sim: link");
  }

  // SIGPIPE is ignored, so a write with no reader returns an error that WriteAll handles instead
  // of ending the process.
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  // The device path is the first line on stdout, flushed so that a parent reading the pipe gets it
  // before any client connects.
  std::printf("%s\n", device.c_str());
  std::fflush(stdout);
  log("DEVICE " + device);

  // The model keeps a reference to scenario and the two logging lambdas; all of them live until
  // main returns.
  modemsim::ModemModel model(scenario, log, sent);
  // The scenario's incoming messages are copied into a queue. Injected lines join at the back, and
  // delivery takes from the front.
  std::deque<std::pair<std::string, std::string>> incoming(scenario.incoming.begin(),
                                                           scenario.incoming.end());
  WatchedFile inject(scenario.inject);
  std::int64_t nextIncoming = -1;  // when the next incoming message is due; -1: not yet timed
  static const char* const kUnsolicited[] = {"\r\nRING\r\n", "\r\n+CMTI: \"SM\",1\r\n",
                                             "\r\n^RSSI: 17\r\n"};
  // Cycles through kUnsolicited: with --unsolicited, one URC follows each answer.
  std::size_t nextUnsolicited = 0;
  char buffer[1024];
  bool hungUp = false;
  // Each pass takes injected lines, perhaps delivers one incoming message, then waits for client
  // bytes and feeds them to the model.
  while (!g_stop && !hungUp) {
    // Incoming messages: stored and announced one at a time once a client is talking.
    for (const std::string& line : inject.NewLines()) {
      std::pair<std::string, std::string> message;
      std::string reason;
      if (modemsim::ParseIncoming(line, message, reason)) incoming.push_back(message);
      else log("INJECT REFUSED " + reason);
    }
    // Delivery waits until the model has answered a command. The first message comes
    // incomingDelayMs later, and each later one the same delay after the previous one. A message
    // is stored only while the model is Idle, so a +CMTI never splits a command line, a message
    // entry or data mode.
    if (!incoming.empty() && model.Spoken()) {
      if (nextIncoming < 0) nextIncoming = NowMs() + scenario.incomingDelayMs;
      if (NowMs() >= nextIncoming && model.Idle()) {
        const int index = model.Store(incoming.front().first, incoming.front().second);
        incoming.pop_front();
        // A full memory drops the message, but the schedule still advances.
        if (index < 0) {
          log("INCOMING DROPPED memory full");
        } else if (model.Announces()) {
          const std::string urc = "\r\n+CMTI: \"SM\"," + std::to_string(index) + "\r\n";
          WriteAll(master, urc);
          log("URC " + modemsim::Visible(urc));
        }
        nextIncoming = NowMs() + scenario.incomingDelayMs;
      }
    }
    pollfd p{master, POLLIN, 0};
    // Polls every 50 ms instead of 200 ms while messages are queued, so a due delivery is late by
    // at most about that much.
    int r = ::poll(&p, 1, incoming.empty() ? 200 : 50);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (r == 0) continue;
    ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) {
      // No one has the terminal open (EIO): wait for the next client.
      if (n < 0 && errno == EAGAIN) continue;
      // read returns 0 or an error other than EAGAIN while no client has the slave open; the short
      // sleep keeps the loop from spinning until one does.
      Sleep(2);
      continue;
    }
    unsigned speed = 0;
    termios now{};
    // The line speed is read at each read, so a client that changes speed mid-session is seen at
    // once. A failed tcgetattr leaves 0.
    if (::tcgetattr(master, &now) == 0) speed = Bps(::cfgetospeed(&now));
    for (const modemsim::Reply& reply :
         model.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), speed)) {
      // The echo goes out at once; only the answer waits for the scenario delay.
      if (!reply.echo.empty()) WriteAll(master, reply.echo);
      // A reply with only an echo skips the delay.
      if (reply.answer.empty() && !reply.hangup) continue;
      Sleep(scenario.delayMs);
      std::string answer = reply.answer;
      // With --garbage, the same run of noise bytes precedes every answer, including the half
      // answer before a hangup.
      if (scenario.garbage) answer = std::string("\x00\xff\x13\x00noise\x00", 11) + answer;
      if (reply.hangup) {
        // Sends the first half, rounded down; e.g. 6 bytes of "\r\nOK\r\n" give "\r\nO". The loop
        // then ends and the terminal is closed, ending the run.
        WriteAll(master, answer.substr(0, answer.size() / 2));
        log("TX " + modemsim::Visible(answer.substr(0, answer.size() / 2)));
        log("HANGUP");
        hungUp = true;
        break;
      }
      WriteAll(master, answer);
      log("TX " + modemsim::Visible(answer));
      if (scenario.unsolicited) {
        // The counter modulo 3 walks the three URCs in order and wraps.
        const char* urc = kUnsolicited[nextUnsolicited++ % 3];
        WriteAll(master, urc);
        log("URC " + modemsim::Visible(urc));
      }
    }
  }
  ::close(master);
  // The link is removed only at a normal end of the loop, including after a signal.
  if (!scenario.link.empty()) ::unlink(scenario.link.c_str());
  log("EXIT");
  if (record) std::fclose(record);
  if (sentRecord) std::fclose(sentRecord);
  return 0;
}
