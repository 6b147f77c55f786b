/*
 * Runs the Console's windowed mode. RunWindows refuses to start without a display, then creates
 * the QApplication, installs a QtInteraction as the scoped UI port and registers the openers the
 * pages call. It then hands control to RunInteractive with a QtConsoleWindows that runs the
 * wizard, the main sheet and long operations. The manual path reaches both dialogs only when
 * startup reports help as available; otherwise they get an empty string.
 */
#include "app/console_qt.h"

#include <QApplication>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "app/interactive.h"
#include "app/main_sheet_dialog.h"
#include "app/page_catalog_qt.h"
#include "app/setup_wizard_dialog.h"
#include "interaction/interaction_qt.h"
#include "interaction/long_operation_qt.h"
#include "monitor/event_log_dialog.h"
#include "pages/status_page.h"
#include "pages/two_way_page.h"
#include "store/list_window_dialog.h"
#include "store/mms_details_dialog.h"

namespace vyk::ui {

namespace {

class QtConsoleWindows final : public app::ConsoleWindows {
 public:
  explicit QtConsoleWindows(const app::StartupState& startup)
      : manual_(startup.helpAvailable ? QString::fromStdString(startup.manualPath) : QString()) {}

  int RunWizard() override {
    SetupWizard wizard(WizardPages(), manual_);
    return wizard.exec();
  }
  void RunMainSheet() override {
    MainSheet sheet(MainSheetPages(), manual_);
    sheet.exec();
  }
  void RunLong(const std::function<void()>& operation) override { ui::RunLong(operation); }

 private:
  QString manual_;
};

// A variable set to an empty string counts as unset.
bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

}  // namespace

bool DisplayAvailable() {
  // QT_QPA_PLATFORM alone also counts, so a Qt platform named there, such as offscreen, passes the
  // check without X or Wayland.
  return Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM");
}

void RegisterWindowOpeners() {
  auto openList = [](store::ListKind kind, QWidget* owner) { RunListWindow(kind, owner); };
  StatusPage::SetListOpener(openList);
  TwoWayPage::SetListOpener(openList);
  StatusPage::SetEventLogOpener(ShowEventLog);
  QtInteraction::SetMmsDetailsHandler([](const std::string& headerPath, QWidget* parent) {
    ShowMmsDetailsDialog(headerPath, parent);
  });
}

int RunWindows(int& argc, char** argv, const std::vector<std::string>& args,
               const app::StartupState& startup) {
  if (!DisplayAvailable()) {
    std::fprintf(stderr,
                 "vyksms-console: no display to open the windows on; the headless commands work "
                 "without one (vyksms-console --status, --list, --help).\n");
    // Exit code 3 marks the missing display, distinct from the 2 that RunCommand gives for an
    // unknown option.
    return 3;
  }
  QApplication application(argc, argv);
  // Texts sort and compare as the user's locale says; numbers stay in the C form that the
  // configuration files use.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName("vyksms-console");
  QApplication::setApplicationDisplayName(QString());
  // The dialogs run through exec(), so closing the last window does not quit the application by
  // itself.
  QApplication::setQuitOnLastWindowClosed(false);
  QtInteraction port;
  // The port must outlive scoped and every window opened under it, and the order of declarations
  // in this function gives that.
  ScopedUi scoped(port);
  RegisterWindowOpeners();
  QtConsoleWindows windows(startup);
  return app::RunInteractive(args, windows);
}

}  // namespace vyk::ui
