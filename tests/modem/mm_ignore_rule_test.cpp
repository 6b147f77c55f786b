// The udev rule that keeps ModemManager off a modem: its text for devices with and without
// udev's properties, the rule file kept line by line, the write with a stand-in for udevadm
// (a test double: there is no udev here), and the holder check on a real pseudo-terminal.
#include "modem/mm_ignore_rule.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "sim_modem.h"
#include "support/temp_dir.h"

namespace vyk::modem::test {
namespace {

// Each case gives a device path and udev properties. An ID_SERIAL with none of quote, glob, blank
// or emptiness becomes an ENV{ID_SERIAL} match. Otherwise the kernel name is used, taken from
// DEVNAME when present ("/dev/whatever" with DEVNAME "/dev/ttyS4" gives ttyS4) or else from the
// path. A kernel name that could break out of the quotes gives no rule.
TEST(ModemIgnoreRule, LineMatchesBySerialElseByKernelName) {
  struct Case {
    const char* name;
    std::string device;
    UdevProperties properties;
    std::string match;  // empty: no rule
  } cases[] = {
      {"serial",
       "/dev/ttyUSB0",
       {{"ID_SERIAL", "Quectel_EC25_0123"}, {"DEVNAME", "/dev/ttyUSB0"}},
       "ENV{ID_SERIAL}==\"Quectel_EC25_0123\""},
      {"serial with udev's other safe characters",
       "/dev/ttyACM1",
       {{"ID_SERIAL", "A.B-C:D+E@F#1=2"}},
       "ENV{ID_SERIAL}==\"A.B-C:D+E@F#1=2\""},
      {"no properties", "/dev/ttyUSB3", {}, "KERNEL==\"ttyUSB3\""},
      {"kernel name from DEVNAME",
       "/dev/whatever",
       {{"DEVNAME", "/dev/ttyS4"}},
       "KERNEL==\"ttyS4\""},
      {"quote in serial falls back",
       "/dev/ttyUSB0",
       {{"ID_SERIAL", "a\"b"}},
       "KERNEL==\"ttyUSB0\""},
      {"glob in serial falls back",
       "/dev/ttyUSB0",
       {{"ID_SERIAL", "Modem*"}},
       "KERNEL==\"ttyUSB0\""},
      {"blank in serial falls back", "/dev/ttyUSB0", {{"ID_SERIAL", "a b"}}, "KERNEL==\"ttyUSB0\""},
      {"empty serial falls back", "/dev/ttyUSB0", {{"ID_SERIAL", ""}}, "KERNEL==\"ttyUSB0\""},
      {"unsafe kernel name", "/dev/tty\"x", {}, ""},
      {"rule text in the name", "/dev/x\", RUN+=\"reboot", {}, ""},
      {"newline in the name", "/dev/tty\nUSB0", {}, ""},
  };
  for (const Case& c : cases) {
    std::string line = IgnoreRuleLine(c.device, c.properties);
    // An empty expected match means IgnoreRuleLine must return an empty string, so the full-rule
    // comparison is skipped.
    if (c.match.empty()) {
      EXPECT_EQ(line, "") << c.name;
      continue;
    }
    // Every rule shares the ACTION and SUBSYSTEM prefix and the ID_MM_DEVICE_IGNORE assignment;
    // only the match clause differs between cases.
    EXPECT_EQ(line, "ACTION==\"add|change\", SUBSYSTEM==\"tty\", " + c.match +
                        ", ENV{ID_MM_DEVICE_IGNORE}=\"1\"")
        << c.name;
  }
}

TEST(ModemIgnoreRule, PropertiesParsedFromUdevadmOutput) {
  // The input mixes \n and \r\n endings and has a line without '=', an empty key, an empty value
  // and a value that itself holds '='.
  UdevProperties p = ParseUdevProperties(
      "DEVPATH=/devices/pci0000:00/usb1/ttyUSB0\nDEVNAME=/dev/ttyUSB0\r\n"
      "ID_SERIAL=Sim_Modem_1\nnot a property\n=novalue\nEMPTY=\nLAST=x=y");
  // Five survive: DEVPATH, DEVNAME, ID_SERIAL, EMPTY and LAST. The line without '=' and the one
  // with an empty key are dropped, and the CR after DEVNAME's value is stripped.
  EXPECT_EQ(p.size(), 5u);
  EXPECT_EQ(p["DEVNAME"], "/dev/ttyUSB0");
  EXPECT_EQ(p["ID_SERIAL"], "Sim_Modem_1");
  EXPECT_EQ(p["EMPTY"], "");
  // Only the first '=' splits key from value.
  EXPECT_EQ(p["LAST"], "x=y");
  std::string noise;
  // 37 is odd, so each run of 256 steps yields every byte value, including NUL, CR and LF.
  for (int i = 0; i < 3000; ++i) noise += static_cast<char>((i * 37 + 11) % 256);
  ParseUdevProperties(noise);  // any bytes: no crash
}

TEST(ModemIgnoreRule, FileKeepsItsLinesAndGetsTheRuleOnce) {
  const std::string rule =
      "ACTION==\"add|change\", KERNEL==\"ttyUSB0\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"";
  struct Case {
    const char* name;
    std::string before, after;
  } cases[] = {
      {"new file", "",
       "# Modems that ModemManager leaves alone (written by vyksms-console).\n" + rule + "\n"},
      {"other lines kept", "# mine\nKERNEL==\"ttyS0\", MODE=\"0666\"\n",
       "# mine\nKERNEL==\"ttyS0\", MODE=\"0666\"\n" + rule + "\n"},
      {"no final line end", "# mine", "# mine\n" + rule + "\n"},
      {"already there", "# mine\n" + rule + "\n# after\n", "# mine\n" + rule + "\n# after\n"},
      {"already there with blanks and CR", "  " + rule + " \r\n", "  " + rule + " \r\n"},
      {"already there as the last line unended", "x\n" + rule, "x\n" + rule},
  };
  // A line equal to the rule after trimming blanks and a trailing CR counts as present. The text
  // then comes back unchanged, even without a final line end. Otherwise the rule is appended on a
  // line of its own, and a new file first gets a header comment.
  for (const Case& c : cases) EXPECT_EQ(WithRuleLine(c.before, rule), c.after) << c.name;
}

class RuleWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fake udevadm appends its arguments to udevadm.log and exits 1 if a file fail-<first
    // argument> exists. For "info" it prints DEVNAME from the --name= argument and ID_SERIAL from
    // the serial file, but only when that file exists.
    udevadm = vyk::test::WriteFile(
        dir / "udevadm",
        "#!/bin/sh\necho \"$*\" >> '" + dir.path() +
            "udevadm.log'\n"
            "[ -e '" +
            dir.path() + "fail-" +
            "'\"$1\" ] && exit 1\n"
            "case \"$1\" in info) [ -e '" +
            dir.path() +
            "serial' ] && printf 'DEVNAME=%s\\nID_SERIAL=%s\\n' \"${3#--name=}\" \"$(cat '" +
            dir.path() +
            "serial')\";; esac\n"
            "exit 0\n");
    ::chmod(udevadm.c_str(), 0755);
    // Points the code under test at this directory and the fake udevadm; TearDown resets to a
    // default setup so later tests start clean.
    UdevSetup s;
    s.rulesDirectory = dir / "rules.d/";
    s.udevadm = udevadm;
    SetUdevSetup(s);
  }
  void TearDown() override { SetUdevSetup(UdevSetup{}); }
  std::string File() { return dir / "rules.d/70-vyksms-modem.rules"; }

