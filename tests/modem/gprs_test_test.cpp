// The GPRS connection test: the page's side (MODEMTEST.INI, the second instance, the
// result) and the test instance's side against the libwaplink.so test double.
#include "modem/gprs_test.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "companion/directories.h"
#include "companion/link_bindings.h"
#include "config/paths.h"
#include "config/profile.h"
#include "modem/discovery.h"
#include "sim_modem.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"
#include "waplink_double.h"

namespace vyk::modem::test {
namespace {

using ::vyk::test::ReadFile;
using ::vyk::test::ScriptedInteraction;
using ::vyk::test::WriteFile;

// The program-data directory of this test program, fixed before the first test runs.
struct DataDirectory {
  // Ends with a slash, so files are named by plain concatenation such as g_data.path +
  // "started.txt".
  std::string path;
  DataDirectory() {
    // mkdtemp fills in the X's of the array itself, so `pattern` holds the created directory's
    // name after the call.
    char pattern[] = "/tmp/vyk-gprs-XXXXXX";
    path = ::mkdtemp(pattern) ? std::string(pattern) + "/" : "/tmp/";
    ::setenv("VYKSMS_DATA_DIR", path.c_str(), 1);
  }
  ~DataDirectory() { std::filesystem::remove_all(path); }
};
// A global, so the directory exists and VYKSMS_DATA_DIR is set during static initialisation,
// before the framework runs any test.
DataDirectory g_data;

std::string Ini() { return config::ModemTestIniPath(); }
// The Result the instance left for the page, compared in the tests as plain text.
std::string Result() { return ReadGprsResult(); }

// ---- The test instance ----------------------------------------------------------------

class GprsInstance : public ::testing::Test {
 protected:
  // Removes any hand-off file first, so each test starts from the five settings written here
  // alone; the reboot action is replaced by a counter, and the test double's log and counters
  // start empty.
  GprsInstance() {
    ::unlink(Ini().c_str());
    Use(VYK_WAPLINK_DOUBLE_FULL_DIR);
    WapLinkDouble_Reset();
    // Returning true stands for a reboot that was started; the tests only count calls.
    SetRebootActionForTests([this] {
      ++reboots;
      return true;
    });
    Write("WAPGatewayIP", "10.0.0.1");
    Write("APN", "internet");
    Write("APNLogin", "user");
    Write("APNPass", "secret");
    Write("ModemName", "usb-Sim_Modem-if00");
  }
  // Undoes the library directory and the bindings, so the next fixture binds the double again
  // through Use.
  ~GprsInstance() override {
    SetRebootActionForTests(nullptr);
    companion::SetLinkLibraryDirectoryForTests("");
    companion::ResetLinkBindingsForTests();
  }
  // The bindings are reset right after the directory changes, so a test that switches to another
  // build of the double mid-test gets that build's exports.
  static void Use(const char* dir) {
    companion::SetLinkLibraryDirectoryForTests(dir);
    companion::ResetLinkBindingsForTests();
  }
  // ASSERT in a static void helper leaves only the helper; the test then fails on the setting that
  // is missing.
  static void Write(const char* key, const char* value) {
    ASSERT_TRUE(config::WriteProfileString(Ini(), "ModemTest", key, value));
  }

