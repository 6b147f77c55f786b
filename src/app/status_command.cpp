/*
 * Handles --status: rejects any argument but --json, fixes the configuration paths, then reads
 * today's status and queue counts and prints them as text or JSON.
 */
#include "app/status_command.h"

#include <cstdio>

#include "app/startup.h"
#include "monitor/status_snapshot.h"

namespace vyk::app {

int RunStatusCommand(const std::vector<std::string>& args) {
  bool json = false;
  for (const std::string& a : args) {
    if (a == "--json") {
      json = true;
    } else {
      std::fprintf(stderr, "vyksms-console: --status takes only --json, not '%s'\n", a.c_str());
      return 2;
    }
  }
  // Must run before the monitor reads; the returned state is not needed here.
  PrepareConfiguration();
  monitor::StatusTick tick = monitor::ReadStatusTick(monitor::LocalToday());
  monitor::QueueCounts queues = monitor::ReadQueueCounts();
  std::string out = json ? monitor::FormatStatusJson(tick, queues) + "\n"
                         : monitor::FormatStatusText(tick, queues);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return tick.services.gatewayInstalled && tick.services.gatewayActive ? 0 : 1;
}

}  // namespace vyk::app
