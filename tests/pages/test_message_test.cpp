// The test message's logic against a real data directory: the request files it writes, the
// states it reads back from the queue, the error files and the services' logs, and the
// cancel sequence with the service manager as it is here (the services not installed).
#include "pages/test_message.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "companion/directories.h"
#include "support/process_data_dir.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"
#include "test_message_support.h"

namespace vyk::pages {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The data directory of this program, fixed before anything asks for a directory.
const bool kDataDir = (test::ProcessDataDir(), true);

class TestMessageTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = test::FreshTestMessageData(); }

  // A refresh at `at` after the start of the test, services as the double says.
  TestMessageView RefreshAt(std::chrono::seconds at, std::string_view phone = "+15551234567") {
    RefreshTime t{monitor::LocalToday(), start + at};
    return session.Refresh(services.Control().query(), phone, t);
  }

  std::string dir;
  test::ScriptedInteraction port;
  ScopedUi scoped{port};
  test::RunningServicesDouble services;
  TestMessageSession session;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

TEST(TestPhoneNumber, PlusThenDigitsOnly) {
  struct Case {
    const char* text;
    bool valid;
  };
  for (Case c :
       {Case{"+15551234567", true}, Case{"15551234567", true}, Case{"0", true}, Case{"+", false},
        Case{"", false}, Case{"555 1234", false}, Case{"555-1234", false}, Case{" 5551234", false},
        Case{"5551234 ", false}, Case{"++1", false}, Case{"1+2", false}, Case{"12a", false}})
    EXPECT_EQ(IsTestPhoneNumber(c.text), c.valid) << '"' << c.text << '"';
}

TEST(TestPhoneNumber, NameFromTheLowSixteenBitsOfTheMillisecondCount) {
  EXPECT_EQ(TestName(0x12345), "TEST2345");
  EXPECT_EQ(TestName(0xABCDEF01u), "TESTEF01");
  EXPECT_EQ(TestName(0xA), "TEST000A");
}

TEST_F(TestMessageTest, SmsRequestFileHoldsExactlyTheRequest) {
  test::WriteFile(test::SmsRequestPath(0x1A2B), "an older file of the same name");
  ASSERT_TRUE(session.SubmitSms("+15551234567", 0x51A2B));
  EXPECT_EQ(test::ReadFile(test::SmsRequestPath(0x1A2B)),
            "[SMS]\r\nPhoneNumber=+15551234567\r\nData=VykSMS Test Message\r\n");
  // Nothing else is left in the queue (no temporary file).
  EXPECT_EQ(std::distance(fs::directory_iterator(dir + "Q"), fs::directory_iterator{}), 1);
  EXPECT_TRUE(session.Sms().pending);
  EXPECT_EQ(session.Sms().status, kStatusWaiting);
  EXPECT_TRUE(port.messages.empty());
}

TEST_F(TestMessageTest, SmsQueueThatCannotTakeTheFileIsReported) {
  fs::remove_all(dir + "Q");
  test::WriteFile(dir + "Q", "a file where the queue directory should be");
  EXPECT_FALSE(session.SubmitSms("+15551234567", 0x1234));
  ASSERT_EQ(port.Texts(), std::vector<std::string>{"Error creating SMS request file in queue"});
  EXPECT_EQ(port.messages[0].icon, Icon::Error);
  EXPECT_FALSE(session.Sms().pending);
}

TEST_F(TestMessageTest, MmsIsTheControlFileAndAByteCopyOfTheTemplate) {
  test::TempDir program;
  std::string bytes;
  for (int i = 0; i < 100000; ++i)
    bytes += static_cast<char>((i * 7) % 256);  // several blocks, NULs too
  std::string templatePath = test::WriteFile(program / "MMSTEST.MMS", bytes);
  ASSERT_TRUE(session.SubmitMms("+15551234567", 0xBEEF, templatePath));
  EXPECT_EQ(test::ReadFile(test::MmsControlPath(0xBEEF)),
            "[Recipients]\r\nRecip1=+15551234567/TYPE=VASP:vuzovadova\r\n");
  EXPECT_EQ(test::ReadFile(test::MmsMessagePath(0xBEEF)), bytes);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir + "VASPQ"), fs::directory_iterator{}), 2);
  EXPECT_TRUE(session.Mms().pending);
  EXPECT_TRUE(port.messages.empty());
}

