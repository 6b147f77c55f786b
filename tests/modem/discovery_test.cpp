// Modem names from a directory of links (as /dev/serial/by-id/ holds them) to simulator ports.
#include "modem/discovery.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "modem/modem_test.h"
#include "sim_modem.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"

namespace vyk::modem::test {
namespace {

using ::vyk::test::ScriptedInteraction;
using ::vyk::test::TempDir;

// Each test gets its own temporary directory as the modem directory, cleared again with an empty
// path at teardown; Link puts a symbolic link called `name` in it, pointing at a simulator's
// device.
class Discovery : public ::testing::Test {
 protected:
  Discovery() { SetModemDirectory(dir.path()); }
  ~Discovery() override { SetModemDirectory(""); }
  void Link(const std::string& target, const std::string& name) {
    // An ASSERT in a void helper returns from the helper only; the test goes on, and its later
    // expectations then fail for want of the link.
    ASSERT_EQ(::symlink(target.c_str(), (dir / name).c_str()), 0);
  }
  TempDir dir;
  // A divisor of 10 on the modem clock while the fixture lives, so pauses such as the one after a
  // reset pass ten times faster than in real time.
  FastClock clock{10};
};

TEST_F(Discovery, ListsSerialDevicesSortedAndResolvesThem) {
  SimModem a, b;
  Link(b.device(), "usb-Sim_Modem_B-if00-port0");
  Link(a.device(), "usb-Sim_Modem_A-if00-port0");
  Link("/nonexistent/ttyUSB9", "usb-Gone-if00");            // dangling link
  vyk::test::WriteFile(dir / "notes.txt", "not a device");  // not a serial device
  // Only links that resolve to a serial device are listed, sorted by name: B's link is made first
  // yet A comes first, and the dangling link and the plain file are left out.
  EXPECT_EQ(ListTapiModems(),
            (std::vector<std::string>{"usb-Sim_Modem_A-if00-port0", "usb-Sim_Modem_B-if00-port0"}));

  std::string port;
  EXPECT_TRUE(FindModemComPort("usb-Sim_Modem_B-if00-port0", port));
  EXPECT_EQ(port, b.device());
  // Each failed lookup must also empty the output, so "stale" turning into "" shows no earlier
  // value survives; "../x" and "" try a name reaching outside the directory and no name at all.
  for (const char* name : {"usb-Gone-if00", "notes.txt", "usb-Unknown", "../x", ""}) {
    port = "stale";
    EXPECT_FALSE(FindModemComPort(name, port)) << name;
    EXPECT_EQ(port, "") << name;
  }
}

TEST_F(Discovery, AMissingDirectoryListsNothing) {
  // A directory that does not exist gives an empty list rather than an error.
  SetModemDirectory(dir / "absent");
  EXPECT_TRUE(ListTapiModems().empty());
}

TEST_F(Discovery, AListedModemIsOpenedThroughItsLinkWithTheSpeedCascade) {
  ScriptedInteraction ui;
  ScopedUi scoped(ui);
  SimModem sim({"--speeds", "19200"});
  Link(sim.device(), "usb-Sim_Modem-if00");
  // TestModem gives 1 for a passed test and 0 for a failed one, as the tests in this file expect.
  EXPECT_EQ(TestModem("usb-Sim_Modem-if00", ""), 1);
  EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Initialised modem at 19200 bps",
                                                  "Modem successfully tested!"}));
  // The first command the simulator saw is the initialisation ATE0V1, sent once the cascade found
  // the 19200 bps speed.
  EXPECT_EQ(sim.Commands().front(), "ATE0V1");
}

