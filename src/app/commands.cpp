/*
 * Keeps the table of long "--" commands and dispatches to them. RunCommand applies the start-up
 * options, matches the first remaining argument against Commands() by exact name and calls that
 * entry's run function with the rest. When relaying is asked for, a relay on standard output is
 * installed for the length of the command, so its boxes reach the Console that started it.
 * PrintUsage builds --help from fixed switch text, the start-up option help and the same command
 * table, so any entry added to Commands() is listed there too.
 */
#include "app/commands.h"

#include <unistd.h>

#include <cstdio>

#include "app/journal_command.h"
#include "app/modem_rule_command.h"
#include "app/startup.h"
#include "app/status_command.h"
#include "modem/modem_commands.h"
#include "service/relay.h"
#include "store/list_print.h"

namespace vyk::app {

namespace {

int RunHelp(const std::vector<std::string>&) {
  PrintUsage();
  return 0;
}

int RunVersion(const std::vector<std::string>&) {
  PrintVersion();
  return 0;
}

int RunList(const std::vector<std::string>& args) {
  // With zero or several arguments the configuration is not prepared and PrintStoreList gets an
  // empty kind; only a single argument prepares the configuration first.
  if (args.size() != 1) return store::PrintStoreList({}, stdout);
  PrepareConfiguration();
  return store::PrintStoreList(args[0], stdout);
}

}  // namespace

const std::vector<Command>& Commands() {
  // Names must match the argument exactly, letter case included, because RunCommand compares them
  // with ==.
  static const std::vector<Command> commands = {
      {"--help", "", "show this help and exit", RunHelp},
      {"--version", "", "show the version and exit", RunVersion},
      {"--status", "[--json]", "print the services' status; exit 0 when the gateway runs",
       RunStatusCommand},
      {"--list-modems", "", "list the modem names with the device each maps to",
       modem::RunListModemsCommand},
      {"--test-modem", "NAME [--pin PIN|-]",
       "test a modem, showing the dialogue; exit 0 when it passed; --pin - reads the PIN from "
       "standard input (arguments are visible to every user)",
       modem::RunTestModemCommand},
      {"--list", "KIND",
       "list a message store: outbound-sms, outbound-mms, received-sms or received-mms", RunList},
      {"--clear-journal", "", "clear the system journal (run elevated by the event log viewer)",
       RunClearJournalCommand},
      {"--ignore-modem-for-modemmanager", "DEVICE [--rules-dir DIR]",
       "write the udev rule that keeps ModemManager off DEVICE (needs root)", RunModemRuleCommand},
  };
  return commands;
}

void PrintUsage() {
  std::printf(
      "Usage: vyksms-console [OPTION]... [SWITCH]...\n"
      "       vyksms-console [OPTION]... COMMAND [ARGUMENT]...\n"
      "Configure, control and watch the Vyk SMS/MMS Gateway Lite Edition services.\n"
      "\n"
      "One-shot switches (letter case ignored; each must be a whole argument):\n"
      "  /STOPSERVICE, -STOPSERVICE        stop both services\n"
      "  /STARTSERVICE, -STARTSERVICE      start both services\n"
      "  /RESTARTSERVICE, -RESTARTSERVICE  restart both services\n"
      "  /INSTALLSERVICE, -INSTALLSERVICE, /I, -I\n"
      "                                    install (or re-configure) and start both services\n"
      "  /REMOVESERVICE, -REMOVESERVICE, /R, -R\n"
      "                                    stop and remove both services\n"
      "  /QUIET, -QUIET, /Q, -Q            no result box after installing or removing\n"
      "  /DELETEDATADIR, -DELETEDATADIR    delete the private data directory (asks first)\n"
      "  /MODEMTEST, -MODEMTEST            run the GPRS connection test of MODEMTEST.INI\n"
      "  /WIZARD, -WIZARD                  run the setup wizard first\n"
      "\n"
      "Options (before a command, or anywhere among the switches):\n");
  for (const StartupOptionHelp& o : StartupOptionsHelp())
    std::printf("  %-28s %s\n", o.usage, o.summary);
  std::printf(
      "\n"
      "Commands:\n");
  for (const Command& c : Commands())
    std::printf("  %-28s %s\n", (std::string(c.name) + (*c.usage ? " " : "") + c.usage).c_str(),
                c.summary);
  // The byte limit shown is kPathBuffer less one less kLongestDataFileName, which leaves room for
  // the file names added to the directory path.
  std::printf(
      "\n"
      "The data directory is /var/lib/vyksms/ unless --data-dir or VYKSMS_DATA_DIR names\n"
      "another; its path must leave room for its file names (at most %zu bytes).\n"
      "The services are those of the system's manager unless --user-services is given;\n"
      "without a user manager (no login session with systemd) that option says so and ends.\n"
      "Under pkexec only what the windows ask is accepted (one operation, with --data-dir and\n"
      "--relay-messages); anything else is refused before any file is touched.\n",
      kPathBuffer - 1 - kLongestDataFileName);
}

void PrintVersion() {
  std::printf("vyksms-console (Vyk SMS/MMS Gateway Lite Edition) v2010.01.27\n");
}

std::optional<int> RunCommand(const std::vector<std::string>& commandLine) {
  // The start-up options come first of all: they fix the data directory before the
  // directory library is used, and the service manager.
  std::vector<std::string> args = commandLine;
  StartupOptions options;
  // A value from ApplyStartupOptions ends the run with that exit code before any command is looked
  // at.
  if (auto code = ApplyStartupOptions(args, &options)) return code;
  // Anything not starting with "--", including no argument at all, goes back to the caller as
  // nullopt; for example "/STARTSERVICE" is handled there.
  if (args.empty() || args[0].rfind("--", 0) != 0) return std::nullopt;
  // A command run by the elevated copy relays its boxes to the Console that started it,
  // as the switches do.
  std::optional<service::RelayInteraction> relay;
  // relayScope is declared after relay, so it is destroyed first, while the relay it refers to
  // still exists.
  std::optional<ScopedUi> relayScope;
  if (options.relayMessages) {
    relay.emplace(STDOUT_FILENO);
    relayScope.emplace(*relay);
  }
  for (const Command& c : Commands())
    if (args[0] == c.name) return c.run(std::vector<std::string>(args.begin() + 1, args.end()));
  std::fprintf(stderr, "vyksms-console: unknown option '%s'\nTry 'vyksms-console --help'.\n",
               args[0].c_str());
  return 2;
}

}  // namespace vyk::app
