// The wizard's Select Modem, Modem Settings and Server Settings steps, the Add Modem dialog,
// the modem test dialog with a dialogue, and the Modem and Server pages of the main sheet.
#include <unistd.h>

#include <QComboBox>
#include <QTabWidget>
#include <QWizard>

#include <cstdio>

#include "app/main_sheet_dialog.h"
#include "app/page_catalog_qt.h"
#include "app/setup_wizard_dialog.h"
#include "config/fileops.h"
#include "config/paths.h"
#include "config/profile.h"
#include "interaction/wait_dialog.h"
#include "modem/at_dialogue.h"
#include "modem/discovery.h"
#include "pages/add_modem_dialog.h"
#include "pages/operator_chooser_dialog.h"
#include "shots.h"

namespace vyk::shots {

namespace {

// Two listed modems and the MMS settings of the demo modem.
void ModemDemo() {
  // The demo modems are symlinks to /dev/null under the data directory's "by-id/", so their names
  // exist without a device behind them.
  std::string byId = DataDir() + "by-id/";
  // Links are made only when the directory is missing, so repeated calls leave them alone. A
  // failed link is reported and skipped, and the other name stays listed.
  if (!config::IsDirectory(byId)) {
    config::CreateSharedDirectory(byId);
    for (const char* name :
         {"usb-Demo_GSM_Modem_0001-if00-port0", "usb-Demo_LTE_Modem_0002-if02-port0"})
      if (::symlink("/dev/null", (byId + name).c_str()) != 0)
        std::fprintf(stderr, "vyk-screenshots: cannot list the demo modem %s\n", name);
  }
  // Set on every call so modem discovery lists the demo names instead of the machine's devices.
  modem::SetModemDirectory(byId);
  const std::string& ini = config::GatewayIniPath();
  // The settings section is keyed by the first demo modem's by-id name.
  const char* section = "Modem - usb-Demo_GSM_Modem_0001-if00-port0";
  config::WriteProfileString(ini, section, "MMSURL", "http://mms.operator.example/mms");
  config::WriteProfileString(ini, section, "APN", "mms.operator.example");
  config::WriteProfileString(ini, section, "WAPGatewayIP", "10.10.10.10");
  config::WriteProfileString(ini, section, "ReceiveMMS", "Yes");
}

// The demo modems are set up first, then the wizard is built over its full page list and started
// on the page with the given name.
QWidget* WizardAt(const char* name) {
  ModemDemo();
  auto* w = new ui::SetupWizard(ui::WizardPages(), QString());
  w->setStartId(w->PageId(name));
  return w;
}

// Replays a fixed AT exchange into the dialog as sent and received lines, passing each kind as its
// integer value. The exchange ends on an error reply to the PIN command.
void Feed(ui::ModemTestDialog* d) {
  using K = modem::TranscriptKind;
  const std::pair<K, const char*> dialogue[] = {
      {K::Sent, "\r"},
      {K::Sent, "ATE0V1\r"},
      {K::Received, "ATE0V1\r\r\nOK\r\n"},
      {K::Sent, "AT+CFUN?\r"},
      {K::Received, "\r\n+CFUN: 1\r\n\r\nOK\r\n"},
      {K::Sent, "AT+CPIN?\r"},
      {K::Received, "\r\n+CPIN: SIM PIN\r\n\r\nOK\r\n"},
      {K::Sent, "AT+CPIN=\"9999\"\r"},
      {K::Received, "\r\n+CME ERROR: 16\r\n"},
  };
  for (const auto& [kind, text] : dialogue) d->AddDialogue(static_cast<int>(kind), text);
}

}  // namespace

std::vector<Shot> ModemShots() {
  return {
      {"wizard-select-modem", [] { return WizardAt("selectModemStep"); }, nullptr},
      {"wizard-modem-settings", [] { return WizardAt("modemSettingsStep"); }, nullptr},
      {"wizard-server-settings", [] { return WizardAt("serverSettingsStep"); }, nullptr},
      {"add-modem-dialog",
       [] {
         ModemDemo();
         return new ui::AddModemDialog();
       },
       nullptr},
      {"modem-test-dialog",
       [] {
         auto* d = new ui::ModemTestDialog();
         Feed(d);
         return d;
       },
       nullptr},
      {"connection-test-wait",
       [] {
         auto* d = new ui::WaitDialog();
         d->SetTexts("Test in Progress",
                     "Connection test in progress.\r\n\r\nPlease be patient...");
         // The cancel action does nothing, since no test runs behind this dialog.
         d->SetCancel([] {});
         return d;
       },
       nullptr},
      {"operator-chooser",
       []() -> QWidget* {
         // Looked up once for all calls. When no system presets exist (null), an empty set is used
         // so the chooser still builds, and "gb" is then selected.
         static const pages::OperatorPresets* presets = pages::SystemOperatorPresets();
         static const pages::OperatorPresets empty;
         auto* chooser = new ui::OperatorChooser(presets ? *presets : empty);
         chooser->SelectCountry("gb");
         return chooser;
       },
       nullptr},
      {"main-sheet-modem",
       [] {
         // Only the Modem page shot sets up the demo modems; the Server page shot uses whatever
         // state the directory already holds.
         ModemDemo();
         return new ui::MainSheet(ui::MainSheetPages(), "manual");
       },
       ShowTab("Modem")},
      {"main-sheet-server", [] { return new ui::MainSheet(ui::MainSheetPages(), "manual"); },
       ShowTab("Server")},
  };
}

}  // namespace vyk::shots