TEST_F(TestMessageTest, MissingTemplateNamesItsPathAndWritesNothing) {
  EXPECT_EQ(MmsTemplatePath(), companion::RealProgramDirectory() + "MMSTEST.MMS");
  test::TempDir program;
  for (std::string missing : {program / "MMSTEST.MMS", program.path()}) {  // absent; a directory
    port.messages.clear();
    EXPECT_FALSE(session.SubmitMms("+15551234567", 0xBEEF, missing));
    ASSERT_EQ(port.messages.size(), 1u);
    EXPECT_EQ(port.messages[0].text, missing);
    EXPECT_EQ(port.messages[0].title, "Error locating MMS message template file");
    EXPECT_EQ(port.messages[0].icon, Icon::Error);
  }
  EXPECT_TRUE(fs::is_empty(dir + "VASPQ"));
  EXPECT_FALSE(session.Mms().pending);
}

TEST_F(TestMessageTest, SmsStatusFollowsErrorFileRetryStateAndLog) {
  ASSERT_TRUE(session.SubmitSms("+15551234567", 0x0042));
  const std::string request = test::SmsRequestPath(0x42);
  TestMessageView v = RefreshAt(1s);
  EXPECT_EQ(v.smsStatus, "Status:  Waiting");
  EXPECT_EQ(v.smsDetail, "");
  EXPECT_TRUE(v.cancelShown);

  // The gateway retries: its state is in the request file.
  test::WriteFile(request,
                  test::ReadFile(request) +
                      "[ErrorDetail]\r\nRetryCount=2\r\nLastErrorInfo=+CMS ERROR: 500\r\n");
  v = RefreshAt(2s);
  EXPECT_EQ(v.smsStatus, "Status:  Retry pending, 2 attempts");
  EXPECT_EQ(v.smsDetail, "Last Error Info:  +CMS ERROR: 500");

  // The modem's error file wins over the retry state; an empty one counts as none.
  test::WriteFile(dir + "usb-Test_Modem-if00.ERR", "");
  EXPECT_EQ(RefreshAt(3s).smsStatus, "Status:  Retry pending, 2 attempts");
  test::WriteFile(dir + "usb-Test_Modem-if00.ERR", "No response from modem");
  v = RefreshAt(4s);
  EXPECT_EQ(v.smsStatus, "Status:  Modem Off-Line");
  EXPECT_EQ(v.smsDetail, "No response from modem");

  // Sent: the file goes, the log tells.
  fs::remove(request);
  test::LogSms(0x42, "OK");
  v = RefreshAt(5s);
  EXPECT_EQ(v.smsStatus, "Status:  OK -- Message Sent");
  EXPECT_EQ(v.smsDetail, "");
  EXPECT_FALSE(session.Sms().pending);
  EXPECT_TRUE(session.Sms().done);
  // The buttons are set before the queue is looked at: they follow on the next refresh.
  EXPECT_TRUE(v.cancelShown);
  EXPECT_FALSE(RefreshAt(6s).cancelShown);
}

TEST_F(TestMessageTest, TheLastLogLineOfTheTestWins) {
  struct Case {
    std::vector<std::pair<unsigned, const char*>> lines;  // test number, outcome
    const char* status;
    const char* detail;
  };
  const std::vector<Case> cases = {
      {{{0x77, "ERROR Modem timeout"}, {0x77, "OK"}}, "Status:  OK -- Message Sent", ""},
      {{{0x77, "OK"}, {0x77, "Failed +CMS ERROR: 38"}}, "Status:  ERROR", "Failed +CMS ERROR: 38"},
      {{{0x77, "ok 3 parts"}, {0x78, "Failed"}},
       "Status:  OK -- Message Sent",
       ""},                                                 // other tests don't count
      {{{0x10077, "Failed"}}, "Status:  ERROR", "Failed"},  // only the low 16 bits name the test
  };
  for (const Case& c : cases) {
    SetUp();
    TestMessageSession s;
    ASSERT_TRUE(s.SubmitSms("+15551234567", 0x77));
    fs::remove(test::SmsRequestPath(0x77));
    for (const auto& [number, outcome] : c.lines) test::LogSms(number, outcome);
    TestMessageView v = s.Refresh(services.Control().query(), "+1", RefreshTime::Now());
    EXPECT_EQ(v.smsStatus, c.status) << c.lines.back().second;
    EXPECT_EQ(v.smsDetail, c.detail) << c.lines.back().second;
  }
}