  vyk::test::TempDir dir;
  std::string udevadm;
};

TEST_F(RuleWrite, WritesOnceKeepsOtherLinesAndAsksUdevToReload) {
  SimModem sim;
  // With the serial file present, the fake reports an ID_SERIAL, so the rule matches by serial
  // rather than kernel name.
  vyk::test::WriteFile(dir / "serial", "Sim_GSM_Modem_0001");
  IgnoreRule rule = ModemIgnoreRule(sim.device());
  EXPECT_EQ(rule.file, File());
  EXPECT_EQ(rule.line,
            "ACTION==\"add|change\", SUBSYSTEM==\"tty\", ENV{ID_SERIAL}==\"Sim_GSM_Modem_0001\", "
            "ENV{ID_MM_DEVICE_IGNORE}=\"1\"");
  std::string error;
  ASSERT_TRUE(WriteModemIgnoreRule(sim.device(), &error)) << error;
  std::string first = vyk::test::ReadFile(File());
  // Framed by line ends: the rule follows the header on a line of its own.
  EXPECT_NE(first.find("\n" + rule.line + "\n"), std::string::npos) << first;
  struct stat st {};
  ASSERT_EQ(::stat(File().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(st.st_uid, ::geteuid());
  // The file must be mode 0644 and owned by the effective user and group.
  EXPECT_EQ(st.st_gid, ::getegid()) << "no shared group on a file udev runs as root";

  // Another line of the administrator's, then the same rule again: kept, not doubled.
  vyk::test::WriteFile(File(), first + "KERNEL==\"ttyS9\", MODE=\"0660\"\n");
  // The rule is already present, so the second write leaves everything, the administrator's added
  // line included, untouched.
  ASSERT_TRUE(WriteModemIgnoreRule(sim.device(), &error)) << error;
  EXPECT_EQ(vyk::test::ReadFile(File()), first + "KERNEL==\"ttyS9\", MODE=\"0660\"\n");
  // No leftover .tmp file may remain beside the rule file.
  EXPECT_FALSE(std::filesystem::exists(dir / "rules.d/.70-vyksms-modem.rules.tmp"));

  std::string log = vyk::test::ReadFile(dir / "udevadm.log");
  const std::string kernel = std::filesystem::path(sim.device()).filename().string();
  // The reload and the trigger must come in that order, back to back, with the trigger limited to
  // this device's kernel name.
  EXPECT_NE(
      log.find(
          "control --reload-rules\ntrigger --action=change --subsystem-match=tty --sysname-match=" +
          kernel + "\n"),
      std::string::npos)
      << log;
}

TEST_F(RuleWrite, FailuresSayWhyAndLeaveTheFileAlone) {
  SimModem sim;
  std::string error;
  // A missing path and a regular file (the fake script) are both refused before anything is
  // written.
  EXPECT_FALSE(WriteModemIgnoreRule(dir / "no-such-tty", &error));
  EXPECT_EQ(error, "No such device: " + dir / "no-such-tty");
  EXPECT_FALSE(WriteModemIgnoreRule(udevadm, &error));
  EXPECT_EQ(error, udevadm + " is not a serial device.");
  EXPECT_FALSE(std::filesystem::exists(File()));

  // udev cannot be asked to reload: the rule is in place, and the error says so.
  vyk::test::WriteFile(dir / "fail-control", "");
  EXPECT_FALSE(WriteModemIgnoreRule(sim.device(), &error));
  // rfind(..., 0) == 0 is a starts-with check.
  EXPECT_EQ(error.rfind(
                "The rule is in " + File() + ", but udev could not be told to reload its rules", 0),
            0u)
      << error;
  // No serial file exists here, so the rule written matches by KERNEL.
  EXPECT_NE(vyk::test::ReadFile(File()).find("KERNEL==\""), std::string::npos);

  // A rules directory that cannot be made.
  UdevSetup s = CurrentUdevSetup();
  s.rulesDirectory = dir / "plain/rules.d/";
  SetUdevSetup(s);
  // A regular file at "plain" makes creating plain/rules.d/ fail.
  vyk::test::WriteFile(dir / "plain", "a file, not a directory");
  EXPECT_FALSE(WriteModemIgnoreRule(sim.device(), &error));
  EXPECT_EQ(error.rfind("Cannot create " + dir / "plain/rules.d/", 0), 0u) << error;
}

// The elevated copy (pkexec sets PKEXEC_UID) writes into the system's rules directory and
// asks the system's udevadm, whatever a test or an option set: only the paths are looked at
// here, nothing is written.
TEST_F(RuleWrite, UnderPkexecTheSystemsRulesDirectoryWhateverWasSet) {
  // Without PKEXEC_UID, the fixture's rules directory is used.
  EXPECT_EQ(ModemRuleFile(), File());
  ::setenv("PKEXEC_UID", "1000", 1);
  EXPECT_EQ(ModemRuleFile(), "/etc/udev/rules.d/70-vyksms-modem.rules");
  EXPECT_EQ(CurrentUdevSetup().rulesDirectory, kUdevRulesDirectory);
  EXPECT_EQ(CurrentUdevSetup().udevadm, "udevadm");
  UdevSetup s;
  s.rulesDirectory = dir / "elsewhere/";
  SetUdevSetup(s);
  // A setup made under PKEXEC_UID is overridden by the system's directory.
  EXPECT_EQ(ModemRuleFile(), "/etc/udev/rules.d/70-vyksms-modem.rules");
  ::unsetenv("PKEXEC_UID");
  // Once the variable is gone, the setup made at the previous SetUdevSetup applies.
  EXPECT_EQ(ModemRuleFile(), dir / "elsewhere/70-vyksms-modem.rules");
}

TEST(ModemIgnoreRule, HolderSeenByName) {
  SimModem sim;
  EXPECT_FALSE(HeldByModemManager(sim.device()));
  // The holder keeps the port open for as long as it lives, which flips the check to true.
  PortHoldingProcess holder(sim.device());
  ASSERT_GT(holder.pid(), 0);
  EXPECT_TRUE(HeldByModemManager(sim.device()));
  EXPECT_FALSE(HeldByModemManager("/dev/no-such-device"));
}

// As a user who cannot see root's open files: a busy port while ModemManager runs.
TEST(ModemIgnoreRule, HolderHiddenFromAUserIsInferredFromABusyPort) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the check as another user";
  SimModem held, free;
  PortHoldingProcess holder(held.device());
  ASSERT_GT(holder.pid(), 0);
  // The child drops to uid and gid 65534 and exits 1 if held, 0 if free and 3 if the drop fails.
  // -1 is returned when the child did not exit normally.
  auto asNobody = [](const std::string& device) {
    ::chmod(device.c_str(), 0666);  // the user may open it, unless it is held exclusively
    pid_t pid = ::fork();
    if (pid == 0) {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
      ::_exit(HeldByModemManager(device) ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  // The held port reads as held even though this user cannot see the holder's open files.
  EXPECT_EQ(asNobody(held.device()), 1);
  EXPECT_EQ(asNobody(free.device()), 0);
}

}  // namespace
}  // namespace vyk::modem::test
