// gatesvc / mediasvc SIMULATOR: a stand-in for the gateway and MMSC services, for tests and
// demonstrations. It does none of the messaging. It only plays the parts the Console looks
// at: it creates its status block, tries to listen on its configured ports (loopback) and
// flags the ones that are taken, stops on SIGTERM or on the stop-request byte, and on
// request writes journal entries, modem error files and daily counter files.
//
//   gatesvc|mediasvc [--shm-prefix P] [--ignore-stop] [--ready-file PATH]
//                    [--journal PRIORITY:TEXT]... [--journal-id NAME]
//                    [--modem-error NAME=TEXT]... [--counter NAME:YYYY-MM-DD=VALUE]...
//                    [--once]
//
// --once does the writes and exits without playing the service.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <systemd/sd-journal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "companion/directories.h"
#include "config/fileops.h"
#include "config/keys.h"
#include "config/paths.h"
#include "config/profile.h"
#include "monitor/counters.h"
#include "monitor/modem_errors.h"
#include "monitor/status_block.h"

namespace {

#ifdef SIM_MMSC
constexpr vyk::monitor::Block kBlock = vyk::monitor::Block::Mmsc;
constexpr const char* kName = "mediasvc";
#else
constexpr vyk::monitor::Block kBlock = vyk::monitor::Block::Gateway;
constexpr const char* kName = "gatesvc";
#endif
constexpr std::size_t kBlockSize = 64;

volatile std::sig_atomic_t g_stop = 0;
void OnTerm(int) { g_stop = 1; }

struct Options {
  bool ignoreStop = false;
  bool once = false;
  std::string readyFile;
  std::string journalId = "VykSMS";
  std::vector<std::pair<int, std::string>> journal;
  std::vector<std::pair<std::string, std::string>> modemErrors;
  struct Counter {
    std::string name;
    vyk::monitor::CivilDate date;
    unsigned value;
  };
  std::vector<Counter> counters;
};

[[noreturn]] void Usage(const char* why) {
  std::fprintf(stderr, "%s (simulator): %s\n", kName, why);
  std::exit(2);
}

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage(("missing value after " + a).c_str());
      return argv[++i];
    };
    if (a == "--shm-prefix") {
      vyk::monitor::SetStatusBlockPrefix(value());
    } else if (a == "--ignore-stop") {
      o.ignoreStop = true;
    } else if (a == "--once") {
      o.once = true;
    } else if (a == "--ready-file") {
      o.readyFile = value();
    } else if (a == "--journal-id") {
      o.journalId = value();
    } else if (a == "--journal") {
      std::string v = value();
      std::size_t colon = v.find(':');
      if (colon == std::string::npos) Usage("--journal wants PRIORITY:TEXT");
      o.journal.emplace_back(std::atoi(v.substr(0, colon).c_str()), v.substr(colon + 1));
    } else if (a == "--modem-error") {
      std::string v = value();
      std::size_t eq = v.find('=');
      if (eq == std::string::npos) Usage("--modem-error wants NAME=TEXT");
      o.modemErrors.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    } else if (a == "--counter") {
      std::string v = value();
      Options::Counter c{};
      std::size_t colon = v.rfind(':');
      std::size_t eq = v.rfind('=');
      if (colon == std::string::npos || eq == std::string::npos || eq < colon ||
          std::sscanf(v.c_str() + colon + 1, "%d-%d-%d", &c.date.year, &c.date.month,
                      &c.date.day) != 3)
        Usage("--counter wants NAME:YYYY-MM-DD=VALUE");
      c.name = v.substr(0, colon);
      c.value = static_cast<unsigned>(std::strtoul(v.c_str() + eq + 1, nullptr, 10));
      o.counters.push_back(c);
    } else {
      Usage(("unknown argument " + a).c_str());
    }
  }
  return o;
}

