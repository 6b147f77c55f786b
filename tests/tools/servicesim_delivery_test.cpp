// The service simulators with --deliver, end to end through real files: gatesvc sends the
// queued requests over a pseudo-terminal modem and leaves the log line, counters, retry
// state and modem error file the way the Test Message page reads them; mediasvc logs and
// removes queued MMS and drops received ones.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "../modem/sim_modem.h"
#include "config/text.h"
#include "monitor/counters.h"
#include "monitor/modem_errors.h"
#include "pty_modem_double.h"
#include "store/message_file.h"
#include "support/simulator_process.h"
#include "support/temp_dir.h"

namespace {

using vyk::test::ReadFile;
using vyk::test::RunSimulatorOnce;
using vyk::test::TempDir;
using vyk::test::WriteFile;

constexpr const char* kRequest =
    "[SMS]\r\nPhoneNumber=+420123456789\r\nData=VykSMS Test Message\r\n";

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::string TodaysLog(const char* prefix) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  char name[64];
  std::snprintf(name, sizeof name, "%s-%04d%02d%02d.LOG", prefix, tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday);
  return name;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = line.find(',', start);
    fields.push_back(
        line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

// The outcome field of the last log line that belongs to `test` (field `nameField` begins
// with it, letter case ignored), as the Test Message page finds it; "" when none.
std::string Outcome(const std::string& logPath, const std::string& test, std::size_t nameField,
                    std::size_t outcomeField, int* lines = nullptr) {
  std::string text = ReadFile(logPath);
  std::string outcome;
  int matching = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    std::string line =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? text.size() : text.find_first_not_of("\r\n", end);
    if (start == std::string::npos) start = text.size();
    std::vector<std::string> f = Fields(line);
    if (f.size() >= std::max(nameField, outcomeField) &&
        vyk::config::StartsWithNoCase(f[nameField - 1], test)) {
      outcome = f[outcomeField - 1];
      ++matching;
    }
  }
  if (lines) *lines = matching;
  return outcome;
}

std::uint32_t Today(const std::string& dataDir, const char* counter) {
  return vyk::monitor::ReadDailyCounter(counter, vyk::monitor::LocalToday(), dataDir).today;
}

vyk::store::SmsMessageRecord ParseRequest(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  vyk::store::SmsMessageRecord r =
      fd >= 0 ? vyk::store::ParseSmsMessageFile(fd) : vyk::store::SmsMessageRecord{};
  if (fd >= 0) ::close(fd);
  return r;
}

struct GatewayData {
  TempDir dir;
  explicit GatewayData(const std::string& modem, const std::string& extra = "") {
    WriteFile(dir / "SMSGW.INI", "[SMSGW]\r\nModem1=" + modem + "\r\n" + extra);
    ::mkdir((dir / "Q").c_str(), 0770);
  }
  std::string Queue(const std::string& name) const { return dir / ("Q/" + name); }
};

TEST(GatesvcDelivery, SendsInTextModeThenLogsCountsAndRemovesTheRequest) {
  vyk::test::PtyModemDouble modem(42);
  ASSERT_FALSE(modem.device().empty());
  GatewayData data(modem.device());
  WriteFile(data.Queue("TEST1A2B.REQ"), kRequest);
  ASSERT_EQ(RunSimulatorOnce("gatesvc", {"--deliver"}, data.dir.path()), 0);

  EXPECT_FALSE(Exists(data.Queue("TEST1A2B.REQ")));
  int lines = 0;
  EXPECT_EQ(Outcome(data.dir / TodaysLog("SMSOUT"), "test1a2b", 2, 5, &lines), "OK");
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(Today(data.dir.path(), "SMSSUBMIT"), 1u);
  EXPECT_EQ(Today(data.dir.path(), "SMSSENT"), 1u);
  EXPECT_EQ(Today(data.dir.path(), "SMSRETRY"), 0u);
  std::vector<std::string> commands = modem.Commands();
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.back(), "AT+CMGS=\"+420123456789\"");
  EXPECT_NE(std::find(commands.begin(), commands.end(), "AT+CMGF=1"), commands.end());
  ASSERT_EQ(modem.Bodies().size(), 1u);
  EXPECT_EQ(modem.Bodies()[0], "VykSMS Test Message");
  EXPECT_EQ(vyk::monitor::ReadModemError(modem.device(), data.dir.path()), "") << "no modem error";
}