  ScriptedInteraction ui;
  ScopedUi scoped{ui};
  // Counts calls of the reboot action; stays 0 unless a reboot was accepted.
  int reboots = 0;
};

// Only 691 and 799 bring a "RAS Error" line with their text; 1 has a text of its own, and 599, 800
// and -5 give the bare "Connection Failed".
TEST_F(GprsInstance, DialResultsBecomeTheirResultTexts) {
  struct Case {
    int dial;
    const char* result;
    bool success;
  } cases[] = {
      {0, "Connection Test OK!", true},
      {1, "Unable to connect to WAP Gateway", false},
      {691,
       "Connection Failed\r\nRAS Error 691\r\nAccess was denied because the username and/or "
       "password was invalid on the domain.",
       false},
      {799, "Connection Failed\r\nRAS Error 799\r\nDial-up networking error 799.", false},
      {599, "Connection Failed", false},
      {800, "Connection Failed", false},
      {-5, "Connection Failed", false},
  };
  for (const Case& c : cases) {
    WapLinkDouble_Reset();
    WapLinkDouble_SetDialResult(c.dial);
    EXPECT_EQ(RunGprsTest(), c.success) << c.dial;
    EXPECT_EQ(Result(), c.result) << c.dial;
    // Hang-up is expected only after a successful dial (result 0), while the modem is released
    // once in every case.
    EXPECT_EQ(WapLinkDouble_Calls("WSPRasHangUp"), c.dial == 0 ? 1 : 0) << c.dial;
    EXPECT_EQ(WapLinkDouble_Calls("ModemRelease"), 1) << c.dial;
  }
  // The instance side shows no message box for any dial result; its answer travels in Result only.
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(GprsInstance, DialsTheModemsOwnConnectionWithTheHandedOverSettings) {
  EXPECT_TRUE(RunGprsTest());
  std::string log = WapLinkDouble_Log();
  EXPECT_NE(log.find("ModemAllocate(usb-Sim_Modem-if00,30000"), std::string::npos) << log;
  // The connection is named "Modem: " plus the modem name, followed by APN, login, password and
  // gateway address in that order.
  EXPECT_NE(log.find("WSPRasDial(Modem: usb-Sim_Modem-if00,internet,user,secret,10.0.0.1)"),
            std::string::npos)
      << log;
  // The hang-up names the same connection the dial used.
  EXPECT_NE(log.find("WSPRasHangUp(Modem: usb-Sim_Modem-if00)"), std::string::npos) << log;
}

TEST_F(GprsInstance, RefusedAllocationDialsNothing) {
  // With the allocation refused there is nothing to dial and nothing to release.
  WapLinkDouble_SetAllocateResult(0);
  EXPECT_FALSE(RunGprsTest());
  EXPECT_EQ(Result(), "Unable to allocate modem, modem in use by VykSMS");
  EXPECT_EQ(WapLinkDouble_Calls("WSPRasDial"), 0);
  EXPECT_EQ(WapLinkDouble_Calls("ModemRelease"), 0);
}

// The double without its optional exports gives no error text: the RAS line ends at its line
// break.
TEST_F(GprsInstance, WithoutTheOptionalExportsTheErrorTextIsLeftOut) {
  Use(VYK_WAPLINK_DOUBLE_NO_OPTIONAL_DIR);
  WapLinkDouble_SetDialResult(691);
  EXPECT_FALSE(RunGprsTest());
  EXPECT_EQ(Result(), "Connection Failed\r\nRAS Error 691\r\n");
}

// A library directory whose double cannot be loaded gives "Internal Error" as the Result.
TEST_F(GprsInstance, AnAbsentLibraryIsAnInternalError) {
  Use(VYK_WAPLINK_DOUBLE_BROKEN_DIR);
  EXPECT_FALSE(RunGprsTest());
  EXPECT_EQ(Result(), "Internal Error");
}

TEST_F(GprsInstance, ContextDefinitionFollowsTheIdentifierAnswers) {
  struct Case {
    // The answers of the first lookup, the assignment and the second lookup, what the driver
    // update returns, then the expected numbers of lookups, assignments and updates.
    unsigned first, assign, second;
    int updated;
    int lookups, assigns, updates;
  } cases[] = {
      {7, 9, 9, 1, 1, 0, 0},              // already defined
      {0x10000, 9, 0x20009, 1, 2, 1, 0},  // only the low 16 bits count
      {0, 0, 0, 1, 1, 1, 0},              // none can be given
      {0, 4, 4, 1, 2, 1, 0},              // the lookup now finds it
      {0, 4, 0, 0, 2, 1, 1},              // driver not updated: dial on without a question
      {0, 4, 0, 1, 2, 1, 1},              // updated, reboot declined: dial on
  };
  for (const Case& c : cases) {
    WapLinkDouble_Reset();
    WapLinkDouble_SetCidAnswers(c.first, c.assign, c.second);
    WapLinkDouble_SetUpdateInitStrings(c.updated);
    // A reboot question comes only after an update that reports success, so only then is No
    // scripted.
    if (c.updates && c.updated) ui.Script({Answer::No});
    EXPECT_TRUE(RunGprsTest());
    std::string log = WapLinkDouble_Log();
    int lookups = 0, assigns = 0;
    // "ModemGetCIDForAPN(usb-Sim_Modem-if00,internet," is 18 + 18 + 1 + 8 + 1 = 46 characters, so
    // log[at + 46] is the first character of the third argument: '0' marks a lookup, anything else
    // an assignment.
    for (std::size_t at = 0;
         (at = log.find("ModemGetCIDForAPN(usb-Sim_Modem-if00,internet,", at)) != std::string::npos;
         ++at)
      (log[at + 46] == '0' ? lookups : assigns)++;
    EXPECT_EQ(lookups, c.lookups) << log;
    EXPECT_EQ(assigns, c.assigns) << log;
    EXPECT_EQ(WapLinkDouble_Calls("ModemDriverUpdateInitStrings"), c.updates) << log;
    EXPECT_EQ(WapLinkDouble_Calls("WSPRasDial"), 1);
    // One message exactly when the reboot question was asked, that is, when the update was made
    // and reported success.
    EXPECT_EQ(ui.messages.size(), static_cast<std::size_t>(c.updates && c.updated)) << log;
    ui.messages.clear();
  }
  // No row accepts a reboot, so the action never runs.
  EXPECT_EQ(reboots, 0);
}

TEST_F(GprsInstance, NoContextDefinitionForAnotherConnectionOrWithoutApn) {
  // A connection of another name skips the context lookup and is dialled under that name.
  Write("DialUpProfile", "My Provider");
  EXPECT_TRUE(RunGprsTest());
  EXPECT_EQ(WapLinkDouble_Calls("ModemGetCIDForAPN"), 0);
  EXPECT_NE(std::string(WapLinkDouble_Log()).find("WSPRasDial(My Provider,"), std::string::npos);

  // A "modem:" connection in any letter case counts as a modem's own; its name is taken from after
  // the prefix, and with an empty APN no context is looked up.
  Write("DialUpProfile", "modem: other-modem");  // letter case ignored
  Write("APN", "");
  EXPECT_TRUE(RunGprsTest());
  EXPECT_EQ(WapLinkDouble_Calls("ModemGetCIDForAPN"), 0);
  Write("APN", "internet");
  EXPECT_TRUE(RunGprsTest());
  // The lookup names the modem from the connection, other-modem, not the ModemName setting.
  EXPECT_NE(std::string(WapLinkDouble_Log()).find("ModemGetCIDForAPN(other-modem,internet,0)"),
            std::string::npos);
}

TEST_F(GprsInstance, UpdatedDriverAsksToRebootAndYesRebootsWithoutDialling) {
  // First lookup 0 and second 0 with an assignment of 3 between them lead to the driver update,
  // which reports 1, so the question is asked.
  WapLinkDouble_SetCidAnswers(0, 3, 0);
  WapLinkDouble_SetUpdateInitStrings(1);
  ui.Script({Answer::Yes});
  EXPECT_FALSE(RunGprsTest());
  ASSERT_EQ(ui.messages.size(), 1u);
  const Message& q = ui.messages[0];
  EXPECT_EQ(
      q.text,
      "VykSMS has updated your modem driver settings to enable GPRS connectivity.\r\n\r\n"
      "Your system must be rebooted to apply these updates.\r\n\r\nDo you wish to reboot now?");
  EXPECT_EQ(q.icon, Icon::Question);
  EXPECT_EQ(q.buttons, Buttons::YesNo);
  EXPECT_TRUE(q.foreground);
  // A foreground question that belongs to no window.
  EXPECT_FALSE(q.owned);
  EXPECT_EQ(reboots, 1);
  // Yes reboots, dials nothing, and still releases the allocated modem.
  EXPECT_EQ(Result(), "Please restart your system before continuing");
  EXPECT_EQ(WapLinkDouble_Calls("WSPRasDial"), 0);
  EXPECT_EQ(WapLinkDouble_Calls("ModemRelease"), 1);
}

// The page gives up by removing the hand-off file: a dial in progress is hung up at once,
// the modem goes back, and no Result makes the file anew.
TEST_F(GprsInstance, AFileTakenAwayMeanwhileHangsUpAndWritesNothing) {
  // The double's dial takes 20 s, well beyond the wait below, so removing the file is what ends
  // it.
  WapLinkDouble_SetDialWait(20000);
  bool passed = true;
  std::thread instance([&] { passed = RunGprsTest(); });
  // 300 ms of real time is taken to be long enough for the instance to reach the dial.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(WapLinkDouble_Calls("WSPRasDial"), 1) << "dialling by now";
  const auto removed = std::chrono::steady_clock::now();
  ASSERT_EQ(::unlink(Ini().c_str()), 0);
  instance.join();
  const auto ended = std::chrono::steady_clock::now();
  EXPECT_FALSE(passed);
  // Removal is expected to end the dial within a second, far short of its 20 s.
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(ended - removed).count(), 1000);
  EXPECT_EQ(WapLinkDouble_Calls("WSPRasHangUp"), 1);
  EXPECT_EQ(WapLinkDouble_Calls("ModemRelease"), 1);
  // Hung up and released, yet the file is not made again by a Result.
  EXPECT_FALSE(std::filesystem::exists(Ini()));
  EXPECT_TRUE(ui.messages.empty());

  // Gone before the instance looked: nothing is allocated, nothing written.
  WapLinkDouble_Reset();
  // The file was removed above and nothing recreated it, so this run allocates nothing and writes
  // nothing.
  EXPECT_FALSE(RunGprsTest());
  EXPECT_EQ(WapLinkDouble_Calls("ModemAllocate"), 0);
  EXPECT_FALSE(std::filesystem::exists(Ini()));
}

TEST_F(GprsInstance, WithoutAdministratorRightsTheRefusalIsWrittenAndShown) {
  // Without administrator rights the refusal is both written as the Result and shown as an error
  // box, not in the foreground, and the modem is not allocated.
  RunModemTestSwitch(false);
  EXPECT_EQ(Result(), "Administrative rights are required for this test.");
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Administrative rights are required for this test.");
  EXPECT_EQ(ui.messages[0].icon, Icon::Error);
  EXPECT_FALSE(ui.messages[0].foreground);
  EXPECT_EQ(WapLinkDouble_Calls("ModemAllocate"), 0);

  RunModemTestSwitch(true);
  // With rights the same switch runs the test, which the double lets pass.
  EXPECT_EQ(Result(), "Connection Test OK!");
}

// ---- The page's side ------------------------------------------------------------------

TEST(GprsAddress, IsCheckedAndRewritten) {
  struct Case {
    const char* in;
    bool ok;
    const char* out;
  } cases[] = {
      {"010.1.1.1", true, "10.1.1.1"},
      {"10.0.0.1", true, "10.0.0.1"},
      {"http://10.0.0.1:8080", true, "http:10.0.0.1:8080"},
      {"HTTP://wap.example", true, "HTTP:wap.example"},
      {"http:x", true, "http:x"},
      {"http://010.2.3.4", true, "http:10.2.3.4"},
      {"http://wap.example  ", true, "http:wap.example"},  // trailing blanks cut
      {"http://", true, "http:"},                          // not "http:0.0.0.0"
      {"256.1.1.1", false, ""},
      {"1.2.3.4.5", false, ""},
      {"wap.example", false, ""},
      {"wap: 10.2.3.4", false, ""},
  };
  for (const Case& c : cases) {
    std::string address = c.in;
    EXPECT_EQ(CheckWapGatewayAddress(address), c.ok) << c.in;
    if (c.ok) {
      EXPECT_EQ(address, c.out) << c.in;
    }
  }
}

TEST(GprsCommand, ElevatesThroughPkexecUnlessAdministrator) {
  EXPECT_EQ(GprsTestCommand("/opt/vyk/vyksms-console", true),
            (std::vector<std::string>{"/opt/vyk/vyksms-console", "/MODEMTEST"}));
  // pkexec clears the environment: the data directory goes as an argument, and the copy
  // relays its boxes instead of asking on a terminal.
  const std::vector<std::string> elevated = {"pkexec",           "/opt/vyk/vyksms-console",
                                             "--data-dir",       companion::ProgramDataDirectory(),
                                             "--relay-messages", "/MODEMTEST"};
  EXPECT_EQ(GprsTestCommand("/opt/vyk/vyksms-console", false), elevated);
  // A modem directory set for the page is passed on as --modem-dir to an instance run without
  // elevation.
  SetModemDirectory("/tmp/bench-modems/");
  EXPECT_EQ(GprsTestCommand("/opt/vyk/vyksms-console", true),
            (std::vector<std::string>{"/opt/vyk/vyksms-console", "--modem-dir",
                                      "/tmp/bench-modems/", "/MODEMTEST"}));
  // The elevated copy takes no modem directory: it refuses every option but those two.
  EXPECT_EQ(GprsTestCommand("/opt/vyk/vyksms-console", false), elevated);
  // The empty path clears the setting again, so later tests see none.
  SetModemDirectory("");
}

class GprsPage : public ::testing::Test {
 protected:
  GprsPage() {
    input.mmsServerUrl = "http://mms.example/";
    input.wapGateway = "http://010.0.0.1:9201";
    input.apn = "internet";
    input.apnLogin = "user";
    input.apnPassword = "secret";
    input.modemName = "usb-Sim_Modem-if00";
    hooks.focus = [this](GprsField f) { focused.push_back(f); };
    hooks.addModem = [this] { ++addModem; };
    SetGprsAdministratorTestForTests([] { return true; });
    // A stand-in for the second instance: records how it was started and what it was
    // handed, and answers with the next line of results.txt.
    script = g_data.path + "instance.sh";
    WriteFile(script,
              "#!/bin/sh\n"
              "d=\"$VYKSMS_DATA_DIR\"\n"
              "echo \"$*\" >> \"$d/started.txt\"\n"
              "n=$(wc -l < \"$d/started.txt\" | tr -d ' ')\n"
              "cp \"$d/MODEMTEST.INI\" \"$d/handed-over-$n.ini\"\n"
              "line=$(sed -n \"${n}p\" \"$d/results.txt\")\n"
              "sed -i '/^Result=/d' \"$d/MODEMTEST.INI\"\n"
              "[ -n \"$line\" ] && printf 'Result=%s\\n' \"$line\" >> \"$d/MODEMTEST.INI\"\n"
              "exit 0\n");
    ::chmod(script.c_str(), 0755);
    SetGprsTestExecutableForTests(script);
    ::unlink(Ini().c_str());
    // The data directory lives for the whole program, so files left by earlier tests are removed.
    for (const char* f : {"started.txt", "results.txt", "handed-over-1.ini", "handed-over-2.ini"})
      ::unlink((g_data.path + f).c_str());
  }
  ~GprsPage() override {
    SetGprsTestExecutableForTests("");
    SetGprsAdministratorTestForTests(nullptr);
  }
  std::string Started() { return ReadFile(g_data.path + "started.txt"); }

