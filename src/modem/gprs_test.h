// The GPRS connection test. The Modem page writes its MMS settings into MODEMTEST.INI and
// starts a second instance of the Console with "/MODEMTEST" (through pkexec when it is not
// an administrator), which dials the data connection through libwaplink.so, reaches the
// WAP gateway, hangs up and writes its one-line Result back.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "companion/link_bindings.h"
#include "modem/cancel.h"

namespace vyk::modem {

// What the page hands over.
struct GprsTestInput {
  std::string mmsServerUrl;
  std::string wapGateway;
  std::string apn;
  std::string apnLogin;
  std::string apnPassword;
  std::string modemName;      // empty: no modem chosen yet
  std::string dialUpProfile;  // the chosen data connection, for a non-standard one
  bool standardConnection = true;
};

enum class GprsField { MmsServerUrl, WapGateway, ChangeModem };

// What the page does on the test's behalf.
struct GprsTestHooks {
  std::function<void(GprsField)> focus;  // puts the focus on a field
  std::function<void()> addModem;        // opens the Add Modem dialog
  // When given, Cancel() on it from any thread stops the wait for the test instance within
  // about a second (the instance is asked to end), removes MODEMTEST.INI and shows nothing.
  const CancelToken* cancel = nullptr;
  // Whether the Console has the rights to start the test instance without elevation (the
  // service layer's administrator test); empty: only root has them.
  std::function<bool()> isAdministrator;
};

// The page's "Test Connection" action. Passed when the test instance reported success (the
// page marks its MMS settings as tested then); Failed after a refusal, an error Result the
// user did not retry, or an empty Result; Cancelled through the hooks' token. Every run of
// the instance starts without a Result, so a Retry never shows the previous run's text.
TestOutcome StartGprsTest(const GprsTestInput& input, const GprsTestHooks& hooks = {});

// The address check: accepts a dotted address (rewritten to four decimal parts) or an
// address beginning with "http:" ("http://" loses its two slashes; a dotted address after
// "http:" is rewritten the same way). False when refused.
bool CheckWapGatewayAddress(std::string& address);

// Result of MODEMTEST.INI as the test instance meant it (line breaks included).
std::string ReadGprsResult();

// The command line that starts the test instance: the executable with "/MODEMTEST" (and
// this run's modem directory when it is not the standard one), or, unless this process is an
// administrator, through pkexec with the data directory and "--relay-messages", as the
// elevated copy accepts it.
std::vector<std::string> GprsTestCommand(const std::string& executable, bool administrator);

// The work of the test instance (row 8 of the switch table, with administrator rights):
// reads MODEMTEST.INI, dials and writes Result. True on success.
bool RunGprsTest();
bool RunGprsTest(const companion::WapLink* link);

// Row 8: the test with administrator rights, otherwise the refusal written as Result and
// shown.
void RunModemTestSwitch(bool administrator);

// Test seams: the executable started by StartGprsTest (default: this program), the
// administrator test it uses, and the reboot (default: "systemctl reboot"; a test must
// never let it run). Empty functions / paths go back to the defaults.
void SetGprsTestExecutableForTests(const std::string& path);
void SetGprsAdministratorTestForTests(std::function<bool()> isAdministrator);
void SetRebootActionForTests(std::function<bool()> reboot);

// The wait for the test instance, in milliseconds.
inline constexpr long kGprsInstanceWaitMs = 120000;

}  // namespace vyk::modem
