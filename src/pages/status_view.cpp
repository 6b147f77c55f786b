/*
 * Turns one status tick into the texts and enable flags the Status page shows, and paces queue
 * counting; QueueCountDue is the only function here that changes its caller's state, by moving its
 * timestamp.
 */
#include "pages/status_view.h"

namespace vyk::pages {

using monitor::DailyCounts;
using monitor::QueueCountText;

std::string CounterText(unsigned value) {
  return value == 0 ? std::string() : std::to_string(value);
}

StatusView ComputeStatusView(const StatusTick& tick) {
  StatusView v;
  v.summary = tick.summaryText;
  v.summaryAlert = tick.summaryAlert;
  v.stateLine = tick.stateLine;
  v.stateAlert = tick.stateAlert;
  for (std::size_t i = 0; i < tick.counters.size(); ++i) {
    const DailyCounts& c = tick.counters[i].counts;
    v.counters[i] = {CounterText(c.today), CounterText(c.last7), CounterText(c.last30)};
  }
  const service::ServiceStates& s = tick.services;
  // Both services must be installed, or Start and Stop both stay disabled. Example: both
  // installed, gateway active, MMSC stopped: Start enabled, Stop disabled.
  v.installed = s.gatewayInstalled && s.mmscInstalled;
  bool bothActive = s.gatewayActive && s.mmscActive;
  v.stopEnabled = v.installed && bothActive;
  v.startEnabled = v.installed && !bothActive;
  return v;
}

QueueView ComputeQueueView(const QueueCounts& counts) {
  QueueView q;
  q.smsText = QueueCountText(counts.sms);
  q.mmsText = QueueCountText(counts.mms);
  q.smsAlert = counts.smsAlert;
  q.mmsAlert = counts.mmsAlert;
  return q;
}

bool QueueCountDue(std::time_t now, std::time_t& last) {
  // Example: last 100, now 105: not due; now 110: due, and last becomes 110.
  if (last != 0 && now - last < 10) return false;
  last = now;
  return true;
}

}  // namespace vyk::pages
