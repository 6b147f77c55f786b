// What the Status page shows, gathered without a window: the service state line, the
// connection summary, port problems, queue counts and the counter rows. The page and the
// headless "--status" command both take it from here.
#pragma once

#include <array>
#include <string>

#include "monitor/counters.h"
#include "service/services.h"
#include "service/status_block.h"

namespace vyk::monitor {

// The reads of one page tick (the cheap, every-second part).
struct StatusTick {
  service::ServiceStates services;
  service::PortProblemKind gatewayPort = service::PortProblemKind::None;
  service::PortProblemKind mmscPort = service::PortProblemKind::None;
  std::string summaryText;  // connection summary, or "Service is NOT active"
  bool summaryAlert = false;
  std::string stateLine;  // "Service is Active", "Service is NOT Installed", a port problem
  bool stateAlert = false;
  std::array<CounterRow, 8> counters{};
};

// The state line: the gateway first; the MMSC only when the gateway gave no problem.
std::string StateLine(const service::ServiceStates& s, service::PortProblemKind gatewayPort,
                      service::PortProblemKind mmscPort, bool& alert);

StatusTick ReadStatusTick(const CivilDate& today);

struct QueueCounts {
  unsigned sms = 0;
  unsigned mms = 0;
  bool smsAlert = false;
  bool mmsAlert = false;
};
// Counts both outbound queues (creating a missing default queue directory, as the page does).
QueueCounts ReadQueueCounts();

// "%u", or "Empty" for 0, as the page shows a queue count.
std::string QueueCountText(unsigned count);

// The headless report, as plain text and as one JSON object.
std::string FormatStatusText(const StatusTick& tick, const QueueCounts& queues);
std::string FormatStatusJson(const StatusTick& tick, const QueueCounts& queues);

// A JSON string literal of any bytes (invalid UTF-8 becomes U+FFFD).
std::string JsonString(std::string_view text);

}  // namespace vyk::monitor
