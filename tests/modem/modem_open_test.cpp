// Opening, initialising, resetting and recovering a modem on a simulated port.
#include "modem/modem_open.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "modem/at_dialogue.h"
#include "modem/serial_port.h"
#include "sim_modem.h"
#include "support/scripted_interaction.h"

namespace vyk::modem::test {
namespace {

using ::vyk::test::ScriptedInteraction;

std::size_t IndexOf(const std::vector<std::string>& lines, const std::string& line,
                    std::size_t from = 0) {
  for (std::size_t i = from; i < lines.size(); ++i)
    if (lines[i] == line) return i;
  return lines.size();
}

TEST(ModemOpen, HealthyModemOpensAtTheFirstSpeedWithPinAndOneMessage) {
  FastClock clock(10);
  ScriptedInteraction ui;
  ScopedUi scoped(ui);
  SimModem sim({"--pin", "1234"});
  auto port = OpenComPort(sim.device(), "1234");
  ASSERT_TRUE(port);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Initialised modem at 115200 bps");
  EXPECT_EQ(ui.messages[0].icon, Icon::Information);
  EXPECT_EQ(ui.messages[0].title, kProductTitle);
  EXPECT_FALSE(ui.messages[0].owned);
  // The PIN goes only to a SIM that asks for it.
  EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"AT+CPIN?", "AT+CPIN=\"1234\"", "ATE0V1"}));
}

TEST(ModemOpen, SpeedCascadeFindsA9600Modem) {
  FastClock clock(10);
  ScriptedInteraction ui;
  ScopedUi scoped(ui);
  SimModem sim({"--speeds", "9600"});
  auto port = OpenComPort(sim.device(), "");
  ASSERT_TRUE(port);
  EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Initialised modem at 9600 bps"}));
  // 115200, 57600, 38400 and 19200 went unanswered before.
  std::vector<std::string> ignoredSpeeds;
  for (const std::string& line : sim.Record())
    if (line.rfind("IGNORED@", 0) == 0 && line.find("ATE0V1") != std::string::npos)
      ignoredSpeeds.push_back(line.substr(8, line.find(' ') - 8));
  EXPECT_EQ(ignoredSpeeds, (std::vector<std::string>{"115200", "57600", "38400", "19200"}));
}

// The modem left in data mode at 57600 answers at none of the six speeds; recovery escapes
// it after its first 57600 attempt, initialises it, resets it, waits 15 s, initialises it
// again, and the port is opened once more.
TEST(ModemOpen, DataModeModemIsEscapedResetAndOpenedAgain) {
  FastClock clock(20);
  ScriptedInteraction ui;
  ScopedUi scoped(ui);
  SimModem sim({"--speeds", "57600", "--data-mode"});
  const std::int64_t start = clock.NowMs();
  auto port = OpenComPort(sim.device(), "");
  const std::int64_t took = clock.NowMs() - start;
  ASSERT_TRUE(port);
  EXPECT_EQ(ui.Texts(), std::vector<std::string>(3, "Initialised modem at 57600 bps"));
  EXPECT_GE(took, kResetPauseMs);

  std::vector<std::string> record = sim.Record();
  std::size_t escaped = IndexOf(record, "ESCAPED@57600");
  std::size_t reset = IndexOf(record, "RESET", escaped);
  ASSERT_LT(escaped, record.size());
  ASSERT_LT(reset, record.size());
  // After the escape: "ATH0" answered, the modem initialised, then the reset parameter
  // found and used.
  std::vector<std::string> between(record.begin() + static_cast<long>(escaped),
                                   record.begin() + static_cast<long>(reset));
  EXPECT_NE(IndexOf(between, "RX@57600 ATH0"), between.size());
  EXPECT_NE(IndexOf(between, "RX@57600 ATE0V1"), between.size());
  EXPECT_NE(IndexOf(between, "RX@57600 AT+CFUN=?"), between.size());
  EXPECT_NE(IndexOf(between, "RX@57600 AT+CFUN=1,1"), between.size());
  // No second reset, and two more initialisations at 57600 after it.
  EXPECT_EQ(IndexOf(record, "RESET", reset + 1), record.size());
  EXPECT_EQ(std::count(record.begin() + static_cast<long>(reset), record.end(), "RX@57600 ATE0V1"),
            2);
  // The escape sequence was never tried at 2400 or at 57600 before the first plain attempt.
  EXPECT_EQ(IndexOf(record, "RX@2400 ATE0V1"), record.size());
}

TEST(ModemOpen, ResetCommandsAreTriedInTurn) {
  FastClock clock(10);
  struct Case {
    std::vector<std::string> options;
    bool accepted;
    std::vector<std::string> commands;
  } cases[] = {
      {{}, true, {"AT+CFUN=?", "AT+CFUN=1,1"}},
      {{"--cfun-reset", "no", "--e2reset", "yes"},
       true,
       {"AT+CFUN=?", "AT*E2RESET=?", "AT*E2RESET"}},
      {{"--cfun-reset", "no", "--bang-reset", "yes"},
       true,
       {"AT+CFUN=?", "AT*E2RESET=?", "AT!RESET"}},
      {{"--cfun-reset", "no"}, true, {"AT+CFUN=?", "AT*E2RESET=?", "AT!RESET", "AT+CFUN=1"}},
      {{"--cfun-reset", "no", "--cfun1", "no"},
       false,
       {"AT+CFUN=?", "AT*E2RESET=?", "AT!RESET", "AT+CFUN=1"}},
  };
  for (const Case& c : cases) {
    SimModem sim(c.options);
    OpenError error;
    auto port = OpenSerialPort(sim.device(), &error);
    ASSERT_TRUE(port);
    port->SetLine(115200);
    EXPECT_EQ(HardResetModem(*port), c.accepted);
    EXPECT_EQ(sim.Commands(), c.commands);
  }
}

TEST(ModemOpen, OpenFailuresShowTheSystemsReason) {
  FastClock clock(10);
  ScriptedInteraction ui;
  ScopedUi scoped(ui);
  EXPECT_FALSE(OpenComPort("/dev/no-such-modem", ""));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text,
            "Unable to access modem at /dev/no-such-modem -- Error 2 -- No such file or directory");
  EXPECT_EQ(ui.messages[0].icon, Icon::Error);
  EXPECT_TRUE(ui.messages[0].foreground);
  EXPECT_FALSE(ui.messages[0].owned);

  // A device that is no terminal: its settings cannot be read.
  EXPECT_FALSE(OpenComPort("/dev/null", ""));
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[1].text, "GetCommState Failed");
  EXPECT_EQ(ui.messages[1].icon, Icon::None);
}

TEST(ModemOpen, BusyPortNamesItsHolder) {
  FastClock clock(10);
  ScriptedInteraction ui;
  ScopedUi scoped(ui);
  SimModem sim;
  PortHoldingProcess holder(sim.device());
  ASSERT_GT(holder.pid(), 0);
  EXPECT_FALSE(OpenComPort(sim.device(), ""));
  ASSERT_EQ(ui.messages.size(), 1u);
  const std::string& text = ui.messages[0].text;
  EXPECT_EQ(text.rfind("Unable to access modem at " + sim.device() +
                           " -- Error 10 -- Device or resource busy"
                           "\r\nAnother application is already using this device.\r\n",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("It is held by ModemManager (process " + std::to_string(holder.pid()) + ")."),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("ID_MM_DEVICE_IGNORE=1"), std::string::npos);
  EXPECT_EQ(sim.Commands().size(), 0u);
}

}  // namespace
}  // namespace vyk::modem::test
