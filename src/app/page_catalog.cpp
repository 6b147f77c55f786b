/*
 * Lists the pages of the main sheet and the steps of the setup wizard in display order, each with
 * a name, a title and a factory. Sheet entries make a settings page under the parent they are
 * given. A wizard entry either makes a settings page (make set, makeWizardPage null) or a wizard
 * page of its own (the reverse).
 */
#include "app/page_catalog.h"

#include "app/wizard_complete_page.h"
#include "monitor/status_page.h"
#include "pages/debug_logs_page.h"
#include "pages/modem_page.h"
#include "pages/modem_select.h"
#include "pages/server_page.h"
#include "pages/test_message_page.h"
#include "pages/two_way_page.h"
#include "pages/users_page.h"

namespace vyk::ui {

std::vector<SheetPageEntry> MainSheetPages() {
  return {
      {"DIALOG_STATUS", "Status", [](QWidget* p) -> SheetPage* { return new StatusPage(p); }},
      {"DIALOG_MODEM", "Modem", [](QWidget* p) -> SheetPage* { return new ModemPage(p); }},
      {"DIALOG_SERVER", "Server", [](QWidget* p) -> SheetPage* { return new ServerPage(p); }},
      {"DIALOG_SMSUSERS", "Users", [](QWidget* p) -> SheetPage* { return new UsersPage(p); }},
      {"DIALOG_RECV", "2-Way", [](QWidget* p) -> SheetPage* { return new TwoWayPage(p); }},
      {"DIALOG_TESTMSG", "Test Message", [](QWidget* p) -> SheetPage* { return new TestMessagePage(p); }},
      {"DIALOG_DEBUGLOGS", "Debug Logs",
       [](QWidget* p) -> SheetPage* { return new DebugLogsPage(p); }},
  };
}

std::vector<WizardPageEntry> WizardPages() {
  // The Modem, Server and Test Message steps make new instances of the sheet's page classes. The
  // Select Modem and Configuration Complete steps are wizard pages with no SheetPage behind them.
  return {
      {"DIALOG_WIZADDMODEM", "VykSMS Lite Setup Wizard:  Select Modem", nullptr,
       [] { return new AddModemWizardPage(); }},
      {"DIALOG_MODEM", "VykSMS Lite Setup Wizard:  Modem Settings",
       [](QWidget* p) -> SheetPage* { return new ModemPage(p); }, nullptr},
      {"DIALOG_SERVER", "VykSMS Lite Setup Wizard:  Server Settings",
       [](QWidget* p) -> SheetPage* { return new ServerPage(p); }, nullptr},
      {"DIALOG_WIZCOMPLETE", "VykSMS Lite Setup Wizard:  Configuration Complete", nullptr,
       [] { return new WizardCompletePage(); }},
      {"DIALOG_TESTMSG", "VykSMS Lite Setup Wizard:  Send Test Message",
       [](QWidget* p) -> SheetPage* { return new TestMessagePage(p); }, nullptr},
  };
}

}  // namespace vyk::ui