  GprsTestInput input;
  GprsTestHooks hooks;
  std::vector<GprsField> focused;
  int addModem = 0;
  std::string script;
  ScriptedInteraction ui;
  ScopedUi scoped{ui};
};

TEST_F(GprsPage, ValidationStopsAtTheFirstMissingField) {
  struct Case {
    // Breaks the valid input; the remaining fields give the expected message, the one field
    // focused, and whether adding a modem was requested.
    void (*change)(GprsTestInput&);
    const char* message;
    GprsField field;
    int addModem;
  } cases[] = {
      {[](GprsTestInput& i) {
         i.mmsServerUrl.clear();
         i.modemName.clear();
       },
       "MMS Server URL is Required!", GprsField::MmsServerUrl, 0},
      {[](GprsTestInput& i) {
         i.modemName.clear();
         i.wapGateway.clear();
       },
       "Please select a modem", GprsField::ChangeModem, 1},
      {[](GprsTestInput& i) { i.wapGateway.clear(); }, "WAP Gateway Address is Required!",
       GprsField::WapGateway, 0},
      {[](GprsTestInput& i) { i.wapGateway = "  \t "; }, "WAP Gateway Address is Required!",
       GprsField::WapGateway, 0},
      {[](GprsTestInput& i) { i.wapGateway = "256.1.1.1"; }, "Invalid WAP Gateway Address",
       GprsField::WapGateway, 0},
  };
  for (const Case& c : cases) {
    GprsTestInput in = input;
    c.change(in);
    focused.clear();
    addModem = 0;
    ui.messages.clear();
    // Validation fails before anything starts: one error box, one field focused.
    EXPECT_EQ(StartGprsTest(in, hooks), TestOutcome::Failed);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, c.message);
    EXPECT_EQ(ui.messages[0].icon, Icon::Error);
    EXPECT_EQ(focused, std::vector<GprsField>{c.field});
    EXPECT_EQ(addModem, c.addModem);
  }
  // A failed validation starts no instance and writes no hand-off file.
  EXPECT_FALSE(std::filesystem::exists(g_data.path + "started.txt"));
  EXPECT_FALSE(std::filesystem::exists(Ini()));
}

TEST_F(GprsPage, SuccessIsShownAndTheFileRemoved) {
  // A stale file that must not leak into the hand-off.
  WriteFile(Ini(), "[Old]\nStale=1\n");
  WriteFile(g_data.path + "results.txt", "Connection Test OK!\n");
  EXPECT_EQ(StartGprsTest(input, hooks), TestOutcome::Passed);
  EXPECT_EQ(Started(), "/MODEMTEST\n");
  // Written anew: no old content, the checked address, no DialUpProfile for the standard
  // connection.
  const std::string handed = g_data.path + "handed-over-1.ini";
  EXPECT_EQ(ReadFile(handed).find("Stale"), std::string::npos);
  EXPECT_EQ(config::ReadProfileString(handed, "ModemTest", "WAPGatewayIP"), "http:010.0.0.1:9201");
  EXPECT_EQ(config::ReadProfileString(handed, "ModemTest", "APN"), "internet");
  EXPECT_EQ(config::ReadProfileString(handed, "ModemTest", "APNLogin"), "user");
  EXPECT_EQ(config::ReadProfileString(handed, "ModemTest", "APNPass"), "secret");
  EXPECT_EQ(config::ReadProfileString(handed, "ModemTest", "ModemName"), "usb-Sim_Modem-if00");
  // Five keys only: the standard connection adds no DialUpProfile and nothing writes a Result
  // before the instance runs.
  EXPECT_EQ(config::ReadProfileKeys(handed, "ModemTest").size(), 5u);

  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Connection Test OK!");
  EXPECT_EQ(ui.messages[0].icon, Icon::Information);
  EXPECT_EQ(ui.messages[0].buttons, Buttons::Ok);
  // The wait dialog is recorded as title and text joined by "|".
  EXPECT_EQ(ui.waitDialogs,
            std::vector<std::string>{
                "Test in Progress|Connection test in progress.\r\n\r\nPlease be patient..."});
  EXPECT_EQ(ui.waitDialogsOpen, 0);
  EXPECT_EQ(ui.waitDepth, 0);
  // The hand-off file is removed once the result is read.
  EXPECT_FALSE(std::filesystem::exists(Ini()));
}

TEST_F(GprsPage, FailureOffersRetryAndANonStandardConnectionIsHandedOver) {
  input.standardConnection = false;
  input.dialUpProfile = "My Provider";
  // The first line fails the first run; the second line, in lower case, answers the Retry.
  WriteFile(g_data.path + "results.txt",
            "Unable to allocate modem, modem in use by VykSMS\nconnection test ok!\n");
  ui.Script({Answer::Retry});
  EXPECT_EQ(StartGprsTest(input, hooks), TestOutcome::Passed);
  EXPECT_EQ(Started(), "/MODEMTEST\n/MODEMTEST\n");
  EXPECT_EQ(
      config::ReadProfileString(g_data.path + "handed-over-1.ini", "ModemTest", "DialUpProfile"),
      "My Provider");
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[0].text, "Unable to allocate modem, modem in use by VykSMS");
  EXPECT_EQ(ui.messages[0].icon, Icon::Error);
  EXPECT_EQ(ui.messages[0].buttons, Buttons::RetryCancel);
  // The second run passes though its text reads "connection test ok!".
  EXPECT_EQ(ui.messages[1].icon, Icon::Information);  // "OK!" in any letter case
  EXPECT_FALSE(std::filesystem::exists(Ini()));
}

