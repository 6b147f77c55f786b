/*
 * Builds the Status page: the service controls, a summary panel, a grid of SMS and MMS counters
 * with queue counts and View buttons, and buttons for log files, the event log and a chart. A
 * one-second timer drives Tick, which reads a monitor::StatusTick, may restart the services,
 * refreshes queue counts when pages::QueueCountDue allows, and renders the computed views. List
 * and event-log windows open through process-wide opener callbacks set by SetListOpener and
 * SetEventLogOpener; the constructor reads them to enable their buttons, so they must be set
 * before a page is built.
 */
#include "pages/status_page.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <string>

#include "companion/directories.h"
#include "config/keys.h"
#include "config/paths.h"
#include "config/profile.h"
#include "interaction/interaction.h"
#include "interaction/long_operation_qt.h"
#include "interaction/named_widgets_qt.h"
#include "monitor/counter_chart_dialog.h"
#include "service/services.h"

namespace vyk::ui {

namespace {

// Function-local statics hold the openers, created on first use; an empty std::function means no
// opener.
StatusPage::ListOpener& ListOpenerSlot() {
  static StatusPage::ListOpener opener;
  return opener;
}
StatusPage::WindowOpener& EventLogOpenerSlot() {
  static StatusPage::WindowOpener opener;
  return opener;
}

// The counter rows in page order: the label's text and the stem of the row's names (the
// label "<stem>Label", the counts "<stem>TodayCount", "<stem>Last7Count", "<stem>Last30Count").
struct CounterRow {
  const char* text;
  const char* name;
};
// The index in this table is the row index of counters_ and of the view's counters that Render
// copies; BuildCounterGrid picks rows by these indices.
constexpr std::array<CounterRow, 8> kCounterRows{{
    {"SMS Submitted:", "smsSubmitted"},
    {"SMS Sent:", "smsSent"},
    {"SMS Received:", "smsReceived"},
    {"SMS Failed:", "smsFailed"},
    {"SMS Retried:", "smsRetried"},
    {"MMS Processed:", "mmsProcessed"},
    {"MMS Sent:", "mmsSent"},
    {"MMS Received", "mmsReceived"},
}};
// In column order: column c of these suffixes lands in grid column c + 1, after the label.
constexpr std::array<const char*, 3> kCountColumns{"TodayCount", "Last7Count", "Last30Count"};

// E.g. row 1 with "Last7Count" gives "smsSentLast7Count".
std::string RowName(std::size_t row, const char* suffix) {
  return std::string(kCounterRows[row].name) + suffix;
}

}  // namespace

void StatusPage::SetListOpener(ListOpener opener) { ListOpenerSlot() = std::move(opener); }
void StatusPage::SetEventLogOpener(WindowOpener opener) {
  EventLogOpenerSlot() = std::move(opener);
}

StatusPage::StatusPage(QWidget* parent) : SheetPage("statusPage", parent) {
  // The parts run in reading order: the page sets no tab order, so the creation order is
  // the order of the Tab key.
  QGridLayout* serviceRows = BuildServiceRows();
  BuildSummary();
  QGridLayout* counters = BuildCounterGrid();
  QHBoxLayout* bottom = BuildBottomRow();

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(serviceRows);
  layout->addWidget(summary_);
  layout->addLayout(counters);
  layout->addStretch();
  layout->addLayout(bottom);

  // Enabling is decided only here, so an opener set after the page is built does not enable its
  // buttons.
  bool lists = static_cast<bool>(ListOpenerSlot());
  for (QPushButton* b : {viewSmsQueue_, viewSmsIn_, viewMmsQueue_, viewMmsIn_})
    b->setEnabled(lists);
  eventLog_->setEnabled(static_cast<bool>(EventLogOpenerSlot()));

  timer_ = new QTimer(this);
  timer_->setInterval(1000);
  // Connected but not started; Initialise starts it.
  ConnectSignals();
}

QGridLayout* StatusPage::BuildServiceRows() {
  auto* top = new QGridLayout();
  top->addWidget(Label(this, "VykSMS Lite Service:", "serviceLabel"), 0, 0);
  runAsService_ = Named(new QCheckBox("&Run as a service", this), "runAsServiceCheck");
  runAsService_->setToolTip(
      "Installs the gateway services so that they start with the system; clearing it removes them");
  top->addWidget(runAsService_, 0, 1);
  start_ = Spoken(PageButton(this, "&Start", "startServiceButton"), "Start the services");
  stop_ = Spoken(PageButton(this, "S&top", "stopServiceButton"), "Stop the services");
  top->addWidget(start_, 0, 2);
  top->addWidget(stop_, 0, 3);
  state_ = Label(this, "(status)", "serviceStateText");
  state_->setWordWrap(true);
  // Two lines of height are reserved so a state text that wraps does not move the layout below.
  state_->setMinimumHeight(state_->fontMetrics().lineSpacing() * 2);
  StatusText(state_, "Service state");
  top->addWidget(state_, 1, 0, 1, 4);
  top->setColumnStretch(1, 1);
  return top;
}

void StatusPage::BuildSummary() {
  summary_ = Label(this, "(info)", "summaryText");
  summary_->setAlignment(Qt::AlignCenter);
  summary_->setWordWrap(true);
  summary_->setFrameShape(QFrame::StyledPanel);
  summary_->setMinimumHeight(summary_->fontMetrics().lineSpacing() * 5 + 8);
  StatusText(summary_, "Connection summary");
}

QGridLayout* StatusPage::BuildCounterGrid() {
  auto* grid = new QGridLayout();
  grid->setHorizontalSpacing(16);
  grid->addWidget(Label(this, "Today", "todayLabel"), 0, 1, Qt::AlignRight);
  grid->addWidget(Label(this, "Last 7", "last7Label"), 0, 2, Qt::AlignRight);
  grid->addWidget(Label(this, "Last 30", "last30Label"), 0, 3, Qt::AlignRight);
  // Four "View" buttons: each underlines a letter of its own and says what it opens.
  viewSmsQueue_ =
      Spoken(PageButton(this, "&View", "viewSmsQueueButton"), "View outbound SMS queue");
  viewSmsIn_ = Spoken(PageButton(this, "V&iew", "viewReceivedSmsButton"), "View received SMS");
  viewMmsQueue_ =
      Spoken(PageButton(this, "Vi&ew", "viewMmsQueueButton"), "View outbound MMS queue");
  viewMmsIn_ = Spoken(PageButton(this, "Vie&w", "viewReceivedMmsButton"), "View received MMS");
  // Each Add call advances row, giving: SMS queue, counters 0 to 4, MMS queue, counters 5 to 7;
  // View buttons sit in column 4 of both queue rows and of the received SMS and received MMS rows.
  int row = 1;
  AddQueueRow(grid, row, smsQueueLabel_, smsQueue_, "Outbound SMS Queue:", "smsQueueLabel",
              "smsQueueCount", viewSmsQueue_);
  AddCounterRow(grid, row, 0, nullptr);
  AddCounterRow(grid, row, 1, nullptr);
  AddCounterRow(grid, row, 2, viewSmsIn_);
  AddCounterRow(grid, row, 3, nullptr);
  AddCounterRow(grid, row, 4, nullptr);
  AddQueueRow(grid, row, mmsQueueLabel_, mmsQueue_, "Outbound MMS Queue:", "mmsQueueLabel",
              "mmsQueueCount", viewMmsQueue_);
  AddCounterRow(grid, row, 5, nullptr);
  AddCounterRow(grid, row, 6, nullptr);
  AddCounterRow(grid, row, 7, viewMmsIn_);
  grid->setColumnStretch(0, 1);
  return grid;
}

void StatusPage::AddCounterRow(QGridLayout* grid, int& row, std::size_t i, QPushButton* view) {
  grid->addWidget(Label(this, kCounterRows[i].text, RowName(i, "Label").c_str()), row, 0);
  for (std::size_t c = 0; c < 3; ++c) {
    QLabel* v = Label(this, "", RowName(i, kCountColumns[c]).c_str());
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Wide enough for eight digits, so changing counts do not resize the columns.
    v->setMinimumWidth(v->fontMetrics().horizontalAdvance("00000000"));
    // Matched to kCountColumns by index.
    static const char* const kPeriods[] = {" today", " in the last 7 days", " in the last 30 days"};
    // The spoken name drops the colon, e.g. "SMS Sent in the last 7 days".
    StatusText(v, QString(kCounterRows[i].text).remove(':') + kPeriods[c]);
    counters_[i][c] = v;
    grid->addWidget(v, row, static_cast<int>(c) + 1);
  }
  if (view) grid->addWidget(view, row, 4);
  ++row;
}

void StatusPage::AddQueueRow(QGridLayout* grid, int& row, QLabel*& label, QLabel*& value,
                             const char* text, const char* labelName, const char* valueName,
                             QPushButton* view) {
  label = Label(this, text, labelName);
  value = Label(this, "", valueName);
  label->setBuddy(value);
  StatusText(value, QString(text).remove(':') + " count");
  value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  grid->addWidget(label, row, 0);
  grid->addWidget(value, row, 1);
  // Expects a button: unlike AddCounterRow, nothing here checks view for null.
  grid->addWidget(view, row, 4);
  ++row;
}

QHBoxLayout* StatusPage::BuildBottomRow() {
  auto* bottom = new QHBoxLayout();
  logFiles_ = PageButton(this, "View &Log Files", "viewLogFilesButton");
  eventLog_ = PageButton(this, "Event Lo&g", "eventLogButton");
  chart_ = PageButton(this, "30-&Day Chart", "chartButton");
  bottom->addWidget(logFiles_);
  bottom->addStretch();
  bottom->addWidget(eventLog_);
  bottom->addWidget(chart_);
  return bottom;
}

void StatusPage::ConnectSignals() {
  connect(runAsService_, &QCheckBox::clicked, this, &StatusPage::RunAsServiceClicked);
  connect(start_, &QPushButton::clicked, this, &StatusPage::StartClicked);
  connect(stop_, &QPushButton::clicked, this, &StatusPage::StopClicked);
  connect(logFiles_, &QPushButton::clicked, this, &StatusPage::ViewLogFiles);
  connect(viewSmsQueue_, &QPushButton::clicked, this,
          [this] { OpenList(store::ListKind::OutboundSms); });
  connect(viewSmsIn_, &QPushButton::clicked, this,
          [this] { OpenList(store::ListKind::ReceivedSms); });
  connect(viewMmsQueue_, &QPushButton::clicked, this,
          [this] { OpenList(store::ListKind::OutboundMms); });
  connect(viewMmsIn_, &QPushButton::clicked, this,
          [this] { OpenList(store::ListKind::ReceivedMms); });
  connect(eventLog_, &QPushButton::clicked, this, [this] {
    if (EventLogOpenerSlot()) EventLogOpenerSlot()(this);
  });
  connect(chart_, &QPushButton::clicked, this, [this] { ShowCounterChart(this); });
  connect(timer_, &QTimer::timeout, this, &StatusPage::Tick);
}

void StatusPage::Initialise() {
  timer_->start();
  Tick();
}

bool StatusPage::Apply() {
  app::AppliedStatusPage();
  return true;
}

void StatusPage::Tick() {
  // During a long operation the tick is deferred through DeferWhileLongOperation and nothing is
  // read now.
  if (DeferWhileLongOperation(this, [this] { Tick(); })) return;
  monitor::StatusTick tick = monitor::ReadStatusTick(monitor::LocalToday());
  if (app::StatusPageRestartTick({tick.services.gatewayActive, tick.services.mmscActive})) {
    RunLong([] { service::RestartServices(false); });
    // Read again after a restart, so the view shows the services' state after it rather than
    // before.
    tick = monitor::ReadStatusTick(monitor::LocalToday());
  }
  // Queue counts are read only when pages::QueueCountDue, given the time and lastQueueCount_, says
  // so; otherwise the queue labels keep their last texts.
  if (pages::QueueCountDue(std::time(nullptr), lastQueueCount_))
    RenderQueues(pages::ComputeQueueView(monitor::ReadQueueCounts()));
  Render(pages::ComputeStatusView(tick));
}

void StatusPage::RenderQueues(const pages::QueueView& q) {
  SetTextIfChanged(smsQueue_, QString::fromStdString(q.smsText));
  SetAlert(smsQueueLabel_, q.smsAlert);
  SetAlert(smsQueue_, q.smsAlert);
  SetTextIfChanged(mmsQueue_, QString::fromStdString(q.mmsText));
  SetAlert(mmsQueueLabel_, q.mmsAlert);
  SetAlert(mmsQueue_, q.mmsAlert);
}

void StatusPage::Render(const pages::StatusView& v) {
  QString summary = QString::fromStdString(v.summary);
  // CRLF breaks in the summary become plain newlines for the label.
  summary.replace("\r\n", "\n");
  SetTextIfChanged(summary_, summary);
  SetAlert(summary_, v.summaryAlert);
  SetTextIfChanged(state_, QString::fromStdString(v.stateLine));
  SetAlert(state_, v.stateAlert);
  for (std::size_t r = 0; r < counters_.size(); ++r)
    for (std::size_t c = 0; c < 3; ++c)
      SetTextIfChanged(counters_[r][c], QString::fromStdString(v.counters[r][c]));
  // While RunAsServiceClicked is running, a tick reached from its dialog or long operation leaves
  // the box as clicked; otherwise the box follows the installed state.
  if (!clickInProgress_ && runAsService_->isChecked() != v.installed)
    runAsService_->setChecked(v.installed);
  start_->setEnabled(v.startEnabled);
  stop_->setEnabled(v.stopEnabled);
}

void StatusPage::RunAsServiceClicked(bool checked) {
  clickInProgress_ = true;
  if (checked) {
    // On refusal the flag is cleared before the early return, so later ticks set the box back from
    // the installed state.
    if (Host() && !app::SaveBeforeActing(*Host())) {
      clickInProgress_ = false;
      return;
    }
    RunLong([] { service::InstallServices(false); });
  } else {
    Message m;
    m.text = "Are you sure?";
    m.title = "Remove Service";
    m.icon = Icon::Question;
    m.buttons = Buttons::YesNoCancel;
    m.defaultButton = 2;
    m.owned = true;
    // Any answer other than Yes keeps the services; the next Tick then checks the box again from
    // the installed state.
    if (Ui().Show(m) == Answer::Yes) RunLong([] { service::RemoveServices(false); });
  }
  clickInProgress_ = false;
  // Ticked at once so the box and the Start and Stop buttons show the result.
  Tick();
}

void StatusPage::StartClicked() {
  // Does nothing unless the box is checked, which after each render means the services were
  // installed.
  if (!runAsService_->isChecked()) return;
  if (Host() && !app::SaveBeforeActing(*Host())) return;
  RunLong([] { service::StartServices(false); });
  Tick();
}

void StatusPage::StopClicked() {
  if (!runAsService_->isChecked()) return;
  RunLong([] { service::StopServices(false); });
  Tick();
}

void StatusPage::ViewLogFiles() {
  std::string dir = config::ReadProfileString(
      config::GatewayIniPath(), config::keys::kSectionGateway, config::keys::kLogDirectory, "",
      config::keys::kLogDirectoryCapacity);
  // With no log directory configured, the program data directory is offered.
  if (dir.empty()) dir = companion::ProgramDataDirectory();
  QFileDialog dialog(this);
  dialog.setObjectName("logFileDialog");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDirectory(QString::fromStdString(dir));
  dialog.setNameFilters({"VykSMS Log Files (*.log)", "SMS Out Log Files (smsout*.log)",
                         "SMS In Files (smsin*.log)", "SMS Submit Log Files (smsweb*.log)",
                         "MMSC Log Files (mmsc*.log)", "All Files (*)"});
  dialog.selectNameFilter("VykSMS Log Files (*.log)");
  // Cancelling, or accepting with no file selected, opens nothing.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  Ui().OpenInViewer(dialog.selectedFiles().first().toStdString());
}

void StatusPage::OpenList(store::ListKind kind) {
  // Nothing happens when no opener is set; the constructor has already disabled these buttons in
  // that case.
  if (ListOpenerSlot()) ListOpenerSlot()(kind, this);
}

}  // namespace vyk::ui
