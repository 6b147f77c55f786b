// The MM7 receiver route: the server address taken apart, the connection test against
// loopback peers (a plain listener, openssl s_server, a listener whose queue is full, a name
// that does not resolve), and the route file written against reference files.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "companion/link_bindings.h"
#include "loopback.h"
#include "pages/mm7_connect.h"
#include "pages/mm7_settings.h"
#include "support/process_data_dir.h"
#include "support/temp_dir.h"

namespace vyk::pages {
namespace {

// Evaluated during static initialisation only for its side effect: ProcessDataDir is called before
// any test runs, the comma operator discards its result and the constant just holds true.
const bool kDataDir = (test::ProcessDataDir(), true);
const std::string kData = VYK_PAGES_TEST_DATA;

using Clock = std::chrono::steady_clock;

// Each case pins one parsing rule: the scheme sets the default port (443 for https in any letter
// case, 80 otherwise or with no scheme), an empty port after the colon gives 0, only the colon
// before the path counts, a '#' stays in the host, leading zeros are read as decimal, and anything
// above 65535 gives kNoPort.
TEST(Mm7Address, SchemeHostPortAndPath) {
  struct Case {
    const char* address;
    const char* host;
    unsigned port;
    bool tls;
  } cases[] = {
      {"https://mm7.example.com/mm7/receive", "mm7.example.com", 443, true},
      {"HTTPS://mm7.example.com:8443/x", "mm7.example.com", 8443, true},
      {"http://10.1.2.3/", "10.1.2.3", 80, false},
      {"mm7.example.com", "mm7.example.com", 80, false},
      {"host:8080/a:b", "host", 8080, false},
      {"host:/x", "host", 0, false},
      {"host#12:99", "host#12", 99, false},
      {"host:00080", "host", 80, false},
      {"host:65535", "host", 65535, false},
      {"host:65536", "host", kNoPort, false},
      {"host:4294967376/", "host", kNoPort, false},  // 2^32 + 80: no wrapping around to 80
  };
  for (const Case& c : cases) {
    ServerAddress a = ParseServerAddress(c.address);
    EXPECT_EQ(a.host, c.host) << c.address;
    EXPECT_EQ(a.port, c.port) << c.address;
    EXPECT_EQ(a.tls, c.tls) << c.address;
  }
}

// Blocking IPv4 TCP socket, marked close-on-exec so it does not pass into the openssl child
// processes this program starts.
int Socket() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }

// The peer's address as the connected socket sees it.
std::string PeerAddress(int fd) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  // An unconnected socket yields an empty string, so a ConnectTest that returned 0 without leaving
  // the socket connected fails the comparison.
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return "";
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
  return std::string(text) + ":" + std::to_string(ntohs(addr.sin_port));
}

TEST(Mm7ConnectTest, NumericNamedAndSuffixedHostsConnect) {
  test::PlainServer server(test::PlainPeer::kSilent);
  const unsigned port = static_cast<unsigned>(server.port());
  const std::string expected = "127.0.0.1:" + std::to_string(port);
  for (const char* host :
       {"127.0.0.1", " 127.0.0.1 ", "127.0.0.1#", "127.0.0.1#0042", "localhost"}) {
    int fd = Socket();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ConnectTest(fd, host, port), 0) << host;
    EXPECT_EQ(PeerAddress(fd), expected) << host << ": left connected";
    ::close(fd);
  }
  int fd = Socket();
  // 1 is the failure result: with letters after the '#', the whole text is looked up as a name and
  // does not resolve.
  EXPECT_EQ(ConnectTest(fd, "127.0.0.1#x1", port), 1) << "not a #digits suffix: a name";
  ::close(fd);
}