// On Retry the elevation may be refused: no instance runs and nothing is written. The old
// error must not come back as if it were this run's result.
TEST_F(GprsPage, RetryStartsWithoutThePreviousResult) {
  const std::string refusing = g_data.path + "refused-on-retry.sh";
  // Writes a Result on the first run only and always exits with 126, so a Retry has no answer of
  // its own.
  WriteFile(refusing,
            "#!/bin/sh\n"
            "d=\"$VYKSMS_DATA_DIR\"\n"
            "echo \"$*\" >> \"$d/started.txt\"\n"
            "n=$(wc -l < \"$d/started.txt\" | tr -d ' ')\n"
            "cp \"$d/MODEMTEST.INI\" \"$d/handed-over-$n.ini\"\n"
            "[ \"$n\" = 1 ] && printf 'Result=Unable to allocate modem, modem in use by VykSMS\\n' "
            ">> \"$d/MODEMTEST.INI\"\n"
            "exit 126\n");
  ::chmod(refusing.c_str(), 0755);
  SetGprsTestExecutableForTests(refusing);
  ui.Script({Answer::Retry});
  // Nothing came back from the second run, so the test fails without a second message.
  EXPECT_EQ(StartGprsTest(input, hooks), TestOutcome::Failed);
  EXPECT_EQ(Started(), "/MODEMTEST\n/MODEMTEST\n");
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].buttons, Buttons::RetryCancel);
  // The second run found the settings but no Result.
  const std::string second = g_data.path + "handed-over-2.ini";
  EXPECT_EQ(config::ReadProfileString(second, "ModemTest", "APN"), "internet");
  const std::vector<std::string> keys = config::ReadProfileKeys(second, "ModemTest");
  // The page writes the hand-off anew before the Retry, so no Result from the first run remains in
  // it.
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "Result"), 0);
  EXPECT_FALSE(std::filesystem::exists(Ini()));
}

