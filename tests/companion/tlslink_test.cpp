// libtlslink.so, bound by name as the Console binds it, against real peers on the loopback:
// openssl s_server, plain TCP listeners, and its own server side.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "child_process.h"
#include "companion/link_bindings.h"
#include "data_dir.h"
#include "loopback.h"
#include "support/temp_dir.h"

namespace {

using vyk::companion::TlsLink;
using vyk::test::ChildOptions;
using vyk::test::ChildProcess;
using vyk::test::PlainPeer;
using vyk::test::PlainServer;

// Holds a child tool's exit status and its stdout with stderr merged in.
struct Outcome {
  int status;
  std::string output;
};

// Output is read before Wait, so a child that fills its pipe can still run to its end.
Outcome RunTool(const std::vector<std::string>& argv, const std::string& cwd = "") {
  ChildOptions options;
  options.mergeStderr = true;
  options.workingDirectory = cwd;
  ChildProcess p(argv, options);
  std::string out = p.ReadAll(60000);
  return {p.Wait(), out};
}

// These are the fixed names of the library's server certificate and key; SetUp unlinks both, so
// every test starts without them.
std::string CertPath() { return vyk::test::CompanionDataDirectory() + "/tls-server.crt"; }
std::string KeyPath() { return vyk::test::CompanionDataDirectory() + "/tls-server.key"; }

std::string ReadAllOf(const std::string& path) { return vyk::test::ReadFile(path); }

// True when O_NONBLOCK is clear on the descriptor.
bool Blocking(int fd) { return (::fcntl(fd, F_GETFL) & O_NONBLOCK) == 0; }

class TlsLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Bindings are reset and the library directory is cleared, so BindTlsLink finds libtlslink.so
    // by name alone.
    vyk::companion::ResetLinkBindingsForTests();
    vyk::companion::SetLinkLibraryDirectoryForTests("");
    tls_ = vyk::companion::BindTlsLink();
    ASSERT_NE(nullptr, tls_) << "libtlslink.so beside the test program, found by name";
    ASSERT_TRUE(tls_->sslInitLib());
    // RTLD_NOLOAD only finds the copy that BindTlsLink already loaded; the symbol is taken from
    // it, and dlclose drops just this extra reference.
    void* self = ::dlopen("libtlslink.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(nullptr, self);
    setTimeout_ = reinterpret_cast<void (*)(unsigned)>(::dlsym(self, "sslSetHandshakeTimeout"));
    ::dlclose(self);
    ASSERT_NE(nullptr, setTimeout_);
    // 0 is written before every test and again in TearDown, so a limit set by one test never
    // reaches the next.
    setTimeout_(0);
    ::unlink(CertPath().c_str());
    ::unlink(KeyPath().c_str());
  }
  void TearDown() override {
    if (setTimeout_) setTimeout_(0);
  }

  // Client and server handshakes of this library over the two ends of a socket pair.
  bool Pair(int fds[2], intptr_t* client, intptr_t* server, std::string* clientError,
            std::string* serverError) {
    // The server handshake runs on a thread because each end blocks until the other answers. Both
    // error buffers start as "untouched", so callers can see whether the library wrote them.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return false;
    char serr[512] = "untouched", cerr[512] = "untouched";
    std::thread accept([&] { *server = tls_->sslAcceptSession(fds[0], serr, sizeof serr); });
    *client = tls_->sslInitSession(fds[1], cerr, sizeof cerr);
    accept.join();
    *clientError = cerr;
    *serverError = serr;
    // True means only that the socket pair exists; each handshake's success shows in a non-zero
    // handle.
    return true;
  }

  const TlsLink* tls_ = nullptr;
  void (*setTimeout_)(unsigned) = nullptr;
};

