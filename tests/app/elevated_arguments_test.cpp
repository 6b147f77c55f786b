// The command lines the elevated copy accepts under pkexec, and the ones it refuses; and
// that every command line the windows build for it is one it accepts.
#include "app/elevated_arguments.h"

#include <gtest/gtest.h>

#include "modem/gprs_test.h"
#include "service/services.h"

namespace vyk::app {
namespace {

using Args = std::vector<std::string>;

// `tail` after the two options every elevated copy is given.
Args Given(const Args& tail) {
  Args a = {"--data-dir", "/var/lib/vyksms/", "--relay-messages"};
  a.insert(a.end(), tail.begin(), tail.end());
  return a;
}

TEST(ElevatedArguments, WhatTheWindowsAskIsAccepted) {
  const Args accepted[] = {
      Given({"/STOPSERVICE"}),
      Given({"-startservice"}),
      Given({"/RestartService"}),
      Given({"/INSTALLSERVICE"}),
      Given({"/i", "/Q"}),
      Given({"-QUIET", "-REMOVESERVICE"}),
      Given({"/r"}),
      Given({"/MODEMTEST"}),
      Given({"-DeleteDataDir"}),
      Given({"--clear-journal"}),
      Given({"--ignore-modem-for-modemmanager", "/dev/ttyUSB0"}),
      Given({"--ignore-modem-for-modemmanager", "/dev/serial/by-id/usb-Vyk_GSM_0001-if00-port0"}),
      // The options may stand anywhere among the switches, and in their other spelling.
      {"/QUIET", "--relay-messages", "/I", "--data-dir=/srv/vyk data/"},
  };
  for (const Args& a : accepted) EXPECT_EQ(ElevatedRefusal(a), "") << ::testing::PrintToString(a);
}

TEST(ElevatedArguments, EverythingElseIsRefusedWithItsReason) {
  struct Case {
    Args args;
    const char* reason;  // part of the one line
  } cases[] = {
      // No operation: that would be the windows as root.
      {{}, "no operation given"},
      {Given({}), "no operation given"},
      {Given({"/Q"}), "no operation given"},
      {Given({"/WIZARD"}), "'/WIZARD' is not accepted"},
      // Options only tests and demonstrations need.
      {Given({"--rules-dir", "/etc/cron.d", "--ignore-modem-for-modemmanager", "/dev/ttyUSB0"}),
       "'--rules-dir' is not accepted"},
      {Given({"--ignore-modem-for-modemmanager", "/dev/ttyUSB0", "--rules-dir", "/etc/cron.d"}),
       "takes one device and nothing after it"},
      {Given({"--modem-dir", "/tmp/modems", "/MODEMTEST"}), "'--modem-dir' is not accepted"},
      {Given({"--user-services", "/STARTSERVICE"}), "'--user-services' is not accepted"},
      // Other commands, unknown options, extra arguments.
      {Given({"--status"}), "'--status' is not accepted"},
      {Given({"--test-modem", "/dev/ttyUSB0"}), "'--test-modem' is not accepted"},
      {Given({"--list", "received-sms"}), "'--list' is not accepted"},
      {Given({"--help"}), "'--help' is not accepted"},
      {Given({"--no-such-option", "/STOPSERVICE"}), "'--no-such-option' is not accepted"},
      {Given({"/STOPSERVICE", "extra"}), "'extra' is not accepted"},
      {Given({"/STOPSERVICE\n"}), "'/STOPSERVICE\\x0a' is not accepted"},
      {Given({"--clear-journal", "now"}), "--clear-journal takes no argument"},
      {{"--clear-journal", "--data-dir", "/d/", "--relay-messages"},
       "--clear-journal takes no argument"},
      {Given({"--ignore-modem-for-modemmanager"}), "takes one device"},
      {Given({"--ignore-modem-for-modemmanager", "/etc/shadow"}), "needs a device under /dev/"},
      {Given({"--ignore-modem-for-modemmanager", "/dev/../etc/shadow"}),
       "needs a device under /dev/"},
      {Given({"--ignore-modem-for-modemmanager", "/dev/"}), "needs a device under /dev/"},
      {Given({"--ignore-modem-for-modemmanager", "ttyUSB0"}), "needs a device under /dev/"},
      // One operation at a time; the quiet switch once, with a service switch.
      {Given({"/STOPSERVICE", "/STARTSERVICE"}), "one operation at a time"},
      {Given({"/I", "/INSTALLSERVICE"}), "one operation at a time"},
      {Given({"/MODEMTEST", "--clear-journal"}), "one operation at a time"},
      {Given({"/MODEMTEST", "/Q"}), "the quiet switch goes once, with a service switch only"},
      {Given({"/Q", "/QUIET", "/I"}), "the quiet switch goes once, with a service switch only"},
      // Both options, once each; the directory absolute.
      {{"--relay-messages", "/STOPSERVICE"}, "--data-dir DIR is required, once"},
      {{"--data-dir", "/d/", "/STOPSERVICE"}, "--relay-messages is required, once"},
      {{"--data-dir", "/d/", "--data-dir", "/e/", "--relay-messages", "/STOPSERVICE"},
       "--data-dir DIR is required, once"},
      {{"--data-dir", "/d/", "--relay-messages", "--relay-messages", "/STOPSERVICE"},
       "--relay-messages is required, once"},
      {{"--data-dir", "var/lib/vyksms", "--relay-messages", "/STOPSERVICE"},
       "the data directory must be an absolute path, not 'var/lib/vyksms'"},
      {{"--data-dir=", "--relay-messages", "/STOPSERVICE"}, "must be an absolute path"},
      {{"--relay-messages", "/STOPSERVICE", "--data-dir"}, "--data-dir needs a directory"},
  };
  for (const Case& c : cases) {
    const std::string refusal = ElevatedRefusal(c.args);
    EXPECT_NE(refusal.find(c.reason), std::string::npos)
        << ::testing::PrintToString(c.args) << " gave: " << refusal;
    EXPECT_EQ(refusal.find('\n'), std::string::npos) << refusal;
  }
}

TEST(ElevatedArguments, EveryCommandLineTheWindowsBuildIsAccepted) {
  service::ServiceSetup s;
  s.dataDirectory = "/var/lib/vyksms/";
  service::SetServiceSetup(s);
  for (const char* operation :
       {"/STOPSERVICE", "/STARTSERVICE", "/RESTARTSERVICE", "/INSTALLSERVICE", "/REMOVESERVICE",
        "/MODEMTEST", "--clear-journal"}) {
    Args command = service::ElevatedCommand(operation);
    EXPECT_EQ(ElevatedRefusal(Args(command.begin() + 1, command.end())), "") << operation;
  }
  Args rule = service::ElevatedCommand("--ignore-modem-for-modemmanager", {"/dev/ttyACM0"});
  EXPECT_EQ(ElevatedRefusal(Args(rule.begin() + 1, rule.end())), "");
  // The GPRS test instance through pkexec: after "pkexec" and the executable.
  Args gprs = modem::GprsTestCommand("/usr/lib/vyksms/vyksms-console", false);
  ASSERT_EQ(gprs.front(), "pkexec");
  EXPECT_EQ(ElevatedRefusal(Args(gprs.begin() + 2, gprs.end())), "");
  service::SetServiceSetup(service::ServiceSetup{});
}

}  // namespace
}  // namespace vyk::app