TEST_F(TestMessageTest, LogLineMatchesIgnoringCaseAndSurvivesOddLines) {
  const std::string log = test::WriteFile(dir + "smsout-log.log",
                                          "garbage without commas\r\n"
                                          "\r\n"
                                          "x,test00AB.req\r\n"  // no outcome: not sent
                                          "x,TEST00AB.REQ,+1,m,Ok,more,fields\n");
  LogOutcome o = ReadSmsLog(log, 0xAB);
  EXPECT_TRUE(o.found);
  EXPECT_EQ(o.status, kStatusSent);
  EXPECT_FALSE(ReadSmsLog(dir + "no-such.LOG", 0xAB).found);

  // A line longer than the line buffer is read by its beginning; its rest is no line of
  // its own, even when it looks like one.
  std::string head = "x,TEST00AB.REQ,+1,m,OK,";
  test::WriteFile(log,
                  head + std::string(4095 - head.size(), 'p') + "z,TEST00AB.REQ,+1,m,Failed\n");
  o = ReadSmsLog(log, 0xAB);
  EXPECT_EQ(o.status, kStatusSent);
  test::WriteFile(log, "x,TEST00AB.REQ,+1,m," + std::string(5000, 'E') + "\n");
  o = ReadSmsLog(log, 0xAB);
  EXPECT_EQ(o.status, kStatusError);
  EXPECT_EQ(o.detail, std::string(4095 - 20, 'E'));
}

// The log lies in the shared data directory: a FIFO or a link there is not read (and does
// not block), and of a huge file only the end is read, where the newest lines are.
TEST_F(TestMessageTest, LogThatIsNoPlainFileOrHugeIsReadSafely) {
  const std::string line = "x,TEST00AB.REQ,+1,m,OK\n";
  const std::string elsewhere = test::WriteFile(dir + "elsewhere.txt", line);
  const std::string link = dir + "link.LOG", fifo = dir + "fifo.LOG", huge = dir + "huge.LOG";
  ASSERT_EQ(::symlink(elsewhere.c_str(), link.c_str()), 0);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  const std::string end = "\n" + line;  // after 64 GiB of nothing, the newest line
  ASSERT_EQ(::pwrite(fd, end.data(), end.size(), off_t{64} << 30),
            static_cast<ssize_t>(end.size()));
  ::close(fd);
  EXPECT_FALSE(ReadSmsLog(link, 0xAB).found);
  EXPECT_FALSE(ReadSmsLog(fifo, 0xAB).found);
  LogOutcome o = ReadSmsLog(huge, 0xAB);
  EXPECT_TRUE(o.found);
  EXPECT_EQ(o.status, kStatusSent);
}

TEST_F(TestMessageTest, LogFoundWhateverTheCaseOfItsName) {
  monitor::CivilDate d{2010, 1, 27};
  EXPECT_EQ(SmsLogPath(d), dir + "SMSOUT-20100127.LOG");
  test::WriteFile(dir + "mmsc-20100127.log", "");
  EXPECT_EQ(MmsLogPath(d), dir + "mmsc-20100127.log");
}

