/*
 * Lists the pages of the main sheet and the steps of the setup wizard in display order, each with
 * an object name, a title and a factory. The main sheet adds Tab to a sheet page's name for its
 * container and finds created pages by that name. The wizard sets each step's name on its page. A
 * wizard entry fills exactly one of make and makeWizardPage.
 */
#include "app/page_catalog_qt.h"

#include "app/wizard_complete_page.h"
#include "pages/add_modem_dialog.h"
#include "pages/debug_logs_page.h"
#include "pages/modem_page.h"
#include "pages/server_page.h"
#include "pages/status_page.h"
#include "pages/test_message_page.h"
#include "pages/two_way_page.h"
#include "pages/users_page.h"

namespace vyk::ui {

std::vector<SheetPageEntry> MainSheetPages() {
  return {
      {"statusPage", "Status", [](QWidget* p) -> SheetPage* { return new StatusPage(p); }},
      {"modemPage", "Modem", [](QWidget* p) -> SheetPage* { return new ModemPage(p); }},
      {"serverPage", "Server", [](QWidget* p) -> SheetPage* { return new ServerPage(p); }},
      {"usersPage", "Users", [](QWidget* p) -> SheetPage* { return new UsersPage(p); }},
      {"twoWayPage", "2-Way", [](QWidget* p) -> SheetPage* { return new TwoWayPage(p); }},
      {"testMessagePage", "Test Message",
       [](QWidget* p) -> SheetPage* { return new TestMessagePage(p); }},
      {"debugLogsPage", "Debug Logs",
       [](QWidget* p) -> SheetPage* { return new DebugLogsPage(p); }},
  };
}

std::vector<WizardPageEntry> WizardPages() {
  // The test message step's name lives in kTestMessageStep so that its page id can be looked up by
  // that name with SetupWizard::PageId.
  return {
      {"selectModemStep", "VykSMS Lite Setup Wizard:  Select Modem", nullptr,
       [] { return new AddModemWizardPage(); }},
      {"modemSettingsStep", "VykSMS Lite Setup Wizard:  Modem Settings",
       [](QWidget* p) -> SheetPage* { return new ModemPage(p); }, nullptr},
      {"serverSettingsStep", "VykSMS Lite Setup Wizard:  Server Settings",
       [](QWidget* p) -> SheetPage* { return new ServerPage(p); }, nullptr},
      {"configurationCompleteStep", "VykSMS Lite Setup Wizard:  Configuration Complete", nullptr,
       [] { return new WizardCompletePage(); }},
      {kTestMessageStep, "VykSMS Lite Setup Wizard:  Send Test Message",
       [](QWidget* p) -> SheetPage* { return new TestMessagePage(p); }, nullptr},
  };
}

}  // namespace vyk::ui
