// The state line, the JSON text, and the headless "--status" command of the Console.
#include "monitor/status_snapshot.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "support/simulator_process.h"
#include "support/temp_dir.h"

namespace vyk::monitor {
namespace {

// With all four states true, a gateway port problem wins over the MMSC one. When the third or
// fourth flag is false, the Installed/Active lines still appear. A gateway SmppPort says "SMPP
// Server Port", while an MMSC SmppPort says "SMPP Port". Every problem sets the alert, and only
// "Service is Active" clears it.
TEST(StateLine, FirstProblemWinsGatewayBeforeMmsc) {
  using P = service::PortProblemKind;
  struct Case {
    service::ServiceStates s;
    P gw, mm;
    const char* line;
    bool alert;
  } cases[] = {
      {{false, false, true, true}, P::None, P::None, "Service is NOT Installed", true},
      {{true, false, true, true}, P::None, P::None, "Service is NOT Active", true},
      {{true, true, true, true}, P::MainPort, P::SmppPort, "ERROR:  Web Port already in use", true},
      {{true, true, true, true},
       P::SmppPort,
       P::None,
       "ERROR:  SMPP Server Port already in use",
       true},
      {{true, true, false, false}, P::None, P::None, "Service is NOT Installed", true},
      {{true, true, true, false}, P::None, P::None, "Service is NOT Active", true},
      {{true, true, true, true}, P::None, P::SmppPort, "ERROR:  SMPP Port already in use", true},
      {{true, true, true, true}, P::None, P::None, "Service is Active", false},
  };
  for (const Case& c : cases) {
    // The alert starts as the opposite of the expected value, so a StateLine that never writes it
    // fails.
    bool alert = !c.alert;
    EXPECT_EQ(StateLine(c.s, c.gw, c.mm, alert), c.line);
    EXPECT_EQ(alert, c.alert) << c.line;
  }
}

TEST(StatusJson, StringsAreEscapedAndAlwaysValidUtf8) {
  EXPECT_EQ(JsonString("a\"b\\c\r\n\x01"), "\"a\\\"b\\\\c\\r\\n\\u0001\"");
  EXPECT_EQ(JsonString("\xc3\xa9"), "\"\xc3\xa9\"");
  EXPECT_EQ(JsonString("x\xff\xc3"), "\"x\\ufffd\\ufffd\"");
}

// Runs the Console with arguments and a data directory; its exit code and standard output.
int RunConsole(const std::string& args, const std::string& dataDir, std::string& out) {
  // The data directory reaches the Console through VYKSMS_DATA_DIR. The paths are single-quoted
  // for the shell, and stderr is discarded so only stdout is collected.
  std::string cmd = "VYKSMS_DATA_DIR='" + dataDir + "' '" + test::ProgramDirectory() +
                    "vyksms-console' " + args + " 2>/dev/null";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = ::pclose(p);
  // A Console killed by a signal counts as -1, not as an exit code.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StatusCommand, ReportsCountersQueuesAndExitsNonZeroWithoutTheGateway) {
  test::TempDir data;
  CivilDate today = LocalToday();
  char date[32];
  // The simulator stores the counters under today's local date, so they fall into today's, the
  // 7-day and the 30-day totals.
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", today.year, today.month, today.day);
  ASSERT_EQ(test::RunSimulatorOnce("gatesvc",
                                   {"--counter", std::string("SMSSENT:") + date + "=42",
                                    "--counter", std::string("MMSOUT-MMSC:") + date + "=3"},
                                   data.path()),
            0);
  // A threshold of 1 makes the two queued .REQ files raise the SMS queue alert. The MMS queue
  // stays empty and has no alert.
  test::WriteFile(data / "SMSGW.INI", "[SMSGW]\nAlertEMailQueueSize=1\n");
  ::mkdir((data / "Q").c_str(), 0700);
  test::WriteFile(data / "Q/a.REQ", "x");
  test::WriteFile(data / "Q/b.REQ", "x");

  std::string text;
  // Outside a systemd machine the gateway service is never installed.
  EXPECT_EQ(RunConsole("--status", data.path(), text), 1);
  EXPECT_NE(text.find("VykSMS Lite Service: Service is NOT Installed"), std::string::npos) << text;
  EXPECT_NE(text.find("Outbound SMS Queue: 2  [ALERT]"), std::string::npos) << text;
  EXPECT_NE(text.find("Outbound MMS Queue: Empty\n"), std::string::npos) << text;
  // Column padding varies, so runs of blanks are squeezed to one before the counter rows are
  // matched.
  std::string words;  // the text with every run of blanks made one
  for (char ch : text)
    if (ch != ' ' || words.empty() || words.back() != ' ') words += ch;
  // Only today's counter exists, so all three columns show 42. A counter that was never written
  // shows 0.
  EXPECT_NE(words.find("\nSMS Sent: 42 42 42\n"), std::string::npos) << text;
  EXPECT_NE(words.find("\nMMS Sent: 3 3 3\n"), std::string::npos) << text;
  EXPECT_NE(words.find("\nSMS Submitted: 0 0 0\n"), std::string::npos) << text;

  std::string json;
  EXPECT_EQ(RunConsole("--status --json", data.path(), json), 1);
  // The JSON "summary" uses a lower-case "active", unlike the state line.
  for (const char* part :
       {"\"state_line\":\"Service is NOT Installed\"", "\"summary\":\"Service is NOT active\"",
        "\"gateway\":{\"installed\":false,\"active\":false,\"port_problem\":null}",
        "\"sms\":{\"count\":2,\"alert\":true}", "\"mms\":{\"count\":0,\"alert\":false}",
        "\"sms_sent\":{\"label\":\"SMS Sent:\",\"today\":42,\"last7\":42,\"last30\":42}"})
    EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
  // The whole output is one JSON object followed by a newline.
  EXPECT_EQ(json.front(), '{');
  EXPECT_EQ(json.substr(json.size() - 2), "}\n");

  std::string bad;
  // An unknown format switch exits with 2, which keeps it apart from the exit code 1 for a gateway
  // that is not running.
  EXPECT_EQ(RunConsole("--status --xml", data.path(), bad), 2);
}

}  // namespace
}  // namespace vyk::monitor
