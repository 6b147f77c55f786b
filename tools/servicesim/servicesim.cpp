// gatesvc / mediasvc SIMULATOR: a stand-in for the gateway and MMSC services, for tests and
// demonstrations; never the real services. It plays the parts the Console looks at: it
// creates its status block, tries to listen on its configured ports (loopback) and flags the
// ones that are taken, stops on SIGTERM or on the stop-request byte, and on request writes
// journal entries, modem error files and daily counter files. With --deliver it also takes
// the requests out of its outbound queue once a second (gatesvc sends them through the
// configured modem with AT commands; mediasvc only logs them) and keeps the daily logs,
// counters and retry state up to date. See Usage() for the options.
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
#include "mms_delivery.h"
#include "modem/discovery.h"
#include "monitor/counters.h"
#include "monitor/modem_errors.h"
#include "service/status_block.h"
#include "shared_files.h"
#include "sms_delivery.h"

namespace {

#ifdef SIM_MMSC
// The SIM_MMSC build flag picks which service is played: the MMSC block and "mediasvc", or
// otherwise the gateway block and "gatesvc".
constexpr vyk::service::Block kBlock = vyk::service::Block::Mmsc;
constexpr const char* kName = "mediasvc";
#else
constexpr vyk::service::Block kBlock = vyk::service::Block::Gateway;
constexpr const char* kName = "gatesvc";
#endif
// The shared status block is created, sized, mapped and zeroed at this size. The flag and
// stop-request byte indexes used below must fall inside it.
constexpr std::size_t kBlockSize = 64;

// Written by the signal handler and read by the main loop; the volatile sig_atomic_t type makes
// the handler's write visible to the loop.
volatile std::sig_atomic_t g_stop = 0;
void OnTerm(int) { g_stop = 1; }

// Parse collects these settings, and main applies them in a fixed order: journal entries, modem
// errors, counters and dropped MMS first, then the run itself.
struct Options {
  bool ignoreStop = false;
  bool once = false;
  std::string readyFile;
  std::string journalId = "VykSMS";
  std::vector<std::pair<int, std::string>> journal;
  std::vector<std::pair<std::string, std::string>> modemErrors;
  // One daily counter entry given on the command line.
  struct Counter {
    std::string name;
    vyk::monitor::CivilDate date;
    unsigned value;
  };
  std::vector<Counter> counters;
  bool deliver = false;
  servicesim::SmsDeliveryOptions sms;
  servicesim::MmsDeliveryOptions mms;
  std::vector<std::pair<std::string, std::string>> dropMms;  // sender, text
};

// Prints the options common to both builds, then the ones of this build, and exits with status 0.
void Help() {
  std::printf(
      "Usage: %s [OPTION]...\n"
      "SIMULATOR of the %s service for tests and demonstrations; it is not the service.\n"
      "It creates the service's status block, listens on its configured ports (loopback),\n"
      "and stops on SIGTERM or on the status block's stop request.\n"
      "\n"
      "  --shm-prefix P            prefix of the status block name\n"
      "  --ignore-stop             ignore SIGTERM and the stop request\n"
      "  --ready-file PATH         create PATH once running\n"
      "  --journal PRIORITY:TEXT   write a journal entry (repeatable); --journal-id NAME\n"
      "  --modem-error NAME=TEXT   write a modem error file (repeatable)\n"
      "  --counter NAME:YYYY-MM-DD=VALUE   set a daily counter entry (repeatable)\n"
      "  --once                    do the writes (and one --deliver pass) and exit\n"
      "  --deliver                 empty the outbound queue once a second (off by default)\n"
      "  --max-attempts N          attempts before a failing message is given up (3)\n"
      "  --modem-dir DIR           look modem names up in DIR instead of /dev/serial/by-id/\n",
      kName, kName);
#ifdef SIM_MMSC
  std::printf(
      "  --fail TEXT               with --deliver: every delivery fails with TEXT\n"
      "  --drop-mms SENDER:TEXT    put a received MMS into the received MMS store (repeatable)\n");
#else
  std::printf(
      "  --pdu                     with --deliver: send in PDU mode (text mode otherwise)\n"
      "  --receive                 with --deliver: store the messages the modem announces\n"
      "                            (+CMTI) in the received SMS store\n");
#endif
  std::exit(0);
}

// Every argument error ends the program here with status 2.
[[noreturn]] void Usage(const char* why) {
  std::fprintf(stderr, "%s (simulator): %s\n", kName, why);
  std::exit(2);
}

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument as this option's value and advances i so the loop skips it. On the
    // last argument it exits through Usage.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage(("missing value after " + a).c_str());
      return argv[++i];
    };
    if (a == "--help") {
      Help();
    } else if (a == "--deliver") {
      o.deliver = true;
    } else if (a == "--modem-dir") {
      // The modem directory, like the status block prefix, is set during parsing rather than kept
      // in Options, so it is in force before main does anything.
      vyk::modem::SetModemDirectory(value());
    } else if (a == "--max-attempts") {
      // atoi gives 0 for text that is not a number, and the check below rejects it. The SMS and
      // MMS limits always get the same value.
      int n = std::atoi(value().c_str());
      if (n < 1) Usage("--max-attempts wants a number of at least 1");
      o.sms.maxAttempts = o.mms.maxAttempts = n;
#ifdef SIM_MMSC
    } else if (a == "--fail") {
      o.mms.failWith = value();
    } else if (a == "--drop-mms") {
      std::string v = value();
      std::size_t colon = v.find(':');
      if (colon == std::string::npos) Usage("--drop-mms wants SENDER:TEXT");
      o.dropMms.emplace_back(v.substr(0, colon), v.substr(colon + 1));
#else
    } else if (a == "--pdu") {
      o.sms.pduMode = true;
    } else if (a == "--receive") {
      o.sms.receive = true;
#endif
    } else if (a == "--shm-prefix") {
      vyk::service::SetStatusBlockPrefix(value());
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
      // Only the first colon splits the value, so the text may contain colons. A priority that is
      // not a number becomes 0.
      o.journal.emplace_back(std::atoi(v.substr(0, colon).c_str()), v.substr(colon + 1));
    } else if (a == "--modem-error") {
      std::string v = value();
      std::size_t eq = v.find('=');
      if (eq == std::string::npos) Usage("--modem-error wants NAME=TEXT");
      o.modemErrors.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    } else if (a == "--counter") {
      std::string v = value();
      Options::Counter c{};
      // Both searches run from the end, so the name is everything before the last colon and the
      // value everything after the last '='. The '=' must come after that colon, and the date must
      // scan as three numbers.
      std::size_t colon = v.rfind(':');
      std::size_t eq = v.rfind('=');
      if (colon == std::string::npos || eq == std::string::npos || eq < colon ||
          std::sscanf(v.c_str() + colon + 1, "%d-%d-%d", &c.date.year, &c.date.month,
                      &c.date.day) != 3)
        Usage("--counter wants NAME:YYYY-MM-DD=VALUE");
      c.name = v.substr(0, colon);
      // A value that is not a number becomes 0.
      c.value = static_cast<unsigned>(std::strtoul(v.c_str() + eq + 1, nullptr, 10));
      o.counters.push_back(c);
    } else {
      Usage(("unknown argument " + a).c_str());
    }
  }
  return o;
}