TEST_F(TestMessageTest, MmsStatusFollowsRouteErrorRetryStateAndLog) {
  test::TempDir program;
  std::string templatePath = test::WriteFile(program / "MMSTEST.MMS", "MMS");
  ASSERT_TRUE(session.SubmitMms("+15551234567", 0x0F0F, templatePath));
  EXPECT_EQ(RefreshAt(1s).mmsStatus, "Status:  Waiting");

  test::WriteFile(test::MmsControlPath(0xF0F),
                  test::ReadFile(test::MmsControlPath(0xF0F)) +
                      "[Routing]\r\nRetryCount=1\r\nLastErrorInfo=HTTP 503\r\n");
  TestMessageView v = RefreshAt(2s);
  EXPECT_EQ(v.mmsStatus, "Status:  Retry pending, 1 attempts");
  EXPECT_EQ(v.mmsDetail, "Last Error Info:  HTTP 503");

  test::WriteFile(dir + "MMSCROUTE--vuzovadova.ERR", "GPRS attach failed");
  v = RefreshAt(3s);
  EXPECT_EQ(v.mmsStatus, "Status:  Connection Error");
  EXPECT_EQ(v.mmsDetail, "GPRS attach failed");

  fs::remove(test::MmsMessagePath(0xF0F));
  fs::remove(test::MmsControlPath(0xF0F));
  test::LogMms(0xF0F, "ERROR", "(HTTP 500)");
  v = RefreshAt(4s);
  EXPECT_EQ(v.mmsStatus, "Status:  ERROR");
  EXPECT_EQ(v.mmsDetail, "ERROR (HTTP 500),TEST0F0F.MMS");  // field 6 to the end of field 7
  EXPECT_TRUE(session.FinishAllowed());
}

// The service may log a moment after it has removed the queue file.
TEST_F(TestMessageTest, LogIsWatchedForALateLineForSixtySeconds) {
  TestMessageSession late, never;
  ASSERT_TRUE(late.SubmitSms("+1", 0x0A01));
  ASSERT_TRUE(never.SubmitSms("+1", 0x0A02));
  fs::remove(test::SmsRequestPath(0x0A01));
  fs::remove(test::SmsRequestPath(0x0A02));
  auto at = [&](TestMessageSession& s, std::chrono::seconds t) {
    return s.Refresh(services.Control().query(), "+1",
                     RefreshTime{monitor::LocalToday(), start + t});
  };
  EXPECT_EQ(at(late, 1s).smsStatus, "");
  EXPECT_EQ(at(never, 1s).smsStatus, "");
  EXPECT_TRUE(late.Sms().done);
  EXPECT_TRUE(late.FinishAllowed());  // the wizard's Finish does not wait for the log

  EXPECT_EQ(at(late, 2s).smsStatus, "");
  test::LogSms(0x0A01, "OK");
  EXPECT_EQ(at(late, 3s).smsStatus, "Status:  OK -- Message Sent");
  EXPECT_FALSE(late.Sms().watchingLog);

  EXPECT_TRUE(at(never, 60s).smsStatus.empty());
  EXPECT_TRUE(never.Sms().watchingLog);
  EXPECT_TRUE(at(never, 61s).smsStatus.empty());
  EXPECT_FALSE(never.Sms().watchingLog);  // gave up
  test::LogSms(0x0A02, "OK");
  EXPECT_EQ(at(never, 62s).smsStatus, "");  // too late: not looked at any more
}

TEST_F(TestMessageTest, ControlsFollowServicesNumberAndPendingTests) {
  struct Case {
    bool gateway, mmsc;
    const char* phone;
    bool web, phoneField, sms, mms;
  };
  for (Case c : {Case{true, true, "+15551234567", true, true, true, true},
                 Case{true, false, "+15551234567", true, true, true, false},
                 Case{true, true, "+", true, true, false, false},
                 Case{true, true, "555 1234", true, true, false, false},
                 Case{false, true, "+15551234567", false, false, false, false}}) {
    services.gatewayRunning = c.gateway;
    services.mmscRunning = c.mmsc;
    TestMessageView v = RefreshAt(0s, c.phone);
    EXPECT_EQ(v.webEnabled, c.web) << c.phone << c.gateway << c.mmsc;
    EXPECT_EQ(v.phoneEnabled, c.phoneField) << c.phone << c.gateway << c.mmsc;
    EXPECT_EQ(v.smsEnabled, c.sms) << c.phone << c.gateway << c.mmsc;
    EXPECT_EQ(v.mmsEnabled, c.mms) << c.phone << c.gateway << c.mmsc;
    EXPECT_FALSE(v.cancelShown);
  }
  // A pending SMS locks the field and its own button, not the MMS button.
  services.gatewayRunning = services.mmscRunning = true;
  ASSERT_TRUE(session.SubmitSms("+15551234567", 0x0D01));
  TestMessageView v = RefreshAt(1s);
  EXPECT_FALSE(v.phoneEnabled);
  EXPECT_FALSE(v.smsEnabled);
  EXPECT_TRUE(v.mmsEnabled);
  EXPECT_TRUE(v.cancelShown);
  EXPECT_FALSE(v.finishEnabled);
}