TEST_F(GprsPage, CancelStopsTheWaitAtOnceWithoutAMessage) {
  const std::string slow = g_data.path + "slow-cancelled.sh";
  // exec makes the sleep itself the started process, so it is that process that outlasts the
  // Cancel.
  WriteFile(slow, "#!/bin/sh\nexec sleep 30\n");
  ::chmod(slow.c_str(), 0755);
  SetGprsTestExecutableForTests(slow);
  CancelToken token;
  hooks.cancel = &token;
  std::chrono::steady_clock::time_point cancelledAt;
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cancelledAt = std::chrono::steady_clock::now();
    token.Cancel();
  });
  EXPECT_EQ(StartGprsTest(input, hooks), TestOutcome::Cancelled);
  const auto returned = std::chrono::steady_clock::now();
  canceller.join();
  // The wait must end within a second of Cancel, long before the 30 s sleep.
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(returned - cancelledAt).count(),
            1000);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(ui.waitDialogsOpen, 0);
  EXPECT_EQ(ui.waitDepth, 0);
  EXPECT_FALSE(std::filesystem::exists(Ini()));

  // A token cancelled before the start runs nothing.
  ::unlink((g_data.path + "started.txt").c_str());
  SetGprsTestExecutableForTests(script);
  // The token stays cancelled from above, so nothing is started.
  EXPECT_EQ(StartGprsTest(input, hooks), TestOutcome::Cancelled);
  EXPECT_FALSE(std::filesystem::exists(g_data.path + "started.txt"));
}