TEST_F(Discovery, AListedModemLeftInDataModeIsRecoveredThroughItsLink) {
  ScriptedInteraction ui;
  ScopedUi scoped(ui);
  SimModem sim({"--speeds", "57600", "--data-mode"});
  Link(sim.device(), "usb-Sim_Modem-if00");
  EXPECT_EQ(TestModem("usb-Sim_Modem-if00", ""), 1);
  // Escaped and initialised, reset, initialised after the pause, opened once more.
  EXPECT_EQ(ui.Texts(), (std::vector<std::string>{
                            "Initialised modem at 57600 bps", "Initialised modem at 57600 bps",
                            "Initialised modem at 57600 bps", "Modem successfully tested!"}));
  const std::vector<std::string> record = sim.Record();
  // The recovery shows in the simulator's record: one escape from data mode at 57600 bps and
  // exactly one reset.
  EXPECT_NE(std::find(record.begin(), record.end(), "ESCAPED@57600"), record.end());
  EXPECT_EQ(std::count(record.begin(), record.end(), "RESET"), 1);
}

// A USB modem may come back under another device after its reset; its name still leads to
// it, because the link is resolved at every open.
TEST_F(Discovery, AfterTheResetTheNameIsResolvedAgain) {
  ScriptedInteraction ui;
  ScopedUi scoped(ui);
  SimModem before({"--speeds", "57600", "--data-mode"});
  SimModem after({"--speeds", "57600"});
  Link(before.device(), "usb-Sim_Modem-if00");
  // Waits up to 6000 × 5 ms = 30 s for the reset, then swaps the link: the new link is made under
  // a second name and renamed over the old one, so the name always resolves to one device or the
  // other.
  std::thread replug([&] {
    for (int i = 0; i < 6000; ++i) {
      const std::vector<std::string> r = before.Record();
      if (std::find(r.begin(), r.end(), "RESET") != r.end()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::string link = dir / "usb-Sim_Modem-if00";
    const std::string fresh = link + ".new";
    ::symlink(after.device().c_str(), fresh.c_str());
    std::rename(fresh.c_str(), link.c_str());
  });
  // The test passes only if the link is resolved again after the reset, since AT+CMGS=86 must
  // reach `after`, not `before`.
  EXPECT_EQ(TestModem("usb-Sim_Modem-if00", ""), 1);
  replug.join();
  const std::vector<std::string> commands = after.Commands();
  EXPECT_NE(std::find(commands.begin(), commands.end(), "AT+CMGS=86"), commands.end());
  EXPECT_EQ(ui.messages.back().text, "Modem successfully tested!");
}

TEST_F(Discovery, AnUnlistedNameFailsWithTheTestsMessageOnly) {
  ScriptedInteraction ui;
  ScopedUi scoped(ui);
  EXPECT_EQ(TestModem("usb-Not_There", ""), 0);
  EXPECT_EQ(
      ui.Texts(),
      (std::vector<std::string>{
          "Unable to access modem, ensure that it is powered on and passes diagnostic tests."}));
}

TEST_F(Discovery, ABusyListedPortIsRecoveredOnceThenReported) {
  ScriptedInteraction ui;
  ScopedUi scoped(ui);
  SimModem sim;
  Link(sim.device(), "usb-Sim_Modem-if00");
  // Another process keeps the simulator's device open, so every attempt to open it finds it busy.
  PortHoldingProcess holder(sim.device());
  ASSERT_GT(holder.pid(), 0);
  // The first try fails silently; the recovery of the port shows why it cannot be opened;
  // the test then reports the modem as unreachable.
  EXPECT_EQ(TestModem("usb-Sim_Modem-if00", ""), 0);
  // Exactly two messages: the recovery's account of why the port cannot be opened, then the test's
  // general one.
  ASSERT_EQ(ui.messages.size(), 2u);
  // Named by the link the user chose; the holder is found through it.
  EXPECT_EQ(
      ui.messages[0].text.rfind(
          "Unable to access modem at " + (dir / "usb-Sim_Modem-if00") + " -- Error 10 -- ", 0),
      0u)
      << ui.messages[0].text;
  EXPECT_NE(ui.messages[0].text.find("(process " + std::to_string(holder.pid()) + ")"),
            std::string::npos);
  // The test's own message carries no device name or error number.
  EXPECT_EQ(ui.messages[1].text,
            "Unable to access modem, ensure that it is powered on and passes diagnostic tests.");
  // The busy port was never opened, so the simulator records no command.
  EXPECT_TRUE(sim.Commands().empty());
}

}  // namespace
}  // namespace vyk::modem::test