void WriteModemError(const std::string& name, const std::string& text) {
  std::string path = vyk::monitor::ModemErrorPath(name);
  int fd = vyk::config::OpenShared(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return;
  if (::write(fd, text.data(), text.size()) < 0) std::perror("error file");
  ::close(fd);
}

// Sets one day's entry of a counter file (read, change, write back), as the service counts.
void WriteCounter(const Options::Counter& c) {
  std::string stats = vyk::companion::PrivateDataDirectory() + "STATS";
  vyk::config::CreateSharedDirectory(stats);
  std::string path = vyk::monitor::CounterPath(c.name, c.date.year);
  unsigned char bytes[vyk::monitor::kCounterFileBytes] = {};
  int fd = vyk::config::OpenShared(path, O_RDWR | O_CREAT | O_CLOEXEC);
  if (fd < 0) return;
  if (::pread(fd, bytes, sizeof bytes, 0) < 0) std::perror("counter file");
  std::size_t k = static_cast<std::size_t>(vyk::monitor::DayIndex(c.date)) * 4;
  for (int b = 0; b < 4; ++b) bytes[k + b] = static_cast<unsigned char>(c.value >> (8 * b));
  if (::pwrite(fd, bytes, sizeof bytes, 0) < 0) std::perror("counter file");
  ::close(fd);
}

// Listens on 127.0.0.1:port; false when the port is taken.
bool Listen(unsigned port, std::vector<int>& sockets) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  int one = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(s, 4) != 0) {
    ::close(s);
    return false;
  }
  sockets.push_back(s);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o = Parse(argc, argv);
  for (auto& [prio, text] : o.journal)
    sd_journal_send("MESSAGE=%s", text.c_str(), "PRIORITY=%d", prio, "SYSLOG_IDENTIFIER=%s",
                    o.journalId.c_str(), nullptr);
  for (auto& [name, text] : o.modemErrors) WriteModemError(name, text);
  for (auto& c : o.counters) WriteCounter(c);
  if (o.once) return 0;

  std::signal(SIGTERM, o.ignoreStop ? SIG_IGN : OnTerm);
  std::signal(SIGINT, o.ignoreStop ? SIG_IGN : OnTerm);

  const std::string name = vyk::monitor::StatusBlockName(kBlock, false);
  int fd = ::shm_open(name.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0660);
  if (fd < 0 || ::fchmod(fd, 0660) != 0 || ::ftruncate(fd, kBlockSize) != 0) {
    std::perror("status block");
    return 1;
  }
  auto* block = static_cast<volatile unsigned char*>(
      ::mmap(nullptr, kBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  if (block == MAP_FAILED) {
    std::perror("status block");
    return 1;
  }
  for (std::size_t i = 0; i < kBlockSize; ++i) block[i] = 0;

  std::vector<int> sockets;
  using namespace vyk::config;
#ifdef SIM_MMSC
  unsigned mainPort = ReadProfileUInt(MmscIniPath(), keys::kSectionMmsc, keys::kWebPort, 0);
  unsigned smppPort = 0;
#else
  unsigned mainPort = ReadProfileUInt(GatewayIniPath(), keys::kSectionGateway, keys::kWebPort,
                                      keys::kDefaultWebPort);
  unsigned smppPort = ReadProfileUInt(GatewayIniPath(), keys::kSectionGateway, keys::kSmppPort, 0);
#endif
  if (mainPort != 0 && !Listen(mainPort, sockets)) block[vyk::monitor::kMainPortByte] = 1;
  if (smppPort != 0 && !Listen(smppPort, sockets)) block[vyk::monitor::kSmppPortByte] = 1;

  if (!o.readyFile.empty()) {
    int r = ::open(o.readyFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (r >= 0) ::close(r);
  }
  std::fprintf(stderr, "%s (simulator) running, status block %s\n", kName, name.c_str());
  while (!g_stop && (o.ignoreStop || block[vyk::monitor::kStopRequestByte] == 0))
    ::usleep(50 * 1000);

  for (int s : sockets) ::close(s);
  ::munmap(const_cast<unsigned char*>(block), kBlockSize);
  ::close(fd);
  ::shm_unlink(name.c_str());
  std::fprintf(stderr, "%s (simulator) stopped\n", kName);
  return 0;
}