// The wait dialog offers Cancel when the page gives a token; pressing it ends the wait at
// once, quietly, and leaves no hand-off file.
TEST_F(GprsPage, TheWaitDialogsCancelEndsTheTest) {
  const std::string slow = g_data.path + "slow-for-cancel.sh";
  WriteFile(slow, "#!/bin/sh\nexec sleep 30\n");
  ::chmod(slow.c_str(), 0755);
  SetGprsTestExecutableForTests(slow);
  CancelToken token;
  hooks.cancel = &token;
  bool pressed = false;
  std::thread user([&] {
    // Polls for up to 100 × 20 ms = 2 s; PressWaitDialogCancel gives false until a wait dialog
    // with Cancel is open.
    for (int i = 0; i < 100 && !pressed; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      pressed = ui.PressWaitDialogCancel();
    }
  });
  EXPECT_EQ(StartGprsTest(input, hooks), TestOutcome::Cancelled);
  user.join();
  EXPECT_TRUE(pressed);
  EXPECT_TRUE(token.Cancelled());
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(ui.waitDialogsOpen, 0);
  EXPECT_FALSE(std::filesystem::exists(Ini()));

  // Without a token there is no Cancel to press.
  hooks.cancel = nullptr;
  SetGprsTestExecutableForTests(script);
  WriteFile(g_data.path + "results.txt", "Connection Test OK!\n");
  EXPECT_EQ(StartGprsTest(input, hooks), TestOutcome::Passed);
  // The test has ended and no token was given, so there is no Cancel to press.
  EXPECT_FALSE(ui.PressWaitDialogCancel());
}