// Also: the log goes where [SMSGW] LogDirectory points when it is set.
TEST(GatesvcDelivery, SendsInPduModeAndTakesRequestsOfQueueSubdirectories) {
  vyk::test::PtyModemDouble modem(7);
  TempDir logs;
  GatewayData data(modem.device(), "LogDirectory=" + logs.path() + "\r\n");
  ::mkdir((data.dir / "Q/COM1-").c_str(), 0770);
  WriteFile(data.Queue("COM1-/test0001.req"), kRequest);
  ASSERT_EQ(RunSimulatorOnce("gatesvc", {"--deliver", "--pdu"}, data.dir.path()), 0);
  EXPECT_FALSE(Exists(data.Queue("COM1-/test0001.req")));
  EXPECT_EQ(Outcome(logs / TodaysLog("SMSOUT"), "TEST0001", 2, 5), "OK");
  EXPECT_FALSE(Exists(data.dir / TodaysLog("SMSOUT")));
  std::vector<std::string> commands = modem.Commands();
  EXPECT_NE(std::find(commands.begin(), commands.end(), "AT+CMGF=0"), commands.end());
  // Default service centre, SMS-SUBMIT, reference 0, 12 digits international (+420123456789
  // as swapped semi-octets), PID 0, DCS 0 (7-bit), 19 septets packed.
  ASSERT_EQ(modem.Bodies().size(), 1u);
  const std::string pdu = modem.Bodies()[0];
  EXPECT_EQ(pdu,
            "00"
            "01"
            "00"
            "0C"
            "91"
            "241032547698"
            "00"
            "00"
            "13"
            "D6FC7ADA9C82A8E5391DD42CCFE7E17319");
  EXPECT_EQ(commands.back(), "AT+CMGS=" + std::to_string(pdu.size() / 2 - 1));
}

// The modem simulator refuses the message after the prompt (+CMS ERROR: 304): the request
// stays with its retry state, as the page shows it, until the attempts run out.
TEST(GatesvcDelivery, ARefusedMessageGetsTheRetryStateThenIsGivenUp) {
  vyk::modem::test::SimModem modem({"--cmgs", "error"});  // the network refuses every message
  GatewayData data(modem.device());
  const std::string request = data.Queue("TEST00FF.REQ");
  WriteFile(request, kRequest);
  ASSERT_EQ(RunSimulatorOnce("gatesvc", {"--deliver", "--max-attempts", "2"}, data.dir.path()), 0);
  ASSERT_TRUE(Exists(request));
  vyk::store::SmsMessageRecord r = ParseRequest(request);
  EXPECT_EQ(r.RetryCount, 1);
  EXPECT_EQ(r.LastErrorInfo, "ERROR");
  EXPECT_EQ(r.PhoneNumber, "+420123456789") << "the request itself is kept";
  EXPECT_EQ(r.Data, "VykSMS Test Message");
  EXPECT_NE(r.FirstAttemptTime.year, 2000) << "a real time stamp";
  EXPECT_EQ(Today(data.dir.path(), "SMSRETRY"), 1u);
  EXPECT_FALSE(Exists(data.dir / TodaysLog("SMSOUT")));

  ASSERT_EQ(RunSimulatorOnce("gatesvc", {"--deliver", "--max-attempts", "2"}, data.dir.path()), 0);
  EXPECT_FALSE(Exists(request));
  EXPECT_EQ(Outcome(data.dir / TodaysLog("SMSOUT"), "TEST00FF", 2, 5), "ERROR");
  EXPECT_EQ(Today(data.dir.path(), "SMSSUBMIT"), 1u) << "counted once per request";
  EXPECT_EQ(Today(data.dir.path(), "SMSFAILED"), 1u);
  EXPECT_EQ(Today(data.dir.path(), "SMSSENT"), 0u);
}