TEST_F(TlsLinkTest, HandshakeWithOpensslServerThenDataBothWaysAndTheSocketStaysOpen) {
  vyk::test::TempDir dir;
  auto made = RunTool({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                       "ec_paramgen_curve:P-256", "-nodes", "-subj", "/CN=localhost", "-days", "1",
                       "-keyout", dir / "k.pem", "-out", dir / "c.pem"});
  ASSERT_EQ(0, made.status) << made.output;
  // -rev: the server answers every line reversed.
  ChildProcess server({"openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", dir / "c.pem",
                       "-key", dir / "k.pem", "-rev", "-naccept", "1"});
  // s_server prints an ACCEPT line with its bound address once it listens. The port is the text
  // after the last colon, since port 0 let the kernel choose it.
  std::string accept = server.WaitForLine("ACCEPT", 30000);
  ASSERT_NE("", accept) << "openssl s_server did not start";
  int port = std::stoi(accept.substr(accept.rfind(':') + 1));
  int fd = vyk::test::ConnectLoopback(port);
  ASSERT_GE(fd, 0);

  char error[1024] = "untouched";
  // On a successful handshake the library must leave the error buffer empty.
  intptr_t session = tls_->sslInitSession(fd, error, sizeof error);
  ASSERT_NE(0, session) << error;
  EXPECT_STREQ("", error);
  EXPECT_TRUE(Blocking(fd)) << "the socket's mode is put back";

  ASSERT_EQ(6, tls_->sslSend(session, "hello\n", 6));
  std::string answer;
  char buf[64];
  // Records may arrive in pieces, so reading goes on until the reversed line's newline has come.
  while (answer.find('\n') == std::string::npos) {
    int n = tls_->sslRecv(session, buf, sizeof buf);
    ASSERT_GT(n, 0);
    answer.append(buf, static_cast<size_t>(n));
  }
  EXPECT_EQ("olleh\n", answer);

  tls_->sslFreeSession(session);
  // After the session is freed the descriptor is still valid and writable, so the caller keeps
  // ownership of the socket.
  EXPECT_NE(-1, ::fcntl(fd, F_GETFD)) << "the socket stays the caller's";
  EXPECT_EQ(1, ::send(fd, "x", 1, MSG_NOSIGNAL));
  ::close(fd);
}

// s_server with a second context for "gw.example": it prints the name a client sends and
// refuses the handshake (-servername_fatal) when the name is another.
TEST_F(TlsLinkTest, ServerNameGoesOutWithTheHandshakeWhenGiven) {
  ASSERT_NE(nullptr, tls_->sslInitSessionForHost);
  vyk::test::TempDir dir;
  auto made = RunTool({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                       "ec_paramgen_curve:P-256", "-nodes", "-subj", "/CN=gw.example", "-days", "1",
                       "-keyout", dir / "k.pem", "-out", dir / "c.pem"});
  ASSERT_EQ(0, made.status) << made.output;
  struct Case {
    const char* host;        // given to sslInitSessionForHost
    bool handshake;          // the server lets it through
    const char* serverSees;  // what s_server prints, or null for "no name"
  };
  // For other.example the server prints the name before refusing, so its output is checked whether
  // the handshake passes or fails.
  const Case cases[] = {
      {"gw.example", true, "Hostname in TLS extension: \"gw.example\""},
      {"other.example", false, "Hostname in TLS extension: \"other.example\""},
      {"", true, nullptr},
      {"127.0.0.1", true, nullptr},  // address literals are never sent as names
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    ChildOptions options;
    options.mergeStderr = true;
    ChildProcess server({"openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", dir / "c.pem",
                         "-key", dir / "k.pem", "-cert2", dir / "c.pem", "-key2", dir / "k.pem",
                         "-servername", "gw.example", "-servername_fatal", "-naccept", "1", "-rev"},
                        options);
    std::string accept = server.WaitForLine("ACCEPT", 30000);
    ASSERT_NE("", accept) << "openssl s_server did not start";
    int port = std::stoi(accept.substr(accept.rfind(':') + 1));
    int fd = vyk::test::ConnectLoopback(port);
    ASSERT_GE(fd, 0);
    char error[1024] = "untouched";
    // Through the binding's client start, as the Console calls it.
    intptr_t session =
        vyk::companion::StartTlsClientSession(*tls_, fd, c.host, error, sizeof error);
    // A refused handshake must leave a non-empty description.
    EXPECT_EQ(c.handshake, session != 0) << error;
    if (session) {
      // One line through, so the server has surely run its name callback and printed.
      ASSERT_EQ(3, tls_->sslSend(session, "ab\n", 3));
      char buf[16];
      EXPECT_GT(tls_->sslRecv(session, buf, sizeof buf), 0);
      tls_->sslFreeSession(session);
    } else {
      EXPECT_STRNE("", error);
    }
    ::close(fd);
    // s_server was started with -naccept 1, so its output can be collected after this single
    // connection.
    std::string output = server.ReadAll(30000);
    if (c.serverSees) {
      EXPECT_NE(std::string::npos, output.find(c.serverSees)) << output;
    } else {
      EXPECT_EQ(std::string::npos, output.find("Hostname in TLS extension")) << output;
    }
  }
}

