// The modem test end to end against the simulator, on a modem clock ten times faster than
// real time.
#include "modem/modem_test.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "modem/modem_open.h"
#include "modem/serial_port.h"
#include "modem/sim_pin.h"
#include "sim_modem.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"

namespace vyk::modem::test {
namespace {

using ::vyk::test::ScriptedInteraction;

// The final message of a passing test; several tests below compare ui.messages.back().text against
// it.
constexpr const char* kPassed = "Modem successfully tested!";
// Expected when PDU mode is refused (--cmgf0 no) but text mode is accepted: the pass text followed
// by a blank line and the text-only note.
constexpr const char* kTextOnly =
    "Modem successfully tested!\r\n\r\nModem supports text messages only.";
// Expected only from the SilentModem case, where the simulator never answers at all.
constexpr const char* kNoAccess =
    "Unable to access modem, ensure that it is powered on and passes diagnostic tests.";

// One scenario: simulator options, the PIN handed to TestModem, the expected return (1 passed, 0
// failed), the expected last message and a time bound.
struct Case {
  const char* name;
  std::vector<std::string> options;
  std::string pin;
  int result;
  std::string message;  // the test's own (last) message
  int maxSeconds;       // bound on the whole test, modem-clock seconds
};

// Lets gtest print a failing parameter by its name instead of dumping the struct's bytes.
std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

// No state of its own; every scenario's data comes from GetParam().
class ModemTestScenario : public ::testing::TestWithParam<Case> {};

// Counts the exact matches of s in the simulator's command log, e.g. {"AT","AT+CSMS=0","AT"} with
// "AT" gives 2.
int Count(const std::vector<std::string>& v, const std::string& s) {
  return static_cast<int>(std::count(v.begin(), v.end(), s));
}

TEST_P(ModemTestScenario, GivesItsResultAndExactlyOneMessage) {
  const Case& c = GetParam();
  // FastClock(10) sets the modem clock; start and took are both read from it, so maxSeconds bounds
  // modem-clock time and not wall time.
  FastClock clock(10);
  ScriptedInteraction ui;
  // TestModem's messages are read back from ui.messages afterwards, so the interaction is put in
  // place by scoped before the simulator starts and the test runs.
  ScopedUi scoped(ui);
  SimModem sim(c.options);
  const std::int64_t start = clock.NowMs();
  EXPECT_EQ(TestModem(sim.device(), c.pin), c.result);
  const std::int64_t took = clock.NowMs() - start;
  // Milliseconds against seconds: SilentAfterOpening's bound of 2 + 11 + 31 + 2 = 46 seconds
  // allows took up to 46000.
  EXPECT_LE(took, c.maxSeconds * 1000);

  // Initialisation notices first, then the test's one message, owned, with the right icon.
  ASSERT_FALSE(ui.messages.empty());
  // The last message is the test's own; every earlier one must be an initialisation notice.
  const Message& last = ui.messages.back();
  EXPECT_EQ(last.text, c.message);
  // Information icon only for a result of 1; any failure must carry the error icon.
  EXPECT_EQ(last.icon, c.result == 1 ? Icon::Information : Icon::Error);
  EXPECT_TRUE(last.owned);
  EXPECT_EQ(last.title, kProductTitle);
  // Writing i + 1 < size stops before the last message, which is checked separately above.
  for (std::size_t i = 0; i + 1 < ui.messages.size(); ++i)
    EXPECT_EQ(ui.messages[i].text.rfind("Initialised modem at ", 0), 0u) << ui.messages[i].text;
  // Any wait the test opened on the interaction must have been closed by the time TestModem
  // returns.
  EXPECT_EQ(ui.waitDepth, 0);

  // The port is free again.
  OpenError error;
  // Reopening succeeds only if TestModem released the device. The temporary port is closed again
  // at the end of the statement. If the simulator has already exited within 1000 of waiting, the
  // device cannot be reopened, and that also passes. error.code is printed on failure.
  EXPECT_TRUE(OpenSerialPort(sim.device(), &error) || sim.WaitExit(1000)) << error.code;
}

// The name lambda gives each instance its Case name, e.g. Simulated/ModemTestScenario.Healthy. The
// echo-off cases script several answers for ATE0V1, and their expected messages differ in spelling
// ("initializing" against "initialising").
INSTANTIATE_TEST_SUITE_P(
    Simulated, ModemTestScenario,
    ::testing::Values(
        Case{"Healthy", {}, "", 1, kPassed, 12},
        Case{"HealthyWithEchoOffFromStart", {"--echo", "no"}, "", 1, kPassed, 12},
        Case{"RightPinReadyInAnyCase",
             {"--pin", "1234", "--ready-text", "Ready"},
             "1234",
             1,
             kPassed,
             12},
        Case{"WrongPin",
             {"--pin", "1234"},
             "0000",
             0,
             "Invalid PIN --\r\n\r\n\r\n+CME ERROR: 16\r\n",
             12},
        Case{"FirstEchoOffRefused",
             {"--echo", "no", "--answer", "ATE0V1 => \\r\\nOK\\r\\n", "--answer",
              "ATE0V1 => \\r\\nERROR\\r\\n"},
             "",
             0,
             "Error initializing modem --\r\n\r\n\r\nERROR\r\n",
             12},
        Case{"SecondEchoOffRefused",
             {"--echo", "no", "--answer", "ATE0V1 => \\r\\nOK\\r\\n", "--answer",
              "ATE0V1 => \\r\\nOK\\r\\n", "--answer", "ATE0V1 => \\r\\nERROR\\r\\n"},
             "",
             0,
             "Error initialising modem --\r\n\r\n\r\nERROR\r\n",
             12},
        Case{"PduRefusedTextAccepted", {"--cmgf0", "no"}, "", 1, kTextOnly, 12},
        Case{"NoMessageFormat",
             {"--cmgf0", "no", "--cmgf1", "no"},
             "",
             0,
             "Modem does not support SMS text or PDU mode commands --\r\n\r\n\r\nERROR\r\n",
             12},
        Case{"TextModeCmeError",
             {"--cmgf0", "no", "--answer", "AT+CMGF=1 => \\r\\n+CME ERROR: 4\\r\\n"},
             "",
             0,
             "Modem does not support SMS text or PDU mode commands --\r\n\r\n\r\n+CME ERROR: 4\r\n",
             12},
        Case{"CmgsAnsweredOk",
             {"--cmgs", "ok"},
             "",
             0,
             "Modem does not properly support command for sending SMS (AT+CMGS)",
             12},
        Case{"CmgsAnsweredError", {"--cmgs", "error"}, "", 1, kPassed, 12},
        Case{"CmgsSilent", {"--cmgs", "silent"}, "", 1, kPassed, 12},
        Case{"NoiseAndNulBytes", {"--garbage"}, "", 1, kPassed, 12},
        Case{"AnswersLongerThan499", {"--long-answer", "620"}, "", 1, kPassed, 12},
        Case{"UnsolicitedLines", {"--unsolicited"}, "", 1, kPassed, 12},
        Case{"SmsServiceRefusedWithCmsError",
             {"--csms0", "no", "--csms128", "no", "--answer",
              "AT+CSMS? => \\r\\n+CMS ERROR: 302\\r\\n"},
             "",
             0,
             "Modem does not support SMS --\r\n\r\n\r\n+CMS ERROR: 302\r\n",
             55},
        Case{"HangUpInTheMiddleOfAnAnswer",
             {"--hangup-on", "AT+CSMS=0"},
             "",
             0,
             "Error waiting for SMS initialization response from modem",
             12},
        Case{"SilentModem", {"--silent"}, "", 0, kNoAccess, 200},
        Case{"SilentAfterOpening",
             {"--silent-after", "1"},
             "",
             0,
             "Error waiting for initialization response from modem",
             2 + 11 + 31 + 2},
        Case{"SilentAtSecondEchoOff",
             {"--silent-after", "3"},
             "",
             0,
             "Error waiting for initial response from modem",
             2 + 31 + 2},
        Case{"SilentAtSmsService",
             {"--silent-after", "4"},
             "",
             0,
             "Error waiting for SMS initialization response from modem",
             2 + 31 + 2},
        Case{"SilentAtPduMode",
             {"--silent-after", "5"},
             "",
             0,
             "Error waiting for SMS PDU mode initialization response from modem",
             2 + 31 + 2},
        Case{"SilentAtTextMode",
             {"--cmgf0", "no", "--answer", "AT+CMGF=1 => "},
             "",
             0,
             "Error waiting for SMS text mode initialization response from modem",
             2 + 31 + 2}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// Transcript entries start with ">" for sent text and "<" for received text. Entry 3 is the answer
// to the opening's ATE0V1, which still holds the echoed command before OK.
TEST(ModemTest, EchoBeforeOkPassesAndThePromptIsLeft) {
  FastClock clock(10);
  ScriptedInteraction ui;
  ScopedUi scoped(ui);
  SimModem sim;
  std::vector<std::string> transcript;
  ModemTestOptions options;
  options.transcript = [&](TranscriptKind kind, std::string_view text) {
    transcript.push_back((kind == TranscriptKind::Sent ? ">" : "<") + std::string(text));
  };
  EXPECT_EQ(TestModem(sim.device(), "", options), 1);
  // The modem echoed the first command of the opening before its OK.
  EXPECT_EQ(transcript.at(3), "<ATE0V1\r\r\nOK\r\n");
  // The whole dialogue in order. AT+CMGS=86 is abandoned with ESC, and the final AT brings the
  // prompt back, so the last thing received is an OK.
  EXPECT_EQ(sim.Commands(),
            (std::vector<std::string>{"ATE0V1", "AT+CFUN?", "ATE0V1", "ATE0V1", "AT+CSMS=0",
                                      "AT+CMGF=0", "AT+CMGS=86", "<ESC>", "AT"}));
  EXPECT_EQ(transcript.back(), "<\r\nOK\r\n");
}

// With AT+CSMS=0 refused and AT+CSMS=128 accepted on the first pass, each is sent once and
// AT+CSMS? never appears.
TEST(ModemTest, Csms0RefusedAnd128AcceptedNeedsNoRetries) {
  FastClock clock(10);
  ScriptedInteraction ui;
  ScopedUi scoped(ui);
  SimModem sim({"--csms0", "no"});
  EXPECT_EQ(TestModem(sim.device(), ""), 1);
  auto commands = sim.Commands();
  EXPECT_EQ(Count(commands, "AT+CSMS=0"), 1);
  EXPECT_EQ(Count(commands, "AT+CSMS=128"), 1);
  EXPECT_EQ(Count(commands, "AT+CSMS?"), 0);
}

// Three refusals cover the first pass (=0 and =128) and the retry's =0. The retry's =128 succeeds,
// so each is counted twice, and the run lasts at least the 5000 ms pause.
TEST(ModemTest, SlowStartIsWaitedFor) {
  FastClock clock(10);
  ScriptedInteraction ui;
  ScopedUi scoped(ui);
  // CSMS refused three times: both first tries and the first of the first retry.
  SimModem sim({"--csms-refusals", "3"});
  const std::int64_t start = clock.NowMs();
  EXPECT_EQ(TestModem(sim.device(), ""), 1);
  EXPECT_GE(clock.NowMs() - start, 5000);  // one retry, after its 5-second pause
  auto commands = sim.Commands();
  EXPECT_EQ(Count(commands, "AT+CSMS=0"), 2);
  EXPECT_EQ(Count(commands, "AT+CSMS=128"), 2);
  EXPECT_EQ(ui.messages.back().text, kPassed);
}

// The simulator starts at functionality level 4 with a PIN, and gives no operator for two queries.
TEST(ModemTest, LevelFourIsSwitchedOnBeforeThePinAndRegistrationIsAwaited) {
  FastClock clock(10);
  ScriptedInteraction ui;
  ScopedUi scoped(ui);
  SimModem sim({"--cfun", "4", "--pin", "1234", "--cops-wait", "2"});
  EXPECT_EQ(TestModem(sim.device(), "1234"), 1);
  auto commands = sim.Commands();
  auto cfun1 = std::find(commands.begin(), commands.end(), "AT+CFUN=1");
  // The test's own look at the PIN (the last status query; opening the port asked first).
  auto cpinQuery = std::find(commands.rbegin(), commands.rend(), "AT+CPIN?").base() - 1;
  ASSERT_NE(cfun1, commands.end());
  ASSERT_GE(cpinQuery, commands.begin());
  // AT+CFUN=1 must come before the test's own PIN query.
  EXPECT_LT(cfun1, cpinQuery);
  // No operator twice, then one with the storage answering.
  EXPECT_EQ(Count(commands, "AT+COPS?"), 3);
  EXPECT_EQ(Count(commands, "AT+CPMS?"), 1);
  EXPECT_EQ(ui.messages.back().text, kPassed);
}

// A scenario file sets the same options as the command line, one per line without the dashes, and
// allows '#' comment lines.
TEST(ModemTest, AScenarioFileDrivesTheSimulator) {
  FastClock clock(10);
  ScriptedInteraction ui;
  ScopedUi scoped(ui);
  vyk::test::TempDir dir;
  // WriteFile returns the path it wrote, which is passed straight to --scenario.
  const std::string scenario = vyk::test::WriteFile(dir / "text-only.scenario",
                                                    "# a text-mode modem at 19200\n"
                                                    "speeds 19200\n"
                                                    "cmgf0 no\n"
                                                    "answer AT+CMGF=1 => \\r\\nOK\\r\\n\n");
  SimModem sim({"--scenario", scenario});
  EXPECT_EQ(TestModem(sim.device(), ""), 1);
  // Exactly two messages: the notice shows the scenario's only speed, 19200, then the text-only
  // pass.
  EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Initialised modem at 19200 bps", kTextOnly}));
}

}  // namespace
}  // namespace vyk::modem::test

namespace vyk::modem::test {
namespace {

// The PIN reaches the SIM only when it asks, and a wrong one costs exactly one attempt
// however often the port is initialised (recovery and reset included).
TEST(ModemTestPin, AWrongPinCostsTheSimOneAttempt) {
  FastClock clock(20);
  const std::string invalid16 = "Invalid PIN --\r\n\r\n\r\n+CME ERROR: 16\r\n";
  // pinsSent counts commands starting with AT+CPIN=; wrongAttempts counts simulator record lines
  // starting with "PIN WRONG".
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string pin;
    int result;
    std::string message;
    int pinsSent;
    int wrongAttempts;
  } cases[] = {
      {"wrong", {"--pin", "1234"}, "0000", 0, invalid16, 1, 1},
      {"wrong, left in data mode (escape, reset, second pass)",
       {"--pin", "1234", "--speeds", "57600", "--data-mode"},
       "0000",
       0,
       invalid16,
       1,
       1},
      // A right PIN is entered again when the reset has locked the SIM again.
      {"right, left in data mode",
       {"--pin", "1234", "--speeds", "57600", "--data-mode"},
       "1234",
       1,
       kPassed,
       2,
       0},
      {"no PIN wanted", {}, "1234", 1, kPassed, 0, 0},
      // The SIM blocked itself on that one attempt: the test says it wants the PUK now.
      {"the last attempt",
       {"--pin", "1234", "--pin-attempts", "1"},
       "0000",
       0,
       "Invalid PIN --\r\n\r\n\r\n+CPIN: SIM PUK\r\n\r\nOK\r\n",
       1,
       1},
      {"blocked before",
       {"--pin", "1234", "--pin-attempts", "0"},
       "1234",
       0,
       "Invalid PIN --\r\n\r\n\r\n+CPIN: SIM PUK\r\n\r\nOK\r\n",
       0,
       0},
  };
  // Each case gets a fresh interaction and simulator, so neither messages nor attempt counts carry
  // over between cases.
  for (const Case& c : cases) {
    ScriptedInteraction ui;
    ScopedUi scoped(ui);
    SimModem sim(c.options);
    EXPECT_EQ(TestModem(sim.device(), c.pin), c.result) << c.name;
    ASSERT_FALSE(ui.messages.empty()) << c.name;
    EXPECT_EQ(ui.messages.back().text, c.message) << c.name;
    int sent = 0;
    // rfind(prefix, 0) == 0 is a starts-with test; the bool adds 1 or 0 to the count.
    for (const std::string& command : sim.Commands()) sent += command.rfind("AT+CPIN=", 0) == 0;
    EXPECT_EQ(sent, c.pinsSent) << c.name;
    int wrong = 0;
    for (const std::string& line : sim.Record()) wrong += line.rfind("PIN WRONG", 0) == 0;
    EXPECT_EQ(wrong, c.wrongAttempts) << c.name;
  }
}

// A PIN is 4 to 8 digits; anything else (a quote or a semicolon would end the PIN and start
// a command of its own) never reaches the modem: the test refuses it before the port opens.
TEST(ModemTestPin, WhatIsNoPinNeverReachesTheModem) {
  FastClock clock(20);
  // Each entry either carries a quote, semicolon, space or line break that could start another
  // command, or is not 4 to 8 ASCII digits (3 and 9 digits, a letter).
  const char* refused[] = {
      "1234\";+CPWD=\"SC\",\"1234\",\"0000\"",
      "\"1234\"",
      "12;4",
      "1234;",
      "123",
      "123456789",
      "12 34",
      "123a",
      "\xef\xbc\x91\xef\xbc\x92\xef\xbc\x93\xef\xbc\x94",  // full-width digits
      "1234\r\nAT+CFUN=0",
  };
  for (const char* pin : refused) {
    ScriptedInteraction ui;
    ScopedUi scoped(ui);
    SimModem sim({"--pin", "1234"});
    // Refused before the port opens: result 0, the refusal as the only message, and an empty
    // command log in the simulator.
    EXPECT_EQ(TestModem(sim.device(), pin), 0) << pin;
    ASSERT_EQ(ui.messages.size(), 1u) << pin;
    EXPECT_EQ(ui.messages[0].text, kPinRefused);
    EXPECT_EQ(ui.messages[0].icon, Icon::Error);
    EXPECT_TRUE(ui.messages[0].owned);
    EXPECT_TRUE(sim.Commands().empty())
        << pin << ": the modem heard " << ::testing::PrintToString(sim.Record());
  }
  // An empty PIN is acceptable (no PIN given), yet it is not a valid PIN itself; 4 and 8 digits
  // mark the accepted range.
  for (const char* pin : {"0000", "12345678", ""}) EXPECT_TRUE(IsAcceptablePin(pin)) << pin;
  EXPECT_FALSE(IsValidPin(""));
}

// The SIM PIN itself sends nothing that is no PIN, whoever asks it to.
TEST(ModemTestPin, TheSimPinSendsOnlyAPin) {
  FastClock clock(20);
  SimModem sim({"--pin", "1234"});
  // SimPin is driven directly here, on a port from OpenComPort, without TestModem.
  std::unique_ptr<Port> port = OpenComPort(sim.device(), "");
  ASSERT_TRUE(port);
  char response[kResponseCapacity];
  // The forged PIN sends nothing, whether entered only if asked or directly: Enter fails and
  // Sends() stays 0.
  SimPin forged("1234\";+CPWD=\"SC\",\"1234\",\"0000\"");
  forged.EnterIfAsked(*port);
  EXPECT_FALSE(forged.Enter(*port, response, 5));
  EXPECT_EQ(forged.Sends(), 0);
  SimPin right("1234");
  EXPECT_TRUE(right.Enter(*port, response, 5));
  // The port is closed before the simulator's command log is read.
  port.reset();
  int pins = 0;
  // Across the whole session no command contains CPWD, and exactly one AT+CPIN= was sent: the
  // right PIN's.
  for (const std::string& command : sim.Commands()) {
    EXPECT_EQ(command.find("CPWD"), std::string::npos) << command;
    pins += command.rfind("AT+CPIN=", 0) == 0;
  }
  EXPECT_EQ(pins, 1);
}

// Whatever the modem or a log holds, the PIN is shown as four stars.
TEST(ModemTestPin, HidePinShowsFourStars) {
  // Quoted, unquoted and lower-case forms are all masked. A PIN with a second value
  // ("12345678","0000") collapses to one "****", and every line is masked. The AT+CPIN? query is
  // untouched, a bare "+CPIN=" still gets stars, and empty stays empty.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"AT+CPIN=\"1234\"\r", "AT+CPIN=\"****\"\r"},
      {"AT+CPIN=\"1234\"\r\r\nOK\r\n", "AT+CPIN=\"****\"\r\r\nOK\r\n"},
      {"at+cpin=1234", "at+cpin=\"****\""},
      {"AT+CPIN=\"12345678\",\"0000\"\r\nAT+CPIN=\"99\"\n",
       "AT+CPIN=\"****\"\r\nAT+CPIN=\"****\"\n"},
      {"AT+CPIN?\r\r\n+CPIN: SIM PIN\r\n", "AT+CPIN?\r\r\n+CPIN: SIM PIN\r\n"},
      {"+CPIN=", "+CPIN=\"****\""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(HidePin(c.in), c.out) << c.in;
}

// The transcript of a test shows the PIN as four stars while the modem got the PIN.
TEST(ModemTestPin, TranscriptShowsStarsWhereThePinWent) {
  FastClock clock(20);
  ScriptedInteraction ui;
  ScopedUi scoped(ui);
  SimModem sim({"--pin", "4321"});
  std::string transcript;
  ModemTestOptions options;
  // Each piece of text is followed by "|" whatever its kind, so a PIN split across pieces would
  // still show up in the search for 4321.
  options.transcript = [&](TranscriptKind, std::string_view text) {
    transcript += std::string(text) + "|";
  };
  // RunModemTest reports a TestOutcome, where TestModem returns 1 or 0.
  EXPECT_EQ(RunModemTest(sim.device(), "4321", options), TestOutcome::Passed);
  EXPECT_NE(transcript.find("AT+CPIN=\"****\""), std::string::npos) << transcript;
  EXPECT_EQ(transcript.find("4321"), std::string::npos) << transcript;
  const std::vector<std::string> commands = sim.Commands();
  // The masking is on the transcript only: the simulator received the real AT+CPIN="4321".
  EXPECT_NE(std::find(commands.begin(), commands.end(), "AT+CPIN=\"4321\""), commands.end());
}

}  // namespace
}  // namespace vyk::modem::test