// The Console creates a request and then writes it; the simulator must not take a request
// in the making for a broken one.
TEST(GatesvcDelivery, AFreshRequestWithoutItsNumberYetIsLeftForTheNextPass) {
  vyk::test::PtyModemDouble modem;
  GatewayData data(modem.device());
  const std::string request = data.Queue("TEST0BAD.REQ");
  WriteFile(request, "");
  ASSERT_EQ(RunSimulatorOnce("gatesvc", {"--deliver"}, data.dir.path()), 0);
  EXPECT_TRUE(Exists(request));
  EXPECT_FALSE(Exists(data.dir / TodaysLog("SMSOUT")));
  EXPECT_TRUE(modem.Bodies().empty());
}

// A number the send command cannot carry is given up at once and never reaches the modem.
TEST(GatesvcDelivery, ARequestWithAnUnusableNumberIsGivenUp) {
  vyk::test::PtyModemDouble modem;
  GatewayData data(modem.device());
  const char* numbers[] = {"+", "+420 123", "12\"3", "+4201a"};
  for (int i = 0; i < 4; ++i)
    WriteFile(data.Queue("TESTBAD" + std::to_string(i) + ".REQ"),
              std::string("[SMS]\r\nPhoneNumber=") + numbers[i] + "\r\nData=x\r\n");
  ASSERT_EQ(RunSimulatorOnce("gatesvc", {"--deliver"}, data.dir.path()), 0);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(numbers[i]);
    EXPECT_FALSE(Exists(data.Queue("TESTBAD" + std::to_string(i) + ".REQ")));
    EXPECT_EQ(Outcome(data.dir / TodaysLog("SMSOUT"), "TESTBAD" + std::to_string(i), 2, 5),
              "ERROR: invalid PhoneNumber");
  }
  EXPECT_TRUE(modem.Bodies().empty());
  EXPECT_EQ(Today(data.dir.path(), "SMSFAILED"), 4u);
}

TEST(GatesvcDelivery, AModemThatCannotBeOpenedWritesTheModemErrorFileAndKeepsTheRequest) {
  TempDir gone;
  GatewayData data(gone / "ttyGone");
  const std::string request = data.Queue("TESTBEEF.REQ");
  WriteFile(request, kRequest);
  ASSERT_EQ(RunSimulatorOnce("gatesvc", {"--deliver"}, data.dir.path()), 0);
  EXPECT_EQ(ReadFile(request), kRequest) << "untouched";
  EXPECT_NE(vyk::monitor::ReadModemError(gone / "ttyGone", data.dir.path()), "")
      << "the page shows \"Status:  Modem Off-Line\" with this text";
  EXPECT_FALSE(Exists(data.dir / TodaysLog("SMSOUT")));
  EXPECT_EQ(Today(data.dir.path(), "SMSSUBMIT"), 0u);
}

// Any member of the group may write SMSGW.INI: a PIN there that is no PIN (a quote and a
// semicolon would start a command of their own) is never sent; the modem is not even opened.
TEST(GatesvcDelivery, APinThatIsNoPinNeverReachesTheModem) {
  vyk::modem::test::SimModem modem({"--pin", "1234"});
  GatewayData data(modem.device(),
                   "[" + modem.device() + "]\r\nPIN=1234\";+CPWD=\"SC\",\"1234\",\"0000\r\n");
  const std::string request = data.Queue("TESTC0DE.REQ");
  WriteFile(request, kRequest);
  ASSERT_EQ(RunSimulatorOnce("gatesvc", {"--deliver"}, data.dir.path()), 0);
  EXPECT_TRUE(modem.Commands().empty())
      << "the modem heard: " << ::testing::PrintToString(modem.Record());
  EXPECT_EQ(ReadFile(request), kRequest) << "untouched";
  EXPECT_NE(vyk::monitor::ReadModemError(modem.device(), data.dir.path()).find("PIN"),
            std::string::npos);
}