// Cancel reaches an instance elevated through pkexec, which takes no signal from the page:
// the Console itself as the instance, behind a stand-in for pkexec that makes it ignore
// SIGTERM, dialling through the test double for 30 s. It ends soon after Cancel, without a
// Result and without making MODEMTEST.INI again.
TEST_F(GprsPage, CancelEndsAnInstanceThatTakesNoSignal) {
  if (::geteuid() != 0) GTEST_SKIP() << "the instance needs administrator rights to dial";
  const std::string bin = g_data.path + "elevation/";
  std::filesystem::create_directories(bin);
  const std::string pidFile = g_data.path + "instance.pid";
  ::unlink(pidFile.c_str());
  // exec keeps the shell's pid, so the pid written is the Console's; an ignored SIGTERM stays
  // ignored across exec, and the two variables point the Console at the double and make its dial
  // take 30 s.
  WriteFile(bin + "pkexec", "#!/bin/sh\necho $$ > '" + pidFile +
                                "'\ntrap '' TERM\n"
                                "LD_LIBRARY_PATH='" VYK_WAPLINK_DOUBLE_FULL_DIR
                                "' WAPLINK_DOUBLE_DIAL_WAIT_MS=30000 exec \"$@\"\n");
  ::chmod((bin + "pkexec").c_str(), 0755);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  ::setenv("PATH", (bin.substr(0, bin.size() - 1) + ":" + path).c_str(), 1);
  SetGprsTestExecutableForTests(BinDirectory() + "/vyksms-console");
  SetGprsAdministratorTestForTests([] { return false; });  // through "pkexec"
  ui.Script({Answer::Yes});                                // to the elevation question
  CancelToken token;
  hooks.cancel = &token;
  std::thread user([&] {
    // Cancel once the instance has had time to start dialling.
    for (int i = 0; i < 200 && !std::filesystem::exists(pidFile); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ui.PressWaitDialogCancel();
  });
  const TestOutcome outcome = StartGprsTest(input, hooks);
  user.join();
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(outcome, TestOutcome::Cancelled);
  const pid_t pid = static_cast<pid_t>(std::atoi(ReadFile(pidFile).c_str()));
  ASSERT_GT(pid, 0);
  bool ended = false;
  for (int i = 0; i < 150 && !ended; ++i) {
    // ESRCH from kill(pid, 0) means no such process, a zombie not yet collected included; polled
    // for up to 150 × 20 ms = 3 s.
    ended = ::kill(pid, 0) != 0 && errno == ESRCH;  // gone, and collected
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(ended) << "the instance still runs";
  // A late write of the file would show within this extra 200 ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(std::filesystem::exists(Ini())) << "the instance made the file again";
  EXPECT_EQ(ui.messages.size(), 1u) << "the elevation question only";
}

TEST_F(GprsPage, CancelAndAnEmptyResultEndQuietly) {
  WriteFile(g_data.path + "results.txt", "Internal Error\n");
  // A failed result answered with Cancel: failure, and only the one message.
  ui.Script({Answer::Cancel});
  EXPECT_EQ(StartGprsTest(input, hooks), TestOutcome::Failed);
  EXPECT_EQ(ui.messages.size(), 1u);

  ui.messages.clear();
  ::unlink((g_data.path + "started.txt").c_str());
  // An empty line leaves no Result, which ends as a failure with no message.
  WriteFile(g_data.path + "results.txt", "\n");  // the instance wrote nothing
  EXPECT_EQ(StartGprsTest(input, hooks), TestOutcome::Failed);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_FALSE(std::filesystem::exists(Ini()));
}

TEST_F(GprsPage, WithoutRightsTheElevationIsAskedAndNoMeansNoTest) {
  SetGprsAdministratorTestForTests([] { return false; });
  ui.Script({Answer::Cancel});
  // Cancel at the elevation question starts no instance and writes no hand-off file.
  EXPECT_EQ(StartGprsTest(input, hooks), TestOutcome::Failed);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].buttons, Buttons::YesNoCancel);
  EXPECT_EQ(ui.messages[0].icon, Icon::None);  // the elevation question carries no icon
  EXPECT_TRUE(ui.messages[0].taskModal);
  EXPECT_TRUE(ui.messages[0].foreground);
  EXPECT_EQ(
      ui.messages[0].text.rfind("Administrator rights are required for service installation or "
                                "modification.\r\n\r\nIf you continue, the system will ask",
                                0),
      0u);
  EXPECT_FALSE(std::filesystem::exists(g_data.path + "started.txt"));
  EXPECT_FALSE(std::filesystem::exists(Ini()));
}

