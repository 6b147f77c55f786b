// Abandoning a modem test from another thread: the test ends within a second wherever it
// is (the speed cascade, the reset pause, the SMS service retries), shows no message, and
// the port is free at once.
#include "modem/cancel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "modem/modem_open.h"
#include "modem/modem_test.h"
#include "modem/serial_port.h"
#include "sim_modem.h"
#include "support/scripted_interaction.h"

namespace vyk::modem::test {
namespace {

using ::vyk::test::ScriptedInteraction;
using Steady = std::chrono::steady_clock;

struct CancelCase {
  const char* name;
  std::vector<std::string> options;
  int clockDivisor;     // 1: real time
  const char* trigger;  // cancel when the modem's record has this line ...
  int delayMs;          // ... or after this long (real time) when there is no trigger
};

std::ostream& operator<<(std::ostream& os, const CancelCase& c) { return os << c.name; }

bool RecordHas(const SimModem& sim, const std::string& line) {
  for (const std::string& l : sim.Record())
    if (l == line) return true;
  return false;
}

class CancelledModemTest : public ::testing::TestWithParam<CancelCase> {};

TEST_P(CancelledModemTest, EndsWithinASecondWithoutAMessageAndFreesThePort) {
  const CancelCase& c = GetParam();
  std::unique_ptr<FastClock> clock;
  if (c.clockDivisor > 1) clock = std::make_unique<FastClock>(c.clockDivisor);
  ScriptedInteraction ui;
  ScopedUi scoped(ui);
  SimModem sim(c.options);
  CancelToken token;
  std::atomic<bool> triggered{false};
  Steady::time_point cancelledAt;
  std::thread canceller([&] {
    const auto start = Steady::now();
    while (Steady::now() - start < std::chrono::seconds(60)) {
      if (c.trigger ? RecordHas(sim, c.trigger)
                    : Steady::now() - start >= std::chrono::milliseconds(c.delayMs))
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    cancelledAt = Steady::now();
    triggered = true;
    token.Cancel();
  });
  ModemTestOptions options;
  options.cancel = &token;
  const TestOutcome outcome = RunModemTest(sim.device(), "", options);
  const auto returned = Steady::now();
  canceller.join();

  EXPECT_EQ(outcome, TestOutcome::Cancelled);
  ASSERT_TRUE(triggered);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(returned - cancelledAt).count(),
            1000);
  for (const Message& m : ui.messages)
    EXPECT_EQ(m.text.rfind("Initialised modem at ", 0), 0u) << m.text;  // no failure shown
  EXPECT_EQ(ui.waitDepth, 0);
  OpenError error;
  EXPECT_TRUE(OpenSerialPort(sim.device(), &error)) << error.code;
}

INSTANTIATE_TEST_SUITE_P(
    Simulated, CancelledModemTest,
    ::testing::Values(
        // Real time: a silent modem would hold the cascade for about 50 s.
        CancelCase{"SilentModemInTheSpeedCascade", {"--silent"}, 1, nullptr, 1500},
        // Every answer comes 20 s late.
        CancelCase{"SlowAnswers", {"--delay-ms", "20000"}, 1, nullptr, 800},
        // After the reset, in the 15-second pause of the recovery.
        CancelCase{"InTheResetPause", {"--speeds", "57600", "--data-mode"}, 20, "RESET", 0},
        // The SMS service refused over and over: up to 8 retries with their pauses.
        CancelCase{
            "InTheSmsServiceRetries", {"--csms-refusals", "100"}, 1, "RX@115200 AT+CSMS?", 0}),
    [](const ::testing::TestParamInfo<CancelCase>& param) {
      return std::string(param.param.name);
    });

TEST(CancelToken, WithoutATokenOrBeforeCancelNothingIsCancelled) {
  EXPECT_FALSE(CancelRequested());
  CancelToken token;
  {
    ScopedCancel scoped(&token);
    EXPECT_FALSE(CancelRequested());
    token.Cancel();
    EXPECT_TRUE(CancelRequested());
    // The token belongs to this thread's operation only.
    bool elsewhere = true;
    std::thread([&] { elsewhere = CancelRequested(); }).join();
    EXPECT_FALSE(elsewhere);
  }
  EXPECT_FALSE(CancelRequested());
}

TEST(CancelToken, ACancelledTokenStopsAPauseAtOnce) {
  CancelToken token;
  token.Cancel();
  ScopedCancel scoped(&token);
  const auto start = Steady::now();
  PauseMs(kResetPauseMs);
  EXPECT_LT(Steady::now() - start, std::chrono::milliseconds(200));
}

}  // namespace
}  // namespace vyk::modem::test