// The modem simulator announces a message (+CMTI, among its other unsolicited lines) and
// holds it at index 1: gatesvc reads it with AT+CMGR into the received SMS store and deletes
// it on the modem.
TEST(GatesvcDelivery, ReceivesAnnouncedMessagesIntoTheReceivedStore) {
  vyk::modem::test::SimModem modem(
      {"--unsolicited", "--answer",
       "AT+CMGR=1 => \\r\\n+CMGR: \"REC UNREAD\",\"+420777000111\",,\"26/12/13,02:00:00+04\"\\r\\n"
       "Hello there\\r\\n\\r\\nOK\\r\\n",
       "--answer", "AT+CMGD=1 => \\r\\nOK\\r\\n"});
  GatewayData data(modem.device());
  ASSERT_EQ(RunSimulatorOnce("gatesvc", {"--deliver", "--receive"}, data.dir.path()), 0);
  const std::string store = data.dir / "SMS-IN/";
  std::vector<std::string> files;
  if (DIR* d = ::opendir(store.c_str())) {
    while (dirent* e = ::readdir(d))
      if (std::string(e->d_name).size() > 4) files.push_back(e->d_name);
    ::closedir(d);
  }
  ASSERT_EQ(files.size(), 1u) << testing::PrintToString(modem.Record());
  EXPECT_EQ(files[0].substr(files[0].size() - 4), ".SMS");
  vyk::store::SmsMessageRecord r = ParseRequest(store + files[0]);
  EXPECT_EQ(r.Sender, "+420777000111");
  EXPECT_EQ(r.Data, "Hello there");
  EXPECT_EQ(r.ModemName, modem.device());
  std::vector<std::string> commands = modem.Commands();
  EXPECT_NE(std::find(commands.begin(), commands.end(), "AT+CMGR=1"), commands.end());
  EXPECT_NE(std::find(commands.begin(), commands.end(), "AT+CMGD=1"), commands.end());
  EXPECT_EQ(Today(data.dir.path(), "SMSRECEIVED"), 1u);
}

