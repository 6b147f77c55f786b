// Everything the Status page shows after one tick, as texts and alert flags, so that the
// page only renders it. The headless report reads the same tick.
#pragma once

#include <array>
#include <ctime>
#include <string>

#include "monitor/status_snapshot.h"

namespace vyk::pages {

using monitor::QueueCounts;
using monitor::StatusTick;

struct StatusView {
  std::string summary;  // summaryText
  bool summaryAlert = false;
  std::string stateLine;  // serviceStateText
  bool stateAlert = false;
  // The 24 counter labels: rows in page order, each Today, Last 7, Last 30 ("" for 0).
  std::array<std::array<std::string, 3>, 8> counters;
  bool installed = false;     // runAsServiceCheck: both services installed
  bool startEnabled = false;  // startServiceButton
  bool stopEnabled = false;   // stopServiceButton
};

StatusView ComputeStatusView(const StatusTick& tick);

// A counter value as the page shows it: "%u", and nothing for 0.
std::string CounterText(unsigned value);

struct QueueView {
  std::string smsText;  // smsQueueLabel: the count or "Empty"
  std::string mmsText;  // mmsQueueLabel
  bool smsAlert = false;
  bool mmsAlert = false;
};
QueueView ComputeQueueView(const QueueCounts& counts);

// The queues are counted at most every 10 seconds: true (and `last` moves to `now`) when a
// count is due. `last` 0 means never counted.
bool QueueCountDue(std::time_t now, std::time_t& last);

}  // namespace vyk::pages