TEST(Mm7ConnectTest, ShortNumericAddressesAreCompletedAndOutOfRangePartsAreNames) {
  // A listener on every local address, so that 127.1 (127.1.0.0 on the loopback) reaches it.
  int listener = Socket();
  // Zeroed, so the port is 0 and the system picks a free one, read back with getsockname once
  // bound.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  const unsigned port = ntohs(addr.sin_port);
  int fd = Socket();
  EXPECT_EQ(ConnectTest(fd, "127.1", port), 0);
  // The missing parts of a short numeric address are filled with zeros at the end: 127.1 becomes
  // 127.1.0.0.
  EXPECT_EQ(PeerAddress(fd), "127.1.0.0:" + std::to_string(port));
  ::close(fd);
  fd = Socket();
  // A part above 255 makes the text fail as an address, and it is then tried as a name, which does
  // not resolve.
  EXPECT_EQ(ConnectTest(fd, "127.0.0.256", port), 1) << "not an address, and no such name";
  ::close(fd);
  ::close(listener);
}

TEST(Mm7ConnectTest, ClosedPortAndUnresolvableNameFail) {
  int closedPort;
  {
    test::Listener gone;
    closedPort = gone.port();
  }
  int fd = Socket();
  // The same socket is used for all three failures; port 70000 fails as out of range before any
  // connection is made.
  EXPECT_EQ(ConnectTest(fd, "127.0.0.1", static_cast<unsigned>(closedPort)), 1);
  EXPECT_EQ(ConnectTest(fd, "no-such-host.invalid", 80), 1);
  EXPECT_EQ(ConnectTest(fd, "127.0.0.1", 70000), 1);
  ::close(fd);
  EXPECT_EQ(TestMm7Server("http://127.0.0.1:" + std::to_string(closedPort) + "/mm7"),
            "Unable to connect to server 127.0.0.1:" + std::to_string(closedPort));
  EXPECT_EQ(TestMm7Server("no-such-host.invalid"),
            "Unable to connect to server no-such-host.invalid:80");
  // An empty address gives the request for a URL instead of a connection failure.
  EXPECT_EQ(TestMm7Server(""), kDefineServerUrl);
}

// A port written with more digits than any port has must not wrap around onto a port that
// happens to listen.
TEST(Mm7ConnectTest, PortBeyondRangeNamesNoServerWhereItWouldWrapOntoOne) {
  test::Listener listening;
  // 2^32 plus the listening port: cut to 32 bits it would equal the listening port, yet the
  // message reports 65536 rather than that port or the digits written.
  const unsigned long long wrapped = (1ull << 32) + static_cast<unsigned>(listening.port());
  EXPECT_EQ(TestMm7Server("http://127.0.0.1:" + std::to_string(wrapped) + "/mm7"),
            "Unable to connect to server 127.0.0.1:65536");
}

// An address without a host (or with the unspecified address) would reach whatever listens
// on this machine: nothing passes, though a listener is there on the port.
TEST(Mm7ConnectTest, AddressWithoutAHostReachesNothing) {
  test::PlainServer server(test::PlainPeer::kSilent);
  const std::string port = std::to_string(server.port());
  ASSERT_EQ(TestMm7Server("http://127.0.0.1:" + port + "/"), "") << "the listener answers";
  const struct {
    std::string address;
    std::string message;
  } cases[] = {
      {"http://:" + port + "/", "Unable to connect to server :" + port},
      {"https://:" + port, "Unable to connect to server :" + port},
      {":" + port, "Unable to connect to server :" + port},
      {"http:// \t:" + port, "Unable to connect to server  \t:" + port},
      {"#12:" + port, "Unable to connect to server #12:" + port},
      {"http://0:" + port, "Unable to connect to server 0:" + port},
      {"http://0.0.0.0:" + port + "/mm7", "Unable to connect to server 0.0.0.0:" + port},
      {"http://", "Unable to connect to server :80"},
      {"https://", "Unable to connect to server :443"},
  };
  for (const auto& c : cases) EXPECT_EQ(TestMm7Server(c.address), c.message) << c.address;
}

