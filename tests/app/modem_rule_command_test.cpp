// "--ignore-modem-for-modemmanager DEVICE [--rules-dir DIR]" in this process, with a
// stand-in for udevadm (a test double: there is no udev here) and a pseudo-terminal as the
// modem's device.
#include "app/modem_rule_command.h"

#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "app/commands.h"
#include "modem/mm_ignore_rule.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"

namespace vyk::app {
namespace {

// Each test gets a pseudo-terminal whose slave path is the DEVICE argument, a temporary directory,
// and a scripted interaction that collects any message the command shows.
class ModemRuleCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // name receives the slave's path, such as /dev/pts/5.
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    // A udevadm script that only exits 0 is made executable, so every udevadm call the command
    // makes succeeds.
    std::string udevadm = test::WriteFile(dir / "udevadm", "#!/bin/sh\nexit 0\n");
    ::chmod(udevadm.c_str(), 0755);
    modem::UdevSetup s;
    s.udevadm = udevadm;
    // The default rules directory is a path that is never created; the first test checks it still
    // does not exist, which shows that --rules-dir is used instead.
    s.rulesDirectory = dir / "never-used/";
    modem::SetUdevSetup(s);
  }
  void TearDown() override {
    // A default-constructed setup replaces the script's, so later tests in the process do not
    // inherit it.
    modem::SetUdevSetup(modem::UdevSetup{});
    ::close(master);
    ::close(slave);
  }
  int master = -1, slave = -1;
  char name[256] = {};
  test::TempDir dir;
  test::ScriptedInteraction ui;
  // Members are built in declaration order, so ui exists before scope installs it, and scope is
  // destroyed before ui.
  ScopedUi scope{ui};
};

TEST_F(ModemRuleCommand, WritesTheRuleOnceIntoTheGivenDirectory) {
  const std::string rules = dir / "rules.d";
  const std::string file = rules + "/70-vyksms-modem.rules";
  ::mkdir(rules.c_str(), 0755);
  // Existing content must survive: the rule line is added after the administrator's own line.
  test::WriteFile(file, "# the administrator's own\n");
  EXPECT_EQ(RunModemRuleCommand({name, "--rules-dir", rules}), 0);
  // KERNEL matches the last component of the device path, so /dev/pts/5 gives "5".
  const std::string kernel = std::string(name).substr(std::string(name).rfind('/') + 1);
  const std::string line = "ACTION==\"add|change\", SUBSYSTEM==\"tty\", KERNEL==\"" + kernel +
                           "\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"";
  EXPECT_EQ(test::ReadFile(file), "# the administrator's own\n" + line + "\n");
  // A second run with the option before the device leaves the file unchanged, so the line is not
  // added twice and argument order does not matter.
  EXPECT_EQ(RunModemRuleCommand({"--rules-dir", rules, name}), 0);  // the option first
  EXPECT_EQ(test::ReadFile(file), "# the administrator's own\n" + line + "\n");
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "never-used"));
}

TEST_F(ModemRuleCommand, WrongArgumentsAndFailures) {
  // Among these are: no device, a bare "ttyUSB0", two devices, --rules-dir without a value, the
  // option alone, and an unknown option.
  const std::vector<std::vector<std::string>> wrong = {{},
                                                       {"ttyUSB0"},
                                                       {name, name},
                                                       {name, "--rules-dir"},
                                                       {"--rules-dir", dir.path()},
                                                       {name, "--other"}};
  // Every wrong argument list exits with 2, and the check below shows that none of them puts up a
  // message.
  for (const auto& args : wrong) EXPECT_EQ(RunModemRuleCommand(args), 2) << args.size();
  EXPECT_TRUE(ui.messages.empty());

  // Well-formed arguments naming a missing device exit with 1, show exactly one error message, and
  // write no rule file.
  EXPECT_EQ(RunModemRuleCommand({dir / "no-such-device", "--rules-dir", dir / "r"}), 1);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "No such device: " + dir / "no-such-device");
  EXPECT_EQ(ui.messages[0].icon, Icon::Error);
  EXPECT_FALSE(std::filesystem::exists(dir / "r/70-vyksms-modem.rules"));
}

TEST_F(ModemRuleCommand, ListedInTheCommandTable) {
  bool found = false;
  // found reflects the last entry with this name, which must run RunModemRuleCommand.
  for (const Command& c : Commands())
    if (std::string(c.name) == "--ignore-modem-for-modemmanager")
      found = c.run == RunModemRuleCommand;
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace vyk::app
