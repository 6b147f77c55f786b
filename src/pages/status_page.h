// The Status page: the services' state, port and modem problems, queue sizes and the daily
// counters, refreshed every second; install, remove, start and stop the services; open the
// message lists, the event log, the log files and the 30-day chart.
#pragma once

#include <QPointer>

#include <array>
#include <ctime>
#include <functional>

#include "pages/status_view.h"
#include "sheet/sheet_page.h"
#include "store/list_window_logic.h"

class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTimer;

namespace vyk::ui {

class StatusPage : public SheetPage {
  Q_OBJECT
 public:
  explicit StatusPage(QWidget* parent = nullptr);

  // The windows the View and Event Log buttons open (modal, owned by the page). A button
  // whose window is not part of the build stays disabled.
  using ListOpener = std::function<void(store::ListKind kind, QWidget* owner)>;
  using WindowOpener = std::function<void(QWidget* owner)>;
  static void SetListOpener(ListOpener opener);
  static void SetEventLogOpener(WindowOpener opener);

  void Initialise() override;
  bool Apply() override;

  // One tick of the page timer (tests call it directly).
  void Tick();

 private:
  // The constructor's parts, called in this order.
  QGridLayout* BuildServiceRows();  // Run as a service, Start, Stop, the state
  void BuildSummary();              // the connection summary
  QGridLayout* BuildCounterGrid();  // the queues and counters with their View buttons
  QHBoxLayout* BuildBottomRow();    // log files, event log, chart
  void ConnectSignals();
  // One counter row (kCounterRows[i]) or queue row of the grid at `row`, which moves on.
  void AddCounterRow(QGridLayout* grid, int& row, std::size_t i, QPushButton* view);
  void AddQueueRow(QGridLayout* grid, int& row, QLabel*& label, QLabel*& value, const char* text,
                   const char* labelName, const char* valueName, QPushButton* view);

  void Render(const pages::StatusView& view);
  void RenderQueues(const pages::QueueView& queues);
  void RunAsServiceClicked(bool checked);
  void StartClicked();
  void StopClicked();
  void ViewLogFiles();
  void OpenList(store::ListKind kind);

  QTimer* timer_;
  QCheckBox* runAsService_;
  QPushButton* start_;
  QPushButton* stop_;
  QLabel* state_;
  QLabel* summary_;
  QLabel* smsQueueLabel_;
  QLabel* smsQueue_;
  QLabel* mmsQueueLabel_;
  QLabel* mmsQueue_;
  QPushButton* viewSmsQueue_;
  QPushButton* viewSmsIn_;
  QPushButton* viewMmsQueue_;
  QPushButton* viewMmsIn_;
  QPushButton* logFiles_;
  QPushButton* eventLog_;
  QPushButton* chart_;
  std::array<std::array<QLabel*, 3>, 8> counters_{};
  std::time_t lastQueueCount_ = 0;
  bool clickInProgress_ = false;
};

}  // namespace vyk::ui