TEST(Mm7ConnectTest, SilentServerHitsTheTimeOut) {
  test::UnansweredListener listener;
  const int port = listener.port();

  // The default is 10000 ms; it is lowered to 700 so the test ends quickly, and the bounds of 650
  // ms and 5 s show that the shorter timeout, not the default, ended the attempt, with 50 ms of
  // slack for the clock.
  EXPECT_EQ(kConnectTimeoutMs, 10000);
  SetConnectTimeoutForTests(700);
  auto start = Clock::now();
  std::string message = TestMm7Server("http://127.0.0.1:" + std::to_string(port));
  auto elapsed = Clock::now() - start;
  SetConnectTimeoutForTests(0);
  EXPECT_EQ(message, "Unable to connect to server 127.0.0.1:" + std::to_string(port));
  EXPECT_GE(elapsed, std::chrono::milliseconds(650));
  EXPECT_LT(elapsed, std::chrono::seconds(5));
}

class Mm7TlsTest : public ::testing::Test {
 protected:
  // The library directory and bindings are set the same way before and after each test, so the
  // directory that one test points elsewhere cannot reach the next.
  void SetUp() override {
    companion::ResetLinkBindingsForTests();
    companion::SetLinkLibraryDirectoryForTests("");
  }
  void TearDown() override {
    companion::SetLinkLibraryDirectoryForTests("");
    companion::ResetLinkBindingsForTests();
  }
};

TEST_F(Mm7TlsTest, HttpsHandshakesWithOpensslServer) {
  test::TempDir dir;
  test::ChildOptions merged;
  merged.mergeStderr = true;
  {
    // Makes a one-day self-signed P-256 certificate for localhost in the temporary directory;
    // stderr is merged so a failure prints openssl's own output.
    test::ChildProcess req({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                            "ec_paramgen_curve:P-256", "-nodes", "-subj", "/CN=localhost", "-days",
                            "1", "-keyout", dir / "k.pem", "-out", dir / "c.pem"},
                           merged);
    std::string out = req.ReadAll(60000);
    ASSERT_EQ(req.Wait(), 0) << out;
  }
  // Port 0 lets the server pick a free port, read back from its ACCEPT line after the last colon;
  // -naccept 1 ends it after one connection, and -www makes it answer.
  test::ChildProcess server({"openssl", "s_server", "-accept", "127.0.0.1:0", "-cert",
                             dir / "c.pem", "-key", dir / "k.pem", "-www", "-naccept", "1"});
  std::string accept = server.WaitForLine("ACCEPT", 30000);
  ASSERT_NE(accept, "") << "openssl s_server did not start";
  const std::string port = accept.substr(accept.rfind(':') + 1);
  // An empty string means the connection and TLS handshake both passed.
  EXPECT_EQ(TestMm7Server("https://127.0.0.1:" + port + "/mm7/in"), "");
}

TEST_F(Mm7TlsTest, HttpsToAPlainServerReportsTheFailedNegotiation) {
  // A plain-text peer cannot complete a handshake, so the message begins with the fixed head and a
  // blank line, followed by the library's own text.
  test::PlainServer server(test::PlainPeer::kAnswersText);
  const std::string port = std::to_string(server.port());
  std::string message = TestMm7Server("https://localhost:" + port);
  const std::string head =
      "Unable to negotiate SSL/TLS connection with server localhost:" + port + "\r\n\r\n";
  ASSERT_EQ(message.substr(0, head.size()), head);
  EXPECT_GT(message.size(), head.size()) << "the library's description follows";
}

TEST_F(Mm7TlsTest, WithoutTheTlsLibraryTheTcpTestAlonePasses) {
  test::TempDir empty;
  // An empty directory holds no TLS library, so binding fails and the https test falls back to the
  // TCP connection alone, which passes.
  companion::SetLinkLibraryDirectoryForTests(empty.path());
  ASSERT_EQ(companion::BindTlsLink(), nullptr);
  test::PlainServer server(test::PlainPeer::kAnswersText);
  EXPECT_EQ(TestMm7Server("https://127.0.0.1:" + std::to_string(server.port())), "");
}

class Mm7SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ini_ = Mm7RouteIniPath();
    // The whole VASPOUT tree under the data directory is removed, so each test starts without a
    // route file.
    std::filesystem::remove_all(test::ProcessDataDir() + "VASPOUT");
  }
  std::string ini_;
};

