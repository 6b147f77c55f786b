/*
 * Converts between the Server page's port fields and the stored keys of the gateway and MMSC
 * configuration files. Each port text is reduced to its leading decimal number by LeadingNumber; a
 * zero or missing number means an empty SMPP or MM7/EAIF port, which reads as that protocol off
 * and writes as its key removed, or, for the web port, the default 8800.
 */
#include "pages/server_settings.h"

#include <climits>
#include <cstdint>
#include <string>

#include "config/keys.h"
#include "config/paths.h"
#include "config/profile.h"
#include "pages/profile_batch.h"

namespace vyk::pages {

namespace keys = config::keys;

namespace {

// The leading number of a text; 0 when there is none. A number too large for 32 bits is
// held at the largest value rather than wrapping into some other port.
unsigned LeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
    // Checked after every digit, so the 64-bit value cannot overflow: "99999999999" stops at
    // UINT_MAX.
    if (value > UINT_MAX) return UINT_MAX;
  }
  return static_cast<unsigned>(value);
}

}  // namespace

std::string NormalisePort(std::string_view text) {
  unsigned n = LeadingNumber(text);
  return n == 0 ? std::string() : std::to_string(n);
}

unsigned WebPortNumber(std::string_view text) {
  unsigned n = LeadingNumber(text);
  return n == 0 ? keys::kDefaultWebPort : n;
}

ServerSettings ReadServerSettings() {
  const std::string& gateway = config::GatewayIniPath();
  ServerSettings s;
  s.webPort = WebPortNumber(config::ReadProfileString(
      gateway, keys::kSectionGateway, keys::kWebPort, {}, keys::kPageValueCapacity));
  s.smppPort = NormalisePort(config::ReadProfileString(
      gateway, keys::kSectionGateway, keys::kSmppPort, {}, keys::kPageValueCapacity));
  // A protocol counts as on exactly when its stored port holds a non-zero number.
  s.smpp = !s.smppPort.empty();
  s.mm7Port = NormalisePort(config::ReadProfileString(
      config::MmscIniPath(), keys::kSectionMmsc, keys::kWebPort, {}, keys::kPageValueCapacity));
  s.mm7 = !s.mm7Port.empty();
  return s;
}

bool WriteServerSettings(const ServerSettings& s) {
  auto valueOrRemove = [](bool on, const std::string& text) -> std::optional<std::string> {
    // Off, empty or zero all give nullopt, so "0" or "abc" remove the key, while " 2775x" writes
    // "2775".
    std::string port = on ? NormalisePort(text) : std::string();
    if (port.empty()) return std::nullopt;
    return port;
  };
  // The two keys of SMSGW.INI go in one replacement of the file.
  ProfileBatch gateway(config::GatewayIniPath());
  gateway.Set(keys::kSectionGateway, keys::kWebPort,
              std::to_string(s.webPort == 0 ? keys::kDefaultWebPort : s.webPort));
  std::optional<std::string> smpp = valueOrRemove(s.smpp, s.smppPort);
  gateway.Set(keys::kSectionGateway, keys::kSmppPort,
              smpp ? std::optional<std::string_view>(*smpp) : std::nullopt);
  // The MMSC write is attempted even when the gateway commit failed; ok ends false if either
  // failed.
  bool ok = gateway.Commit();
  std::optional<std::string> mm7 = valueOrRemove(s.mm7, s.mm7Port);
  ok &= config::WriteProfileString(config::MmscIniPath(), keys::kSectionMmsc, keys::kWebPort,
                                   mm7 ? std::optional<std::string_view>(*mm7) : std::nullopt);
  return ok;
}

ServerStateTexts ServerStateFor(const service::ServiceStates& st) {
  // Either service active counts as Active; "Start Service" appears only when both are installed.
  if (st.gatewayActive || st.mmscActive) return {"Active", "Stop Service", true};
  if (st.gatewayInstalled && st.mmscInstalled) return {"Not Active", "Start Service", false};
  return {"Not Active", "Install Service", false};
}

}  // namespace vyk::pages
