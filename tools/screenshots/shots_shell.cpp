// The wizard's Configuration Complete page, the main sheet on the Status page and on the
// Debug Logs page, the 30-day chart.
#include <QDialog>
#include <QRadioButton>
#include <QTabWidget>
#include <QWizard>

#include "app/main_sheet.h"
#include "app/page_catalog.h"
#include "app/setup_wizard.h"
#include "monitor/counter_chart.h"
#include "shots.h"

namespace vyk::shots {

std::vector<Shot> ShellShots() {
  auto sheetOn = [](const char* tab) {
    return [tab](QWidget* w) {
      auto* sheet = static_cast<ui::MainSheet*>(w);
      for (int i = 0; i < sheet->Tabs()->count(); ++i)
        if (sheet->Tabs()->tabText(i) == tab) sheet->Tabs()->setCurrentIndex(i);
    };
  };
  return {
      {"wizard-configuration-complete",
       [] {
         auto* w = new ui::SetupWizard(ui::WizardPages(), QString());
         w->setStartId(w->PageId("DIALOG_WIZCOMPLETE"));
         return w;
       },
       [](QWidget* w) {
         auto* wizard = static_cast<QWizard*>(w);
         if (auto* yes = wizard->currentPage()->findChild<QRadioButton*>("id103")) yes->setChecked(true);
       }},
      {"main-sheet-status", [] { return new ui::MainSheet(ui::MainSheetPages(), "manual"); },
       sheetOn("Status")},
      {"main-sheet-debug-logs", [] { return new ui::MainSheet(ui::MainSheetPages(), "manual"); },
       sheetOn("Debug Logs")},
      {"counter-chart", [] { return static_cast<QWidget*>(ui::MakeCounterChart(nullptr)); }, nullptr},
  };
}

}  // namespace vyk::shots