TEST_F(Mm7SettingsTest, FreshFileGetsTheKeysInOrder) {
  Mm7Choices c;
  // The server text, including its trailing " #2", is stored as given and read back unchanged.
  c.server = "https://mm7.example.com:8443/mm7 #2";
  c.vaspId = "vasp";
  c.serviceCode = "svc";
  c.password = "pw";
  c.variation = kVariationPhp;
  c.version = "6.7.0";
  c.release = "REL-6-MM7-1-3";
  c.stripWhiteSpace = true;
  ASSERT_TRUE(WriteMm7Settings(c));
  // The reference names the schema archive by a placeholder for kSchemaBase.
  std::string expected = test::ReadFile(kData + "mm7_fresh.expected.ini");
  // 13 is the length of "@SCHEMA_BASE@", the placeholder replaced by kSchemaBase.
  expected.replace(expected.find("@SCHEMA_BASE@"), 13, kSchemaBase);
  EXPECT_EQ(test::ReadFile(ini_), expected);

  Mm7Settings s = ReadMm7Settings();
  EXPECT_EQ(s.server, c.server);
  EXPECT_EQ(s.variation, kVariationPhp);
  // version and release are indices into the versions and releases lists that ReadMm7Settings
  // returns.
  EXPECT_EQ(s.versions[static_cast<std::size_t>(s.version)], "6.7.0");
  EXPECT_EQ(s.releases.size(), 10u);
  EXPECT_EQ(s.releases[static_cast<std::size_t>(s.release)], "REL-6-MM7-1-3");
  EXPECT_TRUE(s.stripWhiteSpace);
}

TEST_F(Mm7SettingsTest, EricssonDefaultsAndACustomSchemaKept) {
  std::filesystem::create_directories(test::ProcessDataDir() + "VASPOUT/vyksmslitemm7");
  test::WriteFile(
      ini_,
      "[VASP]\r\nProtocol=MM7\r\nServer=old\r\nDomain=example.com\r\nMM7Version=7.0.0\r\n"
      "MM7Schema=http://schemas.example.com/mm7\r\nAnnyWay=Yes\r\nPHPMultipartPost=Yes\r\n"
      "StripWhiteSpace=Yes\r\n");
  Mm7Settings s = ReadMm7Settings();
  EXPECT_EQ(s.variation, kVariationAnnyWay);  // the first that reads true
  // A stored version missing from the built-in list is appended to it, making 19 entries with the
  // stored one at index 18.
  ASSERT_EQ(s.versions.size(), 19u);
  EXPECT_EQ(s.version, 18);
  EXPECT_EQ(s.versions[18], "7.0.0");
  // A schema URL that is not a known release adds kCustomSchema as an eleventh release and selects
  // it.
  ASSERT_EQ(s.releases.size(), 11u);
  EXPECT_EQ(s.releases[static_cast<std::size_t>(s.release)], kCustomSchema);

  Mm7Choices c;
  c.server = "http://new";
  c.variation = kVariationEricsson;
  c.version = kDefaultMm7Version;
  c.release = kCustomSchema;
  ASSERT_TRUE(WriteMm7Settings(c));
  EXPECT_EQ(test::ReadFile(ini_), test::ReadFile(kData + "mm7_ericsson.expected.ini"));
  EXPECT_EQ(ReadMm7Settings().variation, kVariationEricsson);

  // The default release removes the schema key.
  c.variation = kVariationNone;
  c.release = kDefaultMm7Release;
  ASSERT_TRUE(WriteMm7Settings(c));
  Mm7Settings d = ReadMm7Settings();
  // With the schema key gone, the list falls back to the 10 known releases.
  EXPECT_EQ(d.releases.size(), 10u);
  EXPECT_EQ(d.releases[static_cast<std::size_t>(d.release)], kDefaultMm7Release);
  EXPECT_EQ(d.versions[static_cast<std::size_t>(d.version)], kDefaultMm7Version);
  EXPECT_EQ(d.variation, kVariationNone);
}

TEST(Mm7Schema, BaseIsTheArchiveLocation) {
  std::string base = kSchemaBase;
  EXPECT_EQ(base.substr(base.size() - 8), "/schema/");
  EXPECT_NE(base.find("23.140"), std::string::npos);
}

}  // namespace
}  // namespace vyk::pages
