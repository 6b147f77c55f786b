/*
 * Gathers the Status page's readings into a StatusTick and QueueCounts and writes them out as
 * indented text or as one JSON object. ReadStatusTick queries the services first, because the
 * connection summary is read only for an installed, active gateway. The state line is built last,
 * from the service states and both port problems. JsonString escapes every string placed in the
 * JSON, with Utf8Length deciding which bytes form valid UTF-8.
 */
#include "monitor/status_snapshot.h"

#include <cstdio>

#include "config/directories.h"
#include "config/keys.h"
#include "config/paths.h"
#include "config/profile.h"
#include "monitor/modem_errors.h"
#include "monitor/queue_count.h"

namespace vyk::monitor {

namespace {

const char* ServiceLine(bool installed, bool active, service::PortProblemKind port,
                        service::Block which, bool& problem) {
  // problem is set first, so each early return reports one; only the path reaching "Service is
  // Active" clears it. The checks run installed, then active, then port, so a service that is not
  // installed never reports a port problem.
  problem = true;
  if (!installed) return "Service is NOT Installed";
  if (!active) return "Service is NOT Active";
  if (port != service::PortProblemKind::None) return service::PortProblemText(which, port);
  problem = false;
  return "Service is Active";
}

const char* YesNo(bool b) { return b ? "yes" : "no"; }

// Length of the valid UTF-8 sequence at s[i], or 0.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // The lead byte gives the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three, 11110xxx
  // four. A continuation byte (10xxxxxx), or 0xF8 and above, gives 0.
  std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  // Each following byte must be 10xxxxxx: "é" as C3 A9 gives 2, while C3 followed by 'A' gives 0.
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  // Lead bytes C0 and C1 could only spell values below 0x80 in two bytes.
  if (n == 2 && c < 0xC2) return 0;  // overlong
  return n;
}

}  // namespace

std::string StateLine(const service::ServiceStates& s, service::PortProblemKind gatewayPort,
                      service::PortProblemKind mmscPort, bool& alert) {
  bool problem = false;
  std::string line = ServiceLine(s.gatewayInstalled, s.gatewayActive, gatewayPort,
                                 service::Block::Gateway, problem);
  // The MMSC is examined only when the gateway line is clean, so the line names the first service
  // with a problem.
  if (!problem)
    line = ServiceLine(s.mmscInstalled, s.mmscActive, mmscPort, service::Block::Mmsc, problem);
  alert = problem;
  return line;
}

StatusTick ReadStatusTick(const CivilDate& today) {
  StatusTick t;
  t.services = service::QueryServiceStates();
  t.gatewayPort = service::PortProblem(service::Block::Gateway);
  t.mmscPort = service::PortProblem(service::Block::Mmsc);
  // Without a running gateway, the modem files are not read, and the summary is a fixed text that
  // always raises the alert.
  if (t.services.gatewayInstalled && t.services.gatewayActive) {
    t.summaryText = ConnectionSummary();
    t.summaryAlert = !t.summaryText.empty();
  } else {
    t.summaryText = "Service is NOT active";
    t.summaryAlert = true;
  }
  t.stateLine = StateLine(t.services, t.gatewayPort, t.mmscPort, t.stateAlert);
  t.counters = ReadCounterRows(today);
  return t;
}

QueueCounts ReadQueueCounts() {
  QueueCounts q;
  // One threshold, read from the gateway section with its default, applies to both queues.
  unsigned threshold =
      config::ReadProfileUInt(config::GatewayIniPath(), config::keys::kSectionGateway,
                              config::keys::kAlertQueueSize, config::keys::kDefaultAlertQueueSize);
  q.sms = CountSmsQueue(config::OutboundSmsQueueDir());
  q.mms = CountMmsQueue(config::OutboundMmsQueueDir());
  q.smsAlert = QueueAlert(q.sms, threshold);
  q.mmsAlert = QueueAlert(q.mms, threshold);
  return q;
}

std::string QueueCountText(unsigned count) {
  return count == 0 ? std::string("Empty") : std::to_string(count);
}

