/*
 * Matches one-shot switches against whole arguments and runs the first action present.
 * RunOneShotSwitches strips the start-up options from a copy of the command line, may move the
 * service layer to the user manager, and with --relay-messages sends every box to standard output
 * for the rest of the call. Actions are tested in a fixed order and each returns 0; Quiet and
 * Wizard run nothing here.
 */
#include "app/switches.h"

#include <unistd.h>

#include "app/startup.h"
#include "companion/directories.h"
#include "config/fileops.h"
#include "config/text.h"
#include "interaction/interaction.h"
#include "modem/gprs_test.h"
#include "service/admin.h"
#include "service/relay.h"
#include "service/services.h"

namespace vyk::app {

namespace {

// A switch and each text that selects it; a text matches only a whole argument, ignoring case.
struct Row {
  Switch which;
  std::vector<std::string> texts;
};

const std::vector<Row>& Table() {
  static const std::vector<Row> rows = {
      {Switch::Quiet, {"-QUIET", "/QUIET", "/Q", "-Q"}},
      {Switch::StopService, {"-STOPSERVICE", "/STOPSERVICE"}},
      {Switch::StartService, {"-STARTSERVICE", "/STARTSERVICE"}},
      {Switch::RestartService, {"-RESTARTSERVICE", "/RESTARTSERVICE"}},
      {Switch::InstallService, {"-INSTALLSERVICE", "/INSTALLSERVICE", "/I", "-I"}},
      {Switch::RemoveService, {"-REMOVESERVICE", "/REMOVESERVICE", "/R", "-R"}},
      {Switch::DeleteDataDir, {"-DELETEDATADIR", "/DELETEDATADIR"}},
      {Switch::ModemTest, {"-MODEMTEST", "/MODEMTEST"}},
      {Switch::Wizard, {"-WIZARD", "/WIZARD"}},
  };
  return rows;
}

Message SwitchBox(std::string text, Icon icon) {
  Message m;
  m.text = std::move(text);
  m.icon = icon;
  m.foreground = true;
  return m;
}

}  // namespace

const std::vector<std::string>& SwitchTexts(Switch s) {
  for (const Row& r : Table())
    if (r.which == s) return r.texts;
  // Fallback for a switch without a row: no texts, so HasSwitch is never true for it.
  static const std::vector<std::string> none;
  return none;
}

bool HasSwitch(const std::vector<std::string>& args, Switch s) {
  for (const std::string& a : args)
    for (const std::string& t : SwitchTexts(s))
      if (config::EqualNoCase(a, t)) return true;
  return false;
}

void DeleteDataDirectory() {
  DeleteDataDirectory(companion::PrivateDataDirectory(), companion::RealProgramDirectory());
}

void DeleteDataDirectory(const std::string& privateDir, const std::string& programDir) {
  // The directory that holds the program itself is never offered for deletion: neither
  // when it is the data directory (compared ignoring case) nor when it lies inside it.
  auto withSlash = [](std::string d) { return d.empty() || d.back() == '/' ? d : d + '/'; };
  // Both sides get a trailing slash before the prefix test, so program directory /opt/vyk/ is not
  // taken as inside data directory /opt/vy (tested as /opt/vy/). An empty private directory
  // returns without asking.
  if (privateDir.empty() || config::StartsWithNoCase(withSlash(programDir), withSlash(privateDir)))
    return;
  Message q = SwitchBox("Delete Configuration files for VykSMS?", Icon::Question);
  q.buttons = Buttons::YesNo;
  // Only Yes removes the tree.
  if (Ui().Show(q) == Answer::Yes) config::RemoveTree(privateDir);
}

std::optional<int> RunOneShotSwitches(const std::vector<std::string>& commandLine) {
  // The start-up options are no switches (a data directory named "/R" removes nothing);
  // they were applied before the configuration was prepared. A copy started to relay its
  // messages shows none itself: they go back to the Console that started it.
  std::vector<std::string> args = commandLine;
  StartupOptions options;
  std::string error;
  // A --data-dir without its directory ends with 2, printing nothing here.
  if (!TakeStartupOptions(args, options, error)) return 2;
  // Switches only when the current setup is not already on the user manager.
  if (options.userServices && !service::CurrentServiceSetup().userManager)
    service::UseUserManager(true);
  std::optional<service::RelayInteraction> relay;
  std::optional<ScopedUi> relayScope;
  // relay is declared before relayScope, so the scope ends first and the relay outlives every box
  // shown through it.
  if (options.relayMessages) {
    relay.emplace(STDOUT_FILENO);
    relayScope.emplace(*relay);
  }
  // Read once; Quiet is no action itself and only silences the install and remove result boxes.
  const bool quiet = HasSwitch(args, Switch::Quiet);
  // Rows 2-6: the service operations, non-interactive (elevated = true).
  if (HasSwitch(args, Switch::StopService)) {
    service::StopServices(true);
    return 0;
  }
  if (HasSwitch(args, Switch::StartService)) {
    service::StartServices(true);
    return 0;
  }
  if (HasSwitch(args, Switch::RestartService)) {
    service::RestartServices(true);
    return 0;
  }
  if (HasSwitch(args, Switch::InstallService)) {
    bool ok = service::InstallServices(true);
    if (!quiet)
      Ui().Show(ok ? SwitchBox("Service successfully installed!", Icon::Information)
                   : SwitchBox("Service installation failed!", Icon::Error));
    return 0;
  }
  if (HasSwitch(args, Switch::RemoveService)) {
    service::StopServices(true);
    bool ok = service::RemoveServices(true);
    if (!quiet)
      Ui().Show(ok ? SwitchBox("Service successfully removed!", Icon::Information)
                   : SwitchBox("Service removal failed!", Icon::Error));
    return 0;
  }
  if (HasSwitch(args, Switch::DeleteDataDir)) {
    DeleteDataDirectory();
    return 0;
  }
  if (HasSwitch(args, Switch::ModemTest)) {
    modem::RunModemTestSwitch(service::IsAdministrator());
    return 0;
  }
  // No action switch present: the caller goes on to the interactive Console.
  return std::nullopt;
}

}  // namespace vyk::app