TEST_F(TlsLinkTest, PeersThatDoNotSpeakTlsFailWithAReasonWithinTheTimeLimit) {
  // With a 1500 ms limit, the silent case must end between 1400 ms and 6 s.
  setTimeout_(1500);
  struct Case {
    PlainPeer peer;
    const char* name;
    const char* reason;  // a part of the description ("" when several are right)
  } cases[] = {
      {PlainPeer::kSilent, "silent", "did not complete the TLS handshake within 1500 milliseconds"},
      {PlainPeer::kClosesAtOnce, "closes at once", ""},
      {PlainPeer::kAnswersText, "answers plain text", "The TLS handshake failed: "},
  };
  for (const Case& c : cases) {
    // Each case builds its own PlainServer, whose destructor joins its thread before the next case
    // starts.
    PlainServer peer(c.peer);
    int fd = vyk::test::ConnectLoopback(peer.port());
    ASSERT_GE(fd, 0) << c.name;
    char error[1024] = "untouched";
    auto start = std::chrono::steady_clock::now();
    intptr_t session = tls_->sslInitSession(fd, error, sizeof error);
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(0, session) << c.name;
    // The description must be written and non-empty; an empty reason matches any text, since
    // strstr finds "" everywhere.
    EXPECT_NE(std::string("untouched"), error) << c.name;
    EXPECT_NE(std::string(""), error) << c.name;
    EXPECT_NE(nullptr, std::strstr(error, c.reason)) << c.name << ": " << error;
    EXPECT_LT(elapsed, std::chrono::seconds(6)) << c.name;
    if (c.peer == PlainPeer::kSilent) {
      EXPECT_GE(elapsed, std::chrono::milliseconds(1400));
    }
    // On failure too, the socket must be back in blocking mode and still open.
    EXPECT_TRUE(Blocking(fd)) << c.name;
    EXPECT_NE(-1, ::fcntl(fd, F_GETFD)) << c.name;
    ::close(fd);
  }
}

TEST_F(TlsLinkTest, DescriptionIsCutToTheCallersBuffer) {
  PlainServer peer(PlainPeer::kClosesAtOnce);
  int fd = vyk::test::ConnectLoopback(peer.port());
  // Only 8 of the 16 bytes are offered. A length under 8 shows the text was cut and terminated,
  // and the '#' at index 8 shows nothing was written past the limit.
  char error[16];
  std::memset(error, '#', sizeof error);
  EXPECT_EQ(0, tls_->sslInitSession(fd, error, 8));
  EXPECT_LT(std::strlen(error), 8u);
  EXPECT_EQ('#', error[8]);
  ::close(fd);
}

// After sslTermLib, the refusal names the library state even for fd -1; after sslInitLib, the same
// call fails on the socket instead.
TEST_F(TlsLinkTest, RefusesSessionsAfterTermLibUntilInitLib) {
  ASSERT_TRUE(tls_->sslTermLib());
  char error[256] = "";
  EXPECT_EQ(0, tls_->sslInitSession(-1, error, sizeof error));
  EXPECT_NE(nullptr, std::strstr(error, "not initialised")) << error;
  ASSERT_TRUE(tls_->sslInitLib());
  EXPECT_EQ(0, tls_->sslInitSession(-1, error, sizeof error));
  EXPECT_NE(nullptr, std::strstr(error, "no connected socket")) << error;
}

TEST_F(TlsLinkTest, UnknownSessionHandlesAreRefused) {
  char buf[4];
  // Neither 0 nor 12345 was ever handed out as a handle, so send and receive give -1, pending
  // gives 0, and freeing one just returns.
  EXPECT_EQ(-1, tls_->sslSend(0, "x", 1));
  EXPECT_EQ(-1, tls_->sslRecv(12345, buf, sizeof buf));
  EXPECT_EQ(0, tls_->sslDataPending(12345));
  tls_->sslFreeSession(12345);
}