std::string FormatStatusText(const StatusTick& t, const QueueCounts& q) {
  std::string out;
  char line[256];
  auto add = [&out](const std::string& s) { out += s + "\n"; };
  add(std::string("VykSMS Lite Service: ") + t.stateLine + (t.stateAlert ? "  [ALERT]" : ""));
  // line holds 255 characters, and snprintf cuts anything longer. The ", " separator appears only
  // with a port problem, ahead of its text.
  std::snprintf(line, sizeof line, "  Gateway service (VykSMS): installed %s, active %s%s%s",
                YesNo(t.services.gatewayInstalled), YesNo(t.services.gatewayActive),
                t.gatewayPort != service::PortProblemKind::None ? ", " : "",
                service::PortProblemText(service::Block::Gateway, t.gatewayPort));
  add(line);
  std::snprintf(line, sizeof line, "  MMSC service (VykMMSC): installed %s, active %s%s%s",
                YesNo(t.services.mmscInstalled), YesNo(t.services.mmscActive),
                t.mmscPort != service::PortProblemKind::None ? ", " : "",
                service::PortProblemText(service::Block::Mmsc, t.mmscPort));
  add(line);
  if (t.summaryText.empty()) {
    add("Connection: no modem problem");
  } else {
    std::string summary = t.summaryText;
    // Each modem of the summary goes onto its own indented line. For example, "M1 : a\r\nM2 :
    // b\r\n" becomes "M1 : a\n  M2 : b\n  ", and the loop below trims the trailing newline and
    // spaces, leaving "M1 : a\n  M2 : b".
    for (std::size_t p; (p = summary.find("\r\n")) != std::string::npos;)
      summary.replace(p, 2, "\n  ");
    while (!summary.empty() && (summary.back() == ' ' || summary.back() == '\n'))
      summary.pop_back();
    add("Connection: [ALERT]\n  " + summary);
  }
  add("Outbound SMS Queue: " + QueueCountText(q.sms) + (q.smsAlert ? "  [ALERT]" : ""));
  add("Outbound MMS Queue: " + QueueCountText(q.mms) + (q.mmsAlert ? "  [ALERT]" : ""));
  // The header row leaves the 16-character label column blank, so the three counts line up under
  // Today, Last 7 and Last 30.
  std::snprintf(line, sizeof line, "%-16s %10s %10s %10s", "", "Today", "Last 7", "Last 30");
  add(line);
  for (const CounterRow& r : t.counters) {
    std::snprintf(line, sizeof line, "%-16s %10u %10u %10u", r.label, r.counts.today,
                  r.counts.last7, r.counts.last30);
    add(line);
  }
  return out;
}

std::string JsonString(std::string_view s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = Utf8Length(s, i);
    // Each byte that does not start valid UTF-8 becomes one U+FFFD, and the scan moves on by one
    // byte, so two stray bytes give two replacements.
    if (n == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    if (n == 1) {
      if (c == '"') out += "\\\"";
      else if (c == '\\') out += "\\\\";
      else if (c == '\n') out += "\\n";
      else if (c == '\r') out += "\\r";
      else if (c == '\t') out += "\\t";
      else if (c < 0x20 || c == 0x7F) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        out += buf;
      } else {
        out += static_cast<char>(c);
      }
    } else {
      // Valid multi-byte sequences are copied unchanged.
      out.append(s.substr(i, n));
    }
    i += n;
  }
  return out + "\"";
}

std::string FormatStatusJson(const StatusTick& t, const QueueCounts& q) {
  auto b = [](bool v) { return v ? std::string("true") : std::string("false"); };
  auto serviceObject = [&](bool installed, bool active, service::PortProblemKind port,
                           service::Block which) {
    const char* text = service::PortProblemText(which, port);
    // An empty port-problem text gives JSON null instead of an empty string.
    return "{\"installed\":" + b(installed) + ",\"active\":" + b(active) +
           ",\"port_problem\":" + (*text ? JsonString(text) : std::string("null")) + "}";
  };
  std::string out = "{";
  out += "\"state_line\":" + JsonString(t.stateLine) + ",\"state_alert\":" + b(t.stateAlert);
  out += ",\"services\":{\"gateway\":" +
         serviceObject(t.services.gatewayInstalled, t.services.gatewayActive, t.gatewayPort,
                       service::Block::Gateway) +
         ",\"mmsc\":" +
         serviceObject(t.services.mmscInstalled, t.services.mmscActive, t.mmscPort,
                       service::Block::Mmsc) +
         "}";
  out += ",\"summary\":" + JsonString(t.summaryText) + ",\"summary_alert\":" + b(t.summaryAlert);
  out += ",\"queues\":{\"sms\":{\"count\":" + std::to_string(q.sms) +
         ",\"alert\":" + b(q.smsAlert) + "},\"mms\":{\"count\":" + std::to_string(q.mms) +
         ",\"alert\":" + b(q.mmsAlert) + "}}";
  out += ",\"counters\":{";
  bool first = true;
  // first puts a comma before every row but the first. The counters form an object keyed by each
  // row's key, with the counts as bare numbers.
  for (const CounterRow& r : t.counters) {
    if (!first) out += ",";
    first = false;
    out += JsonString(r.key) + ":{\"label\":" + JsonString(r.label) +
           ",\"today\":" + std::to_string(r.counts.today) +
           ",\"last7\":" + std::to_string(r.counts.last7) +
           ",\"last30\":" + std::to_string(r.counts.last30) + "}";
  }
  out += "}}";
  return out;
}

}  // namespace vyk::monitor