// Without --once the simulator polls its queue: a request dropped while it runs goes out.
TEST(GatesvcDelivery, TheRunningSimulatorTakesRequestsAsTheyArrive) {
  vyk::test::PtyModemDouble modem(9);
  GatewayData data(modem.device());
  const std::string ready = data.dir / "ready";
  vyk::test::SimulatorProcess sim("gatesvc",
                                  {"--deliver", "--shm-prefix",
                                   "/vyktools" + std::to_string(::getpid()), "--ready-file", ready},
                                  data.dir.path());
  ASSERT_TRUE(vyk::test::WaitForFile(ready, std::chrono::seconds(10)));
  WriteFile(data.Queue("TESTCAFE.REQ"), kRequest);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Exists(data.Queue("TESTCAFE.REQ")) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(Exists(data.Queue("TESTCAFE.REQ")));
  // The request leaves the queue before its log line is appended, as with the real service:
  // wait for the line as well rather than reading the log the moment the file is gone.
  std::string outcome;
  while ((outcome = Outcome(data.dir / TodaysLog("SMSOUT"), "TESTCAFE", 2, 5)).empty() &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(outcome, "OK");
  sim.Terminate();
  EXPECT_EQ(sim.WaitExit(std::chrono::seconds(10)), 0);
}

struct MmscData {
  TempDir dir;
  MmscData() { ::mkdir((dir / "VASPQ").c_str(), 0770); }
  std::string Queue(const std::string& name) const { return dir / ("VASPQ/" + name); }
  void Submit(const std::string& test) const {
    WriteFile(Queue(test + ".INI"),
              "[Recipients]\r\nRecip1=+420123456789/TYPE=VASP:vuzovadova\r\n");
    WriteFile(Queue(test + ".MMS"), std::string("\x8c\x80\x98T\0", 5));
  }
};

TEST(MediasvcDelivery, LogsCountsAndRemovesTheMessageAndItsControlFile) {
  MmscData data;
  data.Submit("TEST4D2F");
  ASSERT_EQ(RunSimulatorOnce("mediasvc", {"--deliver"}, data.dir.path()), 0);
  EXPECT_FALSE(Exists(data.Queue("TEST4D2F.MMS")));
  EXPECT_FALSE(Exists(data.Queue("TEST4D2F.INI")));
  int lines = 0;
  EXPECT_EQ(Outcome(data.dir / TodaysLog("MMSC"), "test4d2f", 7, 6, &lines), "OK");
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(Today(data.dir.path(), "MMSOUT-VASP"), 1u);
  EXPECT_EQ(Today(data.dir.path(), "MMSIN-USER"), 1u);
}

TEST(MediasvcDelivery, AFailingRouteLeavesTheRetryStateThenGivesUp) {
  MmscData data;
  data.Submit("TEST0042");
  const std::vector<std::string> args = {"--deliver", "--fail", "Connection refused, route down",
                                         "--max-attempts", "2"};
  ASSERT_EQ(RunSimulatorOnce("mediasvc", args, data.dir.path()), 0);
  ASSERT_TRUE(Exists(data.Queue("TEST0042.MMS")));
  vyk::store::MmsControlSummary c = vyk::store::ReadMmsControlFile(data.Queue("TEST0042.INI"));
  EXPECT_EQ(c.retryCount, 1);
  EXPECT_EQ(c.lastErrorInfo, "Connection refused, route down");
  EXPECT_EQ(c.recipients, "+420123456789") << "the control file keeps its recipients";

  ASSERT_EQ(RunSimulatorOnce("mediasvc", args, data.dir.path()), 0);
  EXPECT_FALSE(Exists(data.Queue("TEST0042.MMS")));
  EXPECT_EQ(Outcome(data.dir / TodaysLog("MMSC"), "TEST0042", 7, 6),
            "Connection refused; route down");
  EXPECT_EQ(Today(data.dir.path(), "MMSOUT-VASP"), 0u);
}

TEST(MediasvcDelivery, DropsAReceivedMmsIntoTheStore) {
  MmscData data;
  ASSERT_EQ(RunSimulatorOnce("mediasvc", {"--drop-mms", "+420777000111:Hello from the phone"},
                             data.dir.path()),
            0);
  const std::string store = data.dir / "MMS-IN/";
  // The one header file in the store and its content directory.
  std::vector<std::string> headers;
  if (DIR* d = ::opendir(store.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name.size() > 4 && name.substr(name.size() - 4) == ".HDR") headers.push_back(name);
    }
    ::closedir(d);
  }
  ASSERT_EQ(headers.size(), 1u);
  vyk::store::MmsHeaderFields h = vyk::store::ParseMmsHeader(ReadFile(store + headers[0]));
  EXPECT_EQ(h.from, "+420777000111");
  ASSERT_EQ(h.contentLocations.size(), 1u);
  const std::string stem = headers[0].substr(0, headers[0].size() - 4);
  EXPECT_EQ(h.contentLocations[0].substr(0, h.contentLocations[0].find(';')), stem + "\\text.txt");
  EXPECT_EQ(ReadFile(store + stem + "/text.txt"), "Hello from the phone");
  EXPECT_EQ(Today(data.dir.path(), "MMSIN-MODEM"), 1u);
}

}  // namespace
