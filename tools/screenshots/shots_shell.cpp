// The wizard's Configuration Complete page, the main sheet on the Status page and on the
// Debug Logs page, the 30-day chart.
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QWizard>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>

#include "app/main_sheet_dialog.h"
#include "app/page_catalog_qt.h"
#include "app/setup_wizard_dialog.h"
#include "monitor/counter_chart_dialog.h"
#include "monitor/event_log_dialog.h"
#include "shots.h"

namespace vyk::shots {

namespace {
// A journal directory with a few of the gateway's entries among others, written by
// systemd's own journal writer, each with the unit the journal saw it come from; written
// once for the shots that read it.
std::string DemoJournal() {
  // The static flag is set before the writer starts, so the journal is written at most once per
  // process even when starting the writer fails. The writer reads the entries from standard input
  // ("-") and writes demo.journal into the directory, with its errors discarded.
  std::string dir = DataDir() + "journal/";
  static bool written = false;
  if (written) return dir;
  written = true;
  std::filesystem::create_directories(dir);
  FILE* p =
      ::popen(("/lib/systemd/systemd-journal-remote --output=" + dir + "demo.journal - 2>/dev/null")
                  .c_str(),
              "w");
  // If the writer cannot start, the empty directory is returned and the event log has no entries.
  if (!p) return dir;
  struct E {
    int prio;
    const char* id;
    const char* text;
    // Entries default to the gateway's unit; the cron entry overrides it, so one entry comes from
    // another unit.
    const char* unit = "VykSMS.service";
  } entries[] = {
      {6, "VykSMS", "VykSMS service started"},
      {6, "VykSMS", "Modem usb-Demo_GSM_Modem_0001-if00-port0 initialised, signal 21"},
      {6, "cron", "session opened", "cron.service"},
      {4, "VykSMS", "Message TEST1A07.REQ to +15551230107 retried: +CMS ERROR: 332"},
      {6, "VykSMS", "Message TEST1A07.REQ sent"},
      {3, "VykSMS", "Web interface: port 8800 already in use"},
      {6, "VykSMS", "Received SMS from +15559870001"},
  };
  // Times start an hour back and step 420 seconds, so the seven entries end at 3600 - 7×420 = 660
  // seconds before now.
  long long t = std::time(nullptr) - 3600;
  int seq = 0;
  for (const E& e : entries) {
    t += 420;
    ++seq;
    // Each entry is "NAME=value" lines ended by a blank line. The realtime stamp is in
    // microseconds, hence the seconds followed by "000000"; the cursor and monotonic stamp reuse
    // the sequence number.
    std::fprintf(p,
                 "__CURSOR=s=0;i=%d\n__REALTIME_TIMESTAMP=%lld000000\n__MONOTONIC_TIMESTAMP=%d\n"
                 "_BOOT_ID=0123456789abcdef0123456789abcdef\n_SYSTEMD_UNIT=%s\n_UID=0\n"
                 "SYSLOG_IDENTIFIER=%s\nPRIORITY=%d\nMESSAGE=%s\n\n",
                 seq, t, seq, e.unit, e.id, e.prio, e.text);
  }
  ::pclose(p);
  return dir;
}
}  // namespace

// Makes the tab whose title matches current. With no match the sheet is unchanged, and with
// several matches the last one wins. The widget must be a MainSheet, since the cast is not
// checked.
std::function<void(QWidget*)> ShowTab(const char* tab) {
  return [tab](QWidget* w) {
    auto* sheet = static_cast<ui::MainSheet*>(w);
    for (int i = 0; i < sheet->Tabs()->count(); ++i)
      if (sheet->Tabs()->tabText(i) == tab) sheet->Tabs()->setCurrentIndex(i);
  };
}

std::vector<Shot> ShellShots() {
  return {
      {"wizard-configuration-complete",
       [] {
         auto* w = new ui::SetupWizard(ui::WizardPages(), QString());
         w->setStartId(w->PageId("configurationCompleteStep"));
         return w;
       },
       [](QWidget* w) {
         auto* wizard = static_cast<QWizard*>(w);
         // Checks the yes choice only when the current page has that radio button.
         if (auto* yes = wizard->currentPage()->findChild<QRadioButton*>("yesRadio"))
           yes->setChecked(true);
       }},
      {"main-sheet-status", [] { return new ui::MainSheet(ui::MainSheetPages(), "manual"); },
       ShowTab("Status")},
      {"main-sheet-debug-logs", [] { return new ui::MainSheet(ui::MainSheetPages(), "manual"); },
       ShowTab("Debug Logs")},
      {"event-log",
       [] {
         // The cast makes the lambda return QWidget*, the type Shot::make holds.
         return static_cast<QWidget*>(new ui::EventLogWindow(
             nullptr, std::make_unique<monitor::EventLogReader>(DemoJournal())));
       },
       nullptr},
      {"event-log-search",
       [] {
         return static_cast<QWidget*>(new ui::EventLogWindow(
             nullptr, std::make_unique<monitor::EventLogReader>(DemoJournal())));
       },
       [](QWidget* w) { w->findChild<QLineEdit*>("searchEdit")->setText("message"); }},
      {"counter-chart", [] { return static_cast<QWidget*>(ui::MakeCounterChart(nullptr)); },
       nullptr},
  };
}

}  // namespace vyk::shots