TEST_F(GprsPage, AnInstanceThatOutlivesTheWaitLeavesNoMessage) {
  // The wait of kGprsInstanceWaitMs passes in about 1.2 s of real time, while the script sleeps 4
  // s of real time and so outlives it.
  FastClock clock(100);  // the two minutes pass in 1.2 s
  // A script of its own: the shared one is rewritten by later tests while this instance,
  // left to finish on its own, still reads it.
  const std::string slow = g_data.path + "slow-instance.sh";
  WriteFile(slow, "#!/bin/sh\nsleep 4\n");
  ::chmod(slow.c_str(), 0755);
  SetGprsTestExecutableForTests(slow);
  const std::int64_t start = clock.NowMs();
  EXPECT_EQ(StartGprsTest(input, hooks), TestOutcome::Failed);
  const std::int64_t waited = clock.NowMs() - start;
  // Measured on the fast clock: at least the full wait and less than 30 s beyond it.
  EXPECT_GE(waited, kGprsInstanceWaitMs);
  EXPECT_LT(waited, kGprsInstanceWaitMs + 30000);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_FALSE(std::filesystem::exists(Ini()));
}

// The real second instance: the Console itself with "/MODEMTEST". As an administrator it
// finds no libwaplink.so beside itself; otherwise it refuses for want of rights.
TEST_F(GprsPage, TheConsoleItselfAnswersAsTheSecondInstance) {
  // With rights, the Console finds no library beside itself and answers "Internal Error"; Cancel
  // then ends the Retry offer.
  SetGprsTestExecutableForTests(BinDirectory() + "/vyksms-console");
  SetGprsAdministratorTestForTests([] { return ::geteuid() == 0; });
  if (::geteuid() != 0) GTEST_SKIP() << "needs pkexec without administrator rights";
  ui.Script({Answer::Cancel});
  EXPECT_EQ(StartGprsTest(input, hooks), TestOutcome::Failed);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Internal Error");
  EXPECT_EQ(ui.messages[0].buttons, Buttons::RetryCancel);
}

}  // namespace
}  // namespace vyk::modem::test
