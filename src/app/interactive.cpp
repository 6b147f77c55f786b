/*
 * Runs the interactive steps in order: the wizard when it is wanted (after the services are
 * stopped and debug logging is turned on), then the main sheet, then the restart and activate
 * questions. All window work goes through ConsoleWindows, and every service operation is passed to
 * its RunLong so the windows keep painting while it runs.
 */
#include "app/interactive.h"

#include "app/startup.h"
#include "app/switches.h"
#include "config/keys.h"
#include "config/paths.h"
#include "config/profile.h"
#include "interaction/interaction.h"
#include "service/services.h"
#include "sheet/change_protocol.h"

namespace vyk::app {

namespace {
// Asks a Yes/No question that no window owns; only Yes gives true.
bool AskUnowned(std::string_view text) {
  Message m;
  m.text = std::string(text);
  m.icon = Icon::Question;
  m.buttons = Buttons::YesNo;
  return Ui().Show(m) == Answer::Yes;
}
}  // namespace

bool WizardWanted(const std::vector<std::string>& args) {
  return SelectedModem().empty() || HasSwitch(args, Switch::Wizard);
}

void PrepareForWizard(ConsoleWindows& windows) {
  service::ServiceStates s = service::QueryServiceStates();
  if (s.gatewayActive || s.mmscActive) {
    windows.RunLong([] {
      WaitCursor wait;
      Ui().ShowWaitDialog("Please wait...", "Stopping Services...");
      service::StopServices(false);
      Ui().CloseWaitDialog();
    });
  }
  namespace k = config::keys;
  config::WriteProfileString(config::GatewayIniPath(), k::kSectionGateway, k::kDebug, "Yes");
  config::WriteProfileString(config::MmscIniPath(), k::kSectionMmsc, k::kDebug, "Yes");
  config::WriteProfileString(config::MmsWapIniPath(), k::kSectionMmsWap, k::kDebug, "Yes");
}

void ClosingQuestions(ConsoleWindows& windows) {
  service::ServiceStates s = service::QueryServiceStates();
  // The restart question comes only when a restart is pending and at least one service runs. The
  // states are read again after a restart so that the activate question sees what is running now.
  if (Flags().restartPending && (s.gatewayActive || s.mmscActive) && AskUnowned(kRestartQuestion)) {
    windows.RunLong([] { service::RestartServices(false); });
    s = service::QueryServiceStates();
  }
  // Asked when at least one of the two services is not running and a modem is selected.
  if (!(s.gatewayActive && s.mmscActive) && !SelectedModem().empty() &&
      AskUnowned(kActivateQuestion)) {
    windows.RunLong([] { service::InstallServices(false); });
  }
}

int RunInteractive(const std::vector<std::string>& args, ConsoleWindows& windows) {
  if (WizardWanted(args)) {
    PrepareForWizard(windows);
    // A wizard result below 1 ends the Console with exit code 0, and the main sheet never opens.
    if (windows.RunWizard() < 1) return 0;
  }
  ClearFlags();
  windows.RunMainSheet();
  ClosingQuestions(windows);
  return 0;
}

}  // namespace vyk::app