TEST_F(TestMessageTest, SendingInstallsOrStartsOnlyWhatIsMissing) {
  EnsureServiceRunning(TestKind::Sms, services.Control());
  EXPECT_EQ(services.installs + services.starts, 0);
  services.mmscRunning = false;
  EnsureServiceRunning(TestKind::Sms, services.Control());
  EXPECT_EQ(services.starts, 0);
  EnsureServiceRunning(TestKind::Mms, services.Control());
  EXPECT_EQ(services.starts, 1);
}

TEST_F(TestMessageTest, WebInterfaceAddressAndPort) {
  struct Case {
    const char* keys;
    const char* url;
  };
  for (Case c :
       {Case{"", "http://127.0.0.1:8800/"}, Case{"WebPort=0\r\n", "http://127.0.0.1:8800/"},
        Case{"WebPort=abc\r\n", "http://127.0.0.1:8800/"},
        Case{"WebPort=9000\r\nIPAddress=192.168.1.20\r\n", "http://192.168.1.20:9000/"}}) {
    test::WriteFile(dir + "SMSGW.INI", std::string("[SMSGW]\r\n") + c.keys);
    EXPECT_EQ(WebInterfaceUrl(), c.url) << c.keys;
  }
}

// Deleting a file that a service holds: the services are stopped, the file deleted again,
// and the services started after a pause. Not installed here, so the stop and the start
// each offer to elevate (declined) and report the missing rights; the service "lets go"
// of the file when the stop is asked for.
TEST_F(TestMessageTest, HeldQueueFileIsDeletedAfterTheServicesStop) {
  const std::string held = test::WriteFile(dir + "Q/TEST0001.REQ", "[SMS]\r\n");
  const std::string free = test::WriteFile(dir + "Q/TEST0002.REQ", "[SMS]\r\n");
  DeleteQueueFiles({free}, ServiceControl{}, 0ms);
  EXPECT_FALSE(fs::exists(free));
  EXPECT_TRUE(port.messages.empty());  // nothing held: the services are left alone

  test::HeldFile lock(held);
  if (!lock.ok()) GTEST_SKIP() << "no way to hold a file here";
  test::HookedInteraction hooked(port);
  ScopedUi scopedHook(hooked);
  std::vector<bool> existed;
  hooked.before = [&](const Message&) {
    existed.push_back(fs::exists(held));
    lock.Release();  // the stopped service closes the file
  };
  port.Script({Answer::No, Answer::No});
  auto begun = std::chrono::steady_clock::now();
  DeleteQueueFiles({held}, ServiceControl{}, 300ms);
  EXPECT_GE(std::chrono::steady_clock::now() - begun, 300ms);
  ASSERT_EQ(port.messages.size(), 4u);
  EXPECT_NE(port.messages[0].text.find("Do you wish to continue?"), std::string::npos);  // stop
  EXPECT_EQ(port.messages[1].text,
            "Administrator rights are required for service installation or modification.");
  EXPECT_EQ(port.messages[2].text, port.messages[0].text);  // start
  EXPECT_EQ(port.messages[3].text, port.messages[1].text);
  EXPECT_EQ(existed, (std::vector<bool>{true, true, false, false}));
  EXPECT_FALSE(fs::exists(held));
}

}  // namespace
}  // namespace vyk::pages
