#include "pages/debug_logs_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "config/safe_files.h"
#include "interaction/interaction.h"
#include "pages/debug_logs.h"

namespace vyk::ui {

DebugLogsPage::DebugLogsPage(QWidget* parent) : SheetPage("DIALOG_DEBUGLOGS", parent) {
  auto* caption = new QLabel("Enable Debug Logs:", this);
  caption->setObjectName("id112");
  auto* grid = new QGridLayout();
  auto switches = pages::DebugLogSwitches();
  for (std::size_t i = 0; i < switches.size(); ++i) {
    boxes_[i] = new QCheckBox(switches[i].label, this);
    boxes_[i]->setObjectName(QString("id%1").arg(switches[i].checkId));
    views_[i] = new QPushButton("View", this);
    views_[i]->setObjectName(QString("id%1").arg(switches[i].viewId));
    views_[i]->setAutoDefault(false);
    grid->addWidget(boxes_[i], static_cast<int>(i), 0);
    grid->addWidget(views_[i], static_cast<int>(i), 1);
    connect(boxes_[i], &QCheckBox::clicked, this, [this] { NoteEdit(); });
    std::string log = switches[i].logPath;
    connect(views_[i], &QPushButton::clicked, this, [log] { Ui().OpenInViewer(log); });
  }
  grid->setColumnStretch(0, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(caption);
  layout->addLayout(grid);
  layout->addStretch();
  timer_ = new QTimer(this);
  timer_->setInterval(5000);
  connect(timer_, &QTimer::timeout, this, &DebugLogsPage::UpdateViewButtons);
}

void DebugLogsPage::Initialise() {
  initialising_ = true;
  auto on = pages::ReadDebugLogs();
  for (std::size_t i = 0; i < on.size(); ++i) boxes_[i]->setChecked(on[i]);
  initialising_ = false;
  timer_->start();
  UpdateViewButtons();
}

void DebugLogsPage::UpdateViewButtons() {
  auto exist = pages::ExistingDebugLogs();
  for (std::size_t i = 0; i < exist.size(); ++i) views_[i]->setEnabled(exist[i]);
}

bool DebugLogsPage::Apply() {
  std::array<bool, 3> on{};
  for (std::size_t i = 0; i < on.size(); ++i) on[i] = boxes_[i]->isChecked();
  if (pages::WriteDebugLogs(on)) return true;
  // A failed write is not taken for a saved setting.
  ShowError("The debug log settings could not be saved: " +
            config::WriteProblemOr("a configuration file is not writable."));
  return false;
}

}  // namespace vyk::ui