// A file that cannot be opened is skipped without a message; only a failed write is reported.
void WriteModemError(const std::string& name, const std::string& text) {
  std::string path = vyk::monitor::ModemErrorPath(name);
  int fd = vyk::config::OpenShared(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return;
  if (::write(fd, text.data(), text.size()) < 0) std::perror("error file");
  ::close(fd);
}

// Listens on 127.0.0.1:port; false when the port is taken.
bool Listen(unsigned port, std::vector<int>& sockets) {
  // SO_REUSEADDR lets a restart bind a port still in TIME_WAIT. The socket is bound to loopback
  // only and is never accepted on; it stays open so the port stays taken while the simulator runs.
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

// The build chooses the queue. The number delivered is not used.
void DeliveryPass(const Options& o) {
#ifdef SIM_MMSC
  servicesim::DeliverMmsQueue(o.mms);
#else
  servicesim::DeliverSmsQueue(o.sms);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  Options o = Parse(argc, argv);
  // These writes happen before the --once check, so they are done in both modes.
  for (auto& [prio, text] : o.journal)
    sd_journal_send("MESSAGE=%s", text.c_str(), "PRIORITY=%d", prio, "SYSLOG_IDENTIFIER=%s",
                    o.journalId.c_str(), nullptr);
  for (auto& [name, text] : o.modemErrors) WriteModemError(name, text);
  for (auto& c : o.counters)
    servicesim::SetCounter(c.name, c.date.year, c.date.month, c.date.day, c.value);
#ifdef SIM_MMSC
  for (auto& [sender, text] : o.dropMms) {
    std::string header = servicesim::DropReceivedMms(sender, text);
    if (header.empty())
      std::fprintf(stderr, "%s (simulator): the received MMS could not be stored\n", kName);
  }
#endif
  // With --once there is no status block, port or signal handler: at most one delivery pass, then
  // exit.
  if (o.once) {
    if (o.deliver) DeliveryPass(o);
    return 0;
  }

  // With --ignore-stop both signals are ignored; otherwise they only set g_stop, and the loop
  // notices it within one tick.
  std::signal(SIGTERM, o.ignoreStop ? SIG_IGN : OnTerm);
  std::signal(SIGINT, o.ignoreStop ? SIG_IGN : OnTerm);

  // The name comes from the block kind and any prefix given with --shm-prefix.
  const std::string name = vyk::service::StatusBlockName(kBlock, false);
  int fd = ::shm_open(name.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0660);
  // The mode given to shm_open is reduced by the umask and does not apply to a block that already
  // exists, so fchmod sets 0660 either way. ftruncate then gives the block its 64 bytes.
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
  // Zeroed byte by byte through the volatile pointer, so a block left by an earlier run starts
  // with no port flags and no stop request.
  for (std::size_t i = 0; i < kBlockSize; ++i) block[i] = 0;

  std::vector<int> sockets;
  using namespace vyk::config;
#ifdef SIM_MMSC
  // The MMSC listens only on its web port, and only when one is configured (default 0); it has no
  // SMPP port.
  unsigned mainPort = ReadProfileUInt(MmscIniPath(), keys::kSectionMmsc, keys::kWebPort, 0);
  unsigned smppPort = 0;
#else
  // The gateway's web port falls back to the default, while an SMPP port of 0 is not tried.
  unsigned mainPort = ReadProfileUInt(GatewayIniPath(), keys::kSectionGateway, keys::kWebPort,
                                      keys::kDefaultWebPort);
  unsigned smppPort = ReadProfileUInt(GatewayIniPath(), keys::kSectionGateway, keys::kSmppPort, 0);
#endif
  // A port that cannot be bound sets its flag byte to 1; ports left at 0 are never tried and never
  // flagged.
  if (mainPort != 0 && !Listen(mainPort, sockets)) block[vyk::service::kMainPortByte] = 1;
  if (smppPort != 0 && !Listen(smppPort, sockets)) block[vyk::service::kSmppPortByte] = 1;

  // Created only after the status block and ports are in place, so whoever waits for this file
  // finds them ready.
  if (!o.readyFile.empty()) {
    int r = ::open(o.readyFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (r >= 0) ::close(r);
  }
  std::fprintf(stderr, "%s (simulator) running, status block %s\n", kName, name.c_str());
  // Each 50 ms tick checks g_stop and, unless stops are ignored, the stop-request byte another
  // process can write into the shared block.
  for (unsigned tick = 0; !g_stop && (o.ignoreStop || block[vyk::service::kStopRequestByte] == 0);
       ++tick) {
    // 20 ticks of 50 ms make about a second between passes, and the first pass runs on tick 0,
    // right at start.
    if (o.deliver && tick % 20 == 0) DeliveryPass(o);  // once a second
    ::usleep(50 * 1000);
  }

  // Unlinking the name removes the block, so the next start creates it afresh.
  for (int s : sockets) ::close(s);
  ::munmap(const_cast<unsigned char*>(block), kBlockSize);
  ::close(fd);
  ::shm_unlink(name.c_str());
  std::fprintf(stderr, "%s (simulator) stopped\n", kName);
  return 0;
}
