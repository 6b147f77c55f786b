// Modem names from a directory of links (as /dev/serial/by-id/ holds them) to simulator ports.
#include "modem/discovery.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "modem/modem_test.h"
#include "sim_modem.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"

namespace vyk::modem::test {
namespace {

using ::vyk::test::ScriptedInteraction;
using ::vyk::test::TempDir;

class Discovery : public ::testing::Test {
 protected:
  Discovery() { SetModemDirectoryForTests(dir.path()); }
  ~Discovery() override { SetModemDirectoryForTests(""); }
  void Link(const std::string& target, const std::string& name) {
    ASSERT_EQ(::symlink(target.c_str(), (dir / name).c_str()), 0);
  }
  TempDir dir;
  FastClock clock{10};
};

TEST_F(Discovery, ListsSerialDevicesSortedAndResolvesThem) {
  SimModem a, b;
  Link(b.device(), "usb-Sim_Modem_B-if00-port0");
  Link(a.device(), "usb-Sim_Modem_A-if00-port0");
  Link("/nonexistent/ttyUSB9", "usb-Gone-if00");          // dangling link
  vyk::test::WriteFile(dir / "notes.txt", "not a device");  // not a serial device
  EXPECT_EQ(ListTapiModems(),
            (std::vector<std::string>{"usb-Sim_Modem_A-if00-port0", "usb-Sim_Modem_B-if00-port0"}));

  std::string port;
  EXPECT_TRUE(FindModemComPort("usb-Sim_Modem_B-if00-port0", port));
  EXPECT_EQ(port, b.device());
  for (const char* name : {"usb-Gone-if00", "notes.txt", "usb-Unknown", "../x", ""}) {
    port = "stale";
    EXPECT_FALSE(FindModemComPort(name, port)) << name;
    EXPECT_EQ(port, "") << name;
  }
}

TEST_F(Discovery, AMissingDirectoryListsNothing) {
  SetModemDirectoryForTests(dir / "absent");
  EXPECT_TRUE(ListTapiModems().empty());
}

TEST_F(Discovery, AListedModemIsOpenedThroughItsLinkWithTheSpeedCascade) {
  ScriptedInteraction ui;
  ScopedUi scoped(ui);
  SimModem sim({"--speeds", "19200"});
  Link(sim.device(), "usb-Sim_Modem-if00");
  EXPECT_EQ(TestModem("usb-Sim_Modem-if00", ""), 1);
  EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Initialised modem at 19200 bps",
                                                  "Modem successfully tested!"}));
  EXPECT_EQ(sim.Commands().front(), "ATE0V1");
}

TEST_F(Discovery, AnUnlistedNameFailsWithTheTestsMessageOnly) {
  ScriptedInteraction ui;
  ScopedUi scoped(ui);
  EXPECT_EQ(TestModem("usb-Not_There", ""), 0);
  EXPECT_EQ(ui.Texts(), (std::vector<std::string>{
                            "Unable to access modem, ensure that it is powered on and passes "
                            "diagnostic tests."}));
}

TEST_F(Discovery, ABusyListedPortIsRecoveredOnceThenReported) {
  ScriptedInteraction ui;
  ScopedUi scoped(ui);
  SimModem sim;
  Link(sim.device(), "usb-Sim_Modem-if00");
  PortHoldingProcess holder(sim.device());
  ASSERT_GT(holder.pid(), 0);
  // The first try fails silently; the recovery of the port shows why it cannot be opened;
  // the test then reports the modem as unreachable.
  EXPECT_EQ(TestModem("usb-Sim_Modem-if00", ""), 0);
  ASSERT_EQ(ui.messages.size(), 2u);
  // Named by the link the user chose; the holder is found through it.
  EXPECT_EQ(ui.messages[0].text.rfind("Unable to access modem at " + (dir / "usb-Sim_Modem-if00") + " -- Error 10 -- ", 0), 0u)
      << ui.messages[0].text;
  EXPECT_NE(ui.messages[0].text.find("(process " + std::to_string(holder.pid()) + ")"), std::string::npos);
  EXPECT_EQ(ui.messages[1].text,
            "Unable to access modem, ensure that it is powered on and passes diagnostic tests.");
  EXPECT_TRUE(sim.Commands().empty());
}

}  // namespace
}  // namespace vyk::modem::test
