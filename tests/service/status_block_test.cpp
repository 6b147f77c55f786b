// Status blocks over real POSIX shared memory, and the simulator's port flags with ports
// really held by another listener on the loopback.
#include "service/status_block.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/simulator_process.h"
#include "support/temp_dir.h"

namespace vyk::service {
namespace {

using namespace std::chrono_literals;

// Blocks of this test process only, so parallel tests never meet.
class StatusBlockTest : public ::testing::Test {
 protected:
  // Tests the status blocks: named POSIX shared-memory regions that the services create and the
  // Console opens to read port-problem flags and to write the gateway's stop request. SetUp gives
  // every block name a prefix with this process id through SetStatusBlockPrefix, and TearDown
  // unlinks both blocks under both names. Create makes a block with shm_open, ftruncate and mmap.
  // The layout the tests rely on: byte 0 is the stop request, bytes 2 and 4 are the main-port and
  // SMPP-port flags, and bytes 1 and 3 are not read as flags. Further tests use a forked child
  // without write rights, and the simulator programs run against a port held by a local listener.
  void SetUp() override {
    prefix_ = "vyktest" + std::to_string(::getpid()) + "-";
    SetStatusBlockPrefix(prefix_);
  }
  // Both names of both blocks are unlinked, whether created or not, and the prefix is cleared so
  // later suites get unprefixed names.
  void TearDown() override {
    for (Block b : {Block::Gateway, Block::Mmsc})
      for (bool global : {false, true}) ::shm_unlink(StatusBlockName(b, global).c_str());
    SetStatusBlockPrefix("");
  }
  // Creates a block the way a service does; returns its bytes.
  unsigned char* Create(Block which, bool global, std::size_t size = 64) {
    // O_CREAT with 0600 creates the block or opens one already there; ftruncate then sets its
    // length, which one test keeps at 2 bytes.
    int fd = ::shm_open(StatusBlockName(which, global).c_str(), O_CREAT | O_RDWR, 0600);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return void and cannot be used in a
    // function that returns a pointer.
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    void* v = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    // The descriptor is already closed here; the shared mapping stays valid until munmap.
    EXPECT_NE(v, MAP_FAILED);
    return static_cast<unsigned char*>(v);
  }
  std::string prefix_;
};

TEST_F(StatusBlockTest, NamesArePlainThenGlobal) {
  // The prefix is cleared to see the bare names; the global form inserts Global and a backslash
  // after the leading slash.
  SetStatusBlockPrefix("");
  EXPECT_EQ(StatusBlockName(Block::Gateway, false), "/VYK_SMSGW_ShMem");
  EXPECT_EQ(StatusBlockName(Block::Gateway, true), "/Global\\VYK_SMSGW_ShMem");
  EXPECT_EQ(StatusBlockName(Block::Mmsc, false), "/VYK_MMSC_ShMem");
  EXPECT_EQ(StatusBlockName(Block::Mmsc, true), "/Global\\VYK_MMSC_ShMem");
}

TEST_F(StatusBlockTest, AbsentBlockGivesNothingAndStopWritesNothing) {
  StatusBlock b;
  EXPECT_FALSE(OpenStatusBlock(Block::Gateway, b));
  EXPECT_EQ(b.fd, -1);
  EXPECT_EQ(PortProblem(Block::Gateway), PortProblemKind::None);
  RequestGatewayStop();
  // The stop request must not create the block.
  EXPECT_LT(::shm_open(StatusBlockName(Block::Gateway, false).c_str(), O_RDONLY, 0), 0);
  EXPECT_LT(::shm_open(StatusBlockName(Block::Gateway, true).c_str(), O_RDONLY, 0), 0);
}

TEST_F(StatusBlockTest, PortFlagsAndTheirTexts) {
  unsigned char* g = Create(Block::Gateway, false);
  unsigned char* m = Create(Block::Mmsc, true);  // only under the global name
  // The MMSC block exists only under its global name, yet PortProblem finds it, so the lookup
  // tries both names.
  EXPECT_EQ(PortProblem(Block::Gateway), PortProblemKind::None);
  g[4] = 1;
  EXPECT_EQ(PortProblem(Block::Gateway), PortProblemKind::SmppPort);
  g[2] = 1;  // both set: the main port wins
  EXPECT_EQ(PortProblem(Block::Gateway), PortProblemKind::MainPort);
  g[1] = g[3] = 0xFF;
  g[2] = g[4] = 0;  // the services' own bytes do not count
  EXPECT_EQ(PortProblem(Block::Gateway), PortProblemKind::None);
  m[2] = 1;
  EXPECT_EQ(PortProblem(Block::Mmsc), PortProblemKind::MainPort);
  m[2] = 0;
  // Any nonzero flag value counts: 7 reads like 1.
  m[4] = 7;
  EXPECT_EQ(PortProblem(Block::Mmsc), PortProblemKind::SmppPort);

  EXPECT_STREQ(PortProblemText(Block::Gateway, PortProblemKind::MainPort),
               "ERROR:  Web Port already in use");
  EXPECT_STREQ(PortProblemText(Block::Gateway, PortProblemKind::SmppPort),
               "ERROR:  SMPP Server Port already in use");
  EXPECT_STREQ(PortProblemText(Block::Mmsc, PortProblemKind::MainPort),
               "ERROR:  MM7 Port already in use");
  EXPECT_STREQ(PortProblemText(Block::Mmsc, PortProblemKind::SmppPort),
               "ERROR:  SMPP Port already in use");
  // None has no message, only an empty string.
  EXPECT_STREQ(PortProblemText(Block::Mmsc, PortProblemKind::None), "");
  ::munmap(g, 64);
  ::munmap(m, 64);
}

TEST_F(StatusBlockTest, StopRequestSetsByteZeroOfTheGatewayOnly) {
  // The gateway block exists only under its global name and the MMSC block only under its plain
  // name: the stop byte still reaches the gateway and leaves the MMSC block untouched.
  unsigned char* g = Create(Block::Gateway, true);
  unsigned char* m = Create(Block::Mmsc, false);
  RequestGatewayStop();
  EXPECT_EQ(g[0], 1);
  EXPECT_EQ(m[0], 0);
  ::munmap(g, 64);
  ::munmap(m, 64);
}

TEST_F(StatusBlockTest, BlockTooSmallForTheFlagsReadsClear) {
  // A 2-byte block ends before the flags at 2 and 4, so they read as clear, while byte 0 lies
  // inside it and the stop request still sets it.
  unsigned char* g = Create(Block::Gateway, false, 2);
  g[0] = 0;
  EXPECT_EQ(PortProblem(Block::Gateway), PortProblemKind::None);
  RequestGatewayStop();
  EXPECT_EQ(g[0], 1);
  ::munmap(g, 2);
}

// Runs `body` in a child process as a user who may read the blocks but not write them:
// as root the child becomes "nobody" (the blocks are 0644 and root's); otherwise the blocks
// are 0444. Returns the child's exit code, -1 when it did not end normally.
int RunAsReader(int (*body)()) {
  pid_t pid = ::fork();
  if (pid == 0) {
    // setgid comes before setuid, since after giving up root the process could no longer change
    // its group; exit 100 marks a failed drop, apart from the bodies' own codes.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(100);
    ::_exit(body());
  }
  int status = 0;
  // A failed fork, a waitpid that does not return this child and death by a signal all give -1.
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(StatusBlockTest, ReaderWhoMayNotWriteStillSeesPortProblems) {
  // root passes permission checks, so as root the block keeps owner write (0644) and the child, as
  // another user, may only read; otherwise 0444 removes write for this user too.
  const mode_t mode = ::geteuid() == 0 ? 0644 : 0444;
  struct Case {
    bool global;
    std::size_t flag;
    PortProblemKind expected;
  } cases[] = {
      {false, 2, PortProblemKind::MainPort},
      {false, 4, PortProblemKind::SmppPort},
      {true, 2, PortProblemKind::MainPort},  // only under the global name
      {false, 1, PortProblemKind::None},     // a byte of the services' own
  };
  for (const Case& c : cases) {
    unsigned char* g = Create(Block::Gateway, c.global);
    // The block's file under /dev/shm is named after the block's own name, leading slash included,
    // so chmod on that path changes the block's mode.
    ASSERT_EQ(::chmod(("/dev/shm" + StatusBlockName(Block::Gateway, c.global)).c_str(), mode), 0);
    g[c.flag] = 1;
    // The reader can indeed not open the block for writing.
    EXPECT_EQ(RunAsReader([] {
                StatusBlock b;
                int fd = ::shm_open(StatusBlockName(Block::Gateway, false).c_str(), O_RDWR, 0);
                if (fd < 0)
                  fd = ::shm_open(StatusBlockName(Block::Gateway, true).c_str(), O_RDWR, 0);
                if (fd >= 0) return 1;
                if (!OpenStatusBlock(Block::Gateway, b, true)) return 2;
                int r = b.writable ? 3 : 0;
                CloseStatusBlock(b);
                return r;
              }),
              0);
    // The child's exit code carries the PortProblemKind value back to the parent.
    EXPECT_EQ(RunAsReader([] { return static_cast<int>(PortProblem(Block::Gateway)); }),
              static_cast<int>(c.expected))
        << "flag byte " << c.flag << (c.global ? " of the global block" : "");
    // The stop request of such a user writes nothing and does not fail.
    EXPECT_EQ(RunAsReader([] {
                RequestGatewayStop();
                return 0;
              }),
              0);
    EXPECT_EQ(g[0], 0);
    ::munmap(g, 64);
    ::shm_unlink(StatusBlockName(Block::Gateway, c.global).c_str());
  }
}

TEST_F(StatusBlockTest, WriterGetsAWritableViewAndNoFallbackWithoutAsking) {
  unsigned char* g = Create(Block::Gateway, false);
  StatusBlock b;
  // The block was created read-write for this user, so the default open gets a writable view.
  ASSERT_TRUE(OpenStatusBlock(Block::Gateway, b));
  EXPECT_TRUE(b.writable);
  CloseStatusBlock(b);
  ::munmap(g, 64);
  if (::geteuid() == 0) return;  // root may write a 0444 block
  ASSERT_EQ(::chmod(("/dev/shm" + StatusBlockName(Block::Gateway, false)).c_str(), 0444), 0);
  EXPECT_FALSE(OpenStatusBlock(Block::Gateway, b)) << "read-write only, unless asked";
  EXPECT_EQ(b.fd, -1);
}

// A listener on 127.0.0.1 at a port the system picks; -1 on failure.
int Listener(unsigned& port) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  // Port 0 in the zeroed address makes bind choose a free port; getsockname reads the chosen one
  // back into a, and ntohs turns it into host order.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 1) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::close(s);
    return -1;
  }
  port = ntohs(a.sin_port);
  return s;
}

// A port that was free a moment ago.
unsigned FreePort() {
  unsigned port = 0;
  int s = Listener(port);
  ::close(s);
  return port;
}

// One simulator run: the program, its INI file and section, whether the held port goes into
// WebPort or SMPPPort, the block to read and the flag expected.
struct PortCase {
  const char* program;
  const char* ini;
  const char* section;
  bool takeMain;
  bool takeSmpp;
  Block block;
  PortProblemKind expected;
};

// Lets gtest print a case as program and section instead of its raw bytes.
void PrintTo(const PortCase& c, std::ostream* os) { *os << c.program << " " << c.section; }

class SimulatorPorts : public StatusBlockTest, public ::testing::WithParamInterface<PortCase> {};

TEST_P(SimulatorPorts, TakenPortsAreFlaggedAndStopByteEndsTheService) {
  const PortCase& c = GetParam();
  test::TempDir data;
  unsigned takenPort = 0;
  int holder = Listener(takenPort);
  ASSERT_GE(holder, 0);
  // Only the chosen setting gets the held port; the other gets a port free a moment ago, so at
  // most one flag is expected to rise.
  unsigned main = c.takeMain ? takenPort : FreePort();
  unsigned smpp = c.takeSmpp ? takenPort : FreePort();
  test::WriteFile(data / c.ini, std::string("[") + c.section +
                                    "]\nWebPort=" + std::to_string(main) +
                                    "\nSMPPPort=" + std::to_string(smpp) + "\n");
  // --shm-prefix gives the simulator this process's prefix so its block carries the names this
  // test opens; the flags are read only after the ready file appears.
  test::SimulatorProcess sim(c.program, {"--shm-prefix", prefix_, "--ready-file", data / "ready"},
                             data.path());
  ASSERT_TRUE(test::WaitForFile(data / "ready", 10s));
  EXPECT_EQ(PortProblem(c.block), c.expected);
  // Only the gateway takes the stop byte; it must exit with 0 and its block must be gone
  // afterwards.
  if (c.block == Block::Gateway) {
    RequestGatewayStop();
    EXPECT_EQ(sim.WaitExit(10s), 0);
    StatusBlock b;
    EXPECT_FALSE(OpenStatusBlock(Block::Gateway, b)) << "the block goes with the service";
  }
  ::close(holder);
}

INSTANTIATE_TEST_SUITE_P(Ports, SimulatorPorts,
                         ::testing::Values(PortCase{"gatesvc", "SMSGW.INI", "SMSGW", true, false,
                                                    Block::Gateway, PortProblemKind::MainPort},
                                           PortCase{"gatesvc", "SMSGW.INI", "SMSGW", false, true,
                                                    Block::Gateway, PortProblemKind::SmppPort},
                                           PortCase{"gatesvc", "SMSGW.INI", "SMSGW", false, false,
                                                    Block::Gateway, PortProblemKind::None},
                                           PortCase{"mediasvc", "MMSC.INI", "MMSC", true, false,
                                                    Block::Mmsc, PortProblemKind::MainPort}),
                         [](const ::testing::TestParamInfo<PortCase>& p) {
                           // Names such as gatesvc_MainTaken or gatesvc_AllFree come from the two
                           // take flags.
                           return std::string(p.param.program) +
                                  (p.param.takeMain ? "_MainTaken" : "") +
                                  (p.param.takeSmpp ? "_SmppTaken" : "") +
                                  (!p.param.takeMain && !p.param.takeSmpp ? "_AllFree" : "");
                         });

TEST_F(StatusBlockTest, SimulatorEndsOnSigterm) {
  test::TempDir data;
  test::WriteFile(data / "MMSC.INI", "[MMSC]\n");
  test::SimulatorProcess sim("mediasvc", {"--shm-prefix", prefix_, "--ready-file", data / "ready"},
                             data.path());
  ASSERT_TRUE(test::WaitForFile(data / "ready", 10s));
  RequestGatewayStop();  // the MMSC block takes no stop request
  // -1 from WaitExit after 300 ms means the simulator still runs; SIGTERM then ends it with code 0
  // and removes its block.
  EXPECT_EQ(sim.WaitExit(300ms), -1);
  sim.Terminate();
  EXPECT_EQ(sim.WaitExit(10s), 0);
  StatusBlock b;
  EXPECT_FALSE(OpenStatusBlock(Block::Mmsc, b));
}

}  // namespace
}  // namespace vyk::service
