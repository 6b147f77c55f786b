/*
 * Builds a page with one check box and one View button per debug-log switch, laid out in rows in
 * the switch order. Initialise copies the stored switch states into the boxes, starts a
 * five-second timer and refreshes the View buttons at once. Clicking a box calls NoteEdit. A View
 * button looks up its log at click time, so it finds a log created or renamed since the last
 * refresh. Apply writes the boxes' states back and shows an error box when any write fails.
 */
#include "pages/debug_logs_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <array>

#include "config/safe_files.h"
#include "interaction/interaction.h"
#include "interaction/long_operation_qt.h"
#include "interaction/named_widgets_qt.h"
#include "pages/debug_logs.h"

namespace vyk::ui {

namespace {

// Per switch, in the order of the switches: the object names of its check box and View
// button, the View button's text (each underlines a letter of its own) and spoken name, and
// what the check box switches on.
struct SwitchNames {
  const char* check;
  const char* view;
  const char* viewText;
  const char* viewSpoken;
  const char* tip;
};
// Entry i must describe switch i of DebugLogSwitches, because the constructor pairs the two arrays
// by index.
constexpr std::array<SwitchNames, 3> kSwitchNames{{
    {"gatewayDebugCheck", "viewGatewayDebugButton", "&View", "View gateway debug log",
     "The gateway service writes a detailed log of its work with the modem and its clients "
     "(smsdebug.log, smppdebug.log and others in the data directory); for finding faults, as it "
     "grows fast"},
    {"mmscDebugCheck", "viewMmscDebugButton", "V&iew", "View MMSC debug log",
     "The MMSC service writes a detailed log of the MMS it handles (mmscdebug.log); for finding "
     "faults"},
    {"mmsWapDebugCheck", "viewMmsWapDebugButton", "Vi&ew", "View operator MMSC debug log",
     "A detailed log of the exchanges with the operator's MMS centre over GPRS (mmswapdebug.log); "
     "for finding faults"},
}};

}  // namespace

DebugLogsPage::DebugLogsPage(QWidget* parent) : SheetPage("debugLogsPage", parent) {
  QLabel* caption = Label(this, "Enable Debug Logs:", "enableDebugLogsLabel");
  auto* grid = new QGridLayout();
  auto switches = pages::DebugLogSwitches();
  // Checks only that the two arrays have the same length. Their order is not checked.
  static_assert(std::tuple_size_v<decltype(switches)> == kSwitchNames.size());
  for (std::size_t i = 0; i < switches.size(); ++i) {
    // The leading "&" makes the first letter of the switch's label the box's keyboard shortcut.
    boxes_[i] = Named(new QCheckBox(QString("&") + switches[i].label, this), kSwitchNames[i].check);
    boxes_[i]->setToolTip(kSwitchNames[i].tip);
    views_[i] = Spoken(PageButton(this, kSwitchNames[i].viewText, kSwitchNames[i].view),
                       kSwitchNames[i].viewSpoken);
    grid->addWidget(boxes_[i], static_cast<int>(i), 0);
    grid->addWidget(views_[i], static_cast<int>(i), 1);
    // Only clicked is connected, and Qt emits it for user clicks, not for the setChecked calls
    // made when the boxes are loaded. Loading them therefore does not count as an edit.
    connect(boxes_[i], &QCheckBox::clicked, this, [this] { NoteEdit(); });
    // The switch is captured by value, so the button keeps its own copy after the local array is
    // gone.
    connect(views_[i], &QPushButton::clicked, this, [logSwitch = switches[i]] {
      // The log as it is named now, in whatever letter case the service wrote it.
      std::string log = pages::FindDebugLog(logSwitch);
      // If the log has vanished since the last refresh, the lookup is empty and nothing is opened.
      if (!log.empty()) Ui().OpenInViewer(log);
    });
  }
  grid->setColumnStretch(0, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(caption);
  layout->addLayout(grid);
  layout->addStretch();
  timer_ = new QTimer(this);
  // Creating a log appears as an enabled View button within five seconds of the next tick.
  timer_->setInterval(5000);
  connect(timer_, &QTimer::timeout, this, &DebugLogsPage::UpdateViewButtons);
}

void DebugLogsPage::Initialise() {
  initialising_ = true;
  auto on = pages::ReadDebugLogs();
  for (std::size_t i = 0; i < on.size(); ++i) boxes_[i]->setChecked(on[i]);
  initialising_ = false;
  // The timer starts here rather than in the constructor, so no refreshes run before the page is
  // first initialised.
  timer_->start();
  UpdateViewButtons();
}

void DebugLogsPage::UpdateViewButtons() {
  // When the deferral helper takes the call, this pass returns without touching the buttons. The
  // lambda given to it calls this method again.
  if (DeferWhileLongOperation(this, [this] { UpdateViewButtons(); })) return;
  auto exist = pages::ExistingDebugLogs();
  for (std::size_t i = 0; i < exist.size(); ++i) views_[i]->setEnabled(exist[i]);
}

bool DebugLogsPage::Apply() {
  std::array<bool, 3> on{};
  // Apply saves what the boxes show now, not what was read from the files.
  for (std::size_t i = 0; i < on.size(); ++i) on[i] = boxes_[i]->isChecked();
  if (pages::WriteDebugLogs(on)) return true;
  // A failed write is not taken for a saved setting.
  ShowError("The debug log settings could not be saved: " +
            config::WriteProblemOr("a configuration file is not writable."));
  // Apply returns false after the error box, so a failed write is not reported as saved.
  return false;
}

}  // namespace vyk::ui