TEST_F(TlsLinkTest, GeneratedCertificateIsSelfSignedSharedAndServesTheServerSide) {
  // SetUp removed both files, so no certificate exists until it is generated.
  EXPECT_FALSE(tls_->sslServerCertExists());
  ASSERT_TRUE(tls_->sslGenerateCertificate("vyk.example"));
  EXPECT_TRUE(tls_->sslServerCertExists());
  EXPECT_FALSE(tls_->sslSignedCertExists());
  for (const std::string& path : {CertPath(), KeyPath()}) {
    struct stat st {};
    ASSERT_EQ(0, ::stat(path.c_str(), &st)) << path;
    EXPECT_EQ(0660u, st.st_mode & 0777) << path;
  }
  auto subject = RunTool(
      {"openssl", "x509", "-in", CertPath(), "-noout", "-subject", "-ext", "subjectAltName"});
  EXPECT_EQ(0, subject.status);
  EXPECT_NE(std::string::npos, subject.output.find("CN = vyk.example")) << subject.output;
  EXPECT_NE(std::string::npos, subject.output.find("DNS:vyk.example")) << subject.output;
  // Verifying the certificate with itself as the only authority shows it is self-signed.
  auto verify = RunTool({"openssl", "verify", "-CAfile", CertPath(), CertPath()});
  EXPECT_EQ(0, verify.status) << verify.output;

  int fds[2];
  intptr_t client = 0, server = 0;
  std::string clientError, serverError;
  ASSERT_TRUE(Pair(fds, &client, &server, &clientError, &serverError));
  ASSERT_NE(0, server) << serverError;
  ASSERT_NE(0, client) << clientError;

  EXPECT_EQ(4, tls_->sslSend(client, "ping", 4));
  char buf[16] = {};
  // Polls every 10 ms for up to 500 rounds, about 5 seconds, until the server reports data.
  for (int i = 0; i < 500 && !tls_->sslDataPending(server); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_NE(0, tls_->sslDataPending(server));
  ASSERT_EQ(4, tls_->sslRecv(server, buf, sizeof buf));
  EXPECT_EQ("ping", std::string(buf, 4));

  EXPECT_EQ(5, tls_->sslSend(server, "pong!", 5));
  // Reading 2 of the 5 bytes leaves 3 already decrypted, and sslDataPending must count them.
  ASSERT_EQ(2, tls_->sslRecv(client, buf, 2));
  EXPECT_EQ(3, tls_->sslDataPending(client)) << "the rest of the record waits, decrypted";
  ASSERT_EQ(3, tls_->sslRecv(client, buf + 2, sizeof buf - 2));
  EXPECT_EQ("pong!", std::string(buf, 5));

  tls_->sslFreeSession(client);
  // Freeing the client ends the server's session, so its next receive gives 0, while the client's
  // socket still carries plain bytes.
  EXPECT_EQ(0, tls_->sslRecv(server, buf, sizeof buf)) << "the closing alert ends the session";
  ASSERT_EQ(5, ::send(fds[1], "plain", 5, MSG_NOSIGNAL)) << "the client's socket is still open";
  ASSERT_EQ(5, ::recv(fds[0], buf, sizeof buf, 0));
  tls_->sslFreeSession(server);
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST_F(TlsLinkTest, ServerSideWithoutACertificateFailsWithAReason) {
  int fd[2];
  ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fd));
  char error[1024] = "";
  // SetUp removed the certificate files, so the server side has nothing to present.
  EXPECT_EQ(0, tls_->sslAcceptSession(fd[0], error, sizeof error));
  EXPECT_NE(nullptr, std::strstr(error, "No server certificate")) << error;
  ::close(fd[0]);
  ::close(fd[1]);
}

TEST_F(TlsLinkTest, CertificateChecksTellSignedFromSelfSignedAndMismatchedKeys) {
  vyk::test::TempDir dir;
  const std::string ec[] = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes"};
  auto step = [&](std::vector<std::string> argv) {
    auto r = RunTool(argv, dir.path());
    ASSERT_EQ(0, r.status) << r.output;
  };
  // Builds a test authority, a request for "server", and a certificate for it signed by that
  // authority, all inside the temporary directory.
  step({"openssl", "req", "-x509", ec[0], ec[1], ec[2], ec[3], ec[4], "-subj", "/CN=Test Authority",
        "-days", "2", "-keyout", "ca.key", "-out", "ca.crt"});
  step({"openssl", "req", ec[0], ec[1], ec[2], ec[3], ec[4], "-subj", "/CN=server", "-keyout",
        "srv.key", "-out", "srv.csr"});
  step({"openssl", "x509", "-req", "-in", "srv.csr", "-CA", "ca.crt", "-CAkey", "ca.key",
        "-set_serial", "7", "-days", "2", "-out", "srv.crt"});

  vyk::test::WriteFile(CertPath(), ReadAllOf(dir / "srv.crt"));
  vyk::test::WriteFile(KeyPath(), ReadAllOf(dir / "srv.key"));
  EXPECT_TRUE(tls_->sslServerCertExists());
  EXPECT_TRUE(tls_->sslSignedCertExists());

  // Swapping in the authority's key makes the key and certificate mismatch, so both checks must
  // report false.
  vyk::test::WriteFile(KeyPath(), ReadAllOf(dir / "ca.key"));
  EXPECT_FALSE(tls_->sslServerCertExists()) << "a key that does not belong to the certificate";
  EXPECT_FALSE(tls_->sslSignedCertExists());
}

TEST_F(TlsLinkTest, AFailedGenerationLeavesThePreviousCertificate) {
  // An empty name still yields a certificate, whose subject the last check expects to be CN =
  // localhost.
  ASSERT_TRUE(tls_->sslGenerateCertificate(""));
  const std::string cert = ReadAllOf(CertPath()), key = ReadAllOf(KeyPath());
  // A 65-character name must fail, and the files from the first call must stay byte for byte the
  // same.
  EXPECT_FALSE(tls_->sslGenerateCertificate(std::string(65, 'a').c_str()));
  EXPECT_EQ(cert, ReadAllOf(CertPath()));
  EXPECT_EQ(key, ReadAllOf(KeyPath()));
  auto subject = RunTool({"openssl", "x509", "-in", CertPath(), "-noout", "-subject"});
  EXPECT_NE(std::string::npos, subject.output.find("CN = localhost")) << subject.output;
}

}  // namespace
