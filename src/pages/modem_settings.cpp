/*
 * Reads and writes a modem's settings in the gateway configuration, each modem under its own
 * bracket-escaped section, and points the MMSC at a built-in outbound route whose file mirrors the
 * modem's MMS link. A process-wide current modem name, guarded by a mutex, starts unset and falls
 * back to the stored Modem1 until the Modem page, the wizard or a successful write sets it. Both
 * writers reject an unacceptable PIN before touching any file. Each file's keys are gathered in a
 * ProfileBatch and written by one Commit.
 */
#include "pages/modem_settings.h"

#include <cstring>
#include <mutex>

#include "companion/directories.h"
#include "companion/vykmediaacct.h"
#include "config/fileops.h"
#include "config/keys.h"
#include "config/paths.h"
#include "config/profile.h"
#include "config/text.h"
#include "modem/sim_pin.h"
#include "pages/profile_batch.h"

namespace vyk::pages {

namespace keys = config::keys;

namespace {

// Names with these prefixes, compared without case, are not modems. ReadModemName treats such a
// Modem1 as none, and ConnectionSectionName uses them as section names without the modem prefix.
constexpr std::string_view kNonModemPrefixes[] = {"SMPP - ", "HTTP - ", "CIMD - ", "UCP - "};
constexpr std::string_view kModemPrefix = "Modem - ";
constexpr std::string_view kStandardPrefix = "Modem: ";
constexpr std::string_view kPinPrefix = "PIN=";

std::mutex g_modemMutex;
// Unset until first set; from then on it wins over the file in CurrentModemName.
std::optional<std::string> g_currentModem;  // set by the Modem page and the wizard

std::string Read(const std::string& file, std::string_view section, const char* key) {
  return config::ReadProfileString(file, section, key, {}, keys::kPageValueCapacity);
}

}  // namespace

bool IsNonModemName(std::string_view name) {
  for (std::string_view prefix : kNonModemPrefixes)
    if (config::StartsWithNoCase(name, prefix)) return true;
  return false;
}

// A bracket would end an INI section header early, so each becomes the literal text \x5B or \x5D.
// Example: "COM3 [USB]" gives "Modem - COM3 \x5BUSB\x5D", while "SMPP - Link" stays as it is.
std::string ConnectionSectionName(std::string_view connection) {
  std::string named = IsNonModemName(connection)
                          ? std::string(connection)
                          : std::string(kModemPrefix) + std::string(connection);
  std::string section;
  section.reserve(named.size());
  for (char c : named) {
    if (c == '[') section += "\\x5B";
    else if (c == ']') section += "\\x5D";
    else section += c;
  }
  return section;
}

// The lock is released before the file read. Unlike ReadModemName, this fallback keeps a non-modem
// name, cut to kSelectedModemLength as SetCurrentModemName cuts it.
std::string CurrentModemName() {
  {
    std::lock_guard<std::mutex> lock(g_modemMutex);
    if (g_currentModem) return *g_currentModem;
  }
  // Until the Modem page or the wizard names one: Modem1 as start-up reads it.
  std::string modem = config::ReadProfileString(config::GatewayIniPath(), keys::kSectionGateway,
                                                keys::kModem1, {}, keys::kModem1Capacity);
  if (modem.size() > keys::kSelectedModemLength) modem.resize(keys::kSelectedModemLength);
  return modem;
}

void SetCurrentModemName(std::string_view name) {
  std::lock_guard<std::mutex> lock(g_modemMutex);
  g_currentModem = std::string(name.substr(0, keys::kSelectedModemLength));
}

std::string ReadModemName() {
  std::string name = config::ReadProfileString(config::GatewayIniPath(), keys::kSectionGateway,
                                               keys::kModem1, {}, keys::kPageValueCapacity);
  return IsNonModemName(name) ? std::string() : name;
}

// Example: "COM3" with PIN "1234" gives "COM3\tPIN=1234", and an empty PIN gives "COM3" alone.
// ParseModemSelection reverses it.
std::string ModemSelectionText(std::string_view name, std::string_view pin) {
  std::string text(name);
  if (!pin.empty()) text += "\t" + std::string(kPinPrefix) + std::string(pin);
  return text;
}

// Without a tab, the whole text is the name. After a tab, only a case-insensitive "PIN=" prefix
// yields a PIN; anything else leaves it empty.
ModemSelection ParseModemSelection(std::string_view text) {
  ModemSelection s;
  std::size_t tab = text.find('\t');
  s.name = std::string(text.substr(0, tab));
  if (tab != std::string_view::npos) {
    std::string_view rest = text.substr(tab + 1);
    if (config::StartsWithNoCase(rest, kPinPrefix))
      s.pin = std::string(rest.substr(kPinPrefix.size()));
  }
  return s;
}

// The current name changes only after the commit succeeds, so a failed write leaves it as it was.
bool WriteSelectedModem(std::string_view name, std::string_view pin) {
  if (!modem::IsAcceptablePin(pin)) return false;  // never into the file
  ProfileBatch gateway(config::GatewayIniPath());
  gateway.Set(keys::kSectionGateway, keys::kModem1, name);
  gateway.SetOrRemove(ConnectionSectionName(name), keys::kPin, std::string(pin));
  if (!gateway.Commit()) return false;
  SetCurrentModemName(name);
  return true;
}

// Empty or unknown values read as Default, matching ReceiveToValue's nullptr when writing.
SmsStorage StorageFromReceiveTo(std::string_view value) {
  if (config::EqualNoCase(value, "ME")) return SmsStorage::DeviceMemory;
  if (config::EqualNoCase(value, "SM")) return SmsStorage::SimCard;
  if (config::EqualNoCase(value, "Direct")) return SmsStorage::Direct;
  return SmsStorage::Default;
}

const char* ReceiveToValue(SmsStorage storage) {
  switch (storage) {
    case SmsStorage::DeviceMemory: return "ME";
    case SmsStorage::SimCard: return "SM";
    case SmsStorage::Direct: return "Direct";
    case SmsStorage::Default: break;
  }
  return nullptr;
}

// An absent Receive SMS key reads as on. Send MMS is not stored: it follows from a non-empty MMS
// URL, and Receive MMS is forced off unless both it and Receive SMS hold.
ModemSettings ReadModemSettings() {
  ModemSettings s;
  s.modem = ReadModemName();
  if (!s.modem.empty()) {
    const std::string& gateway = config::GatewayIniPath();
    std::string section = ConnectionSectionName(s.modem);
    s.pin = Read(gateway, section, keys::kPin);
    s.storage = StorageFromReceiveTo(Read(gateway, section, keys::kReceiveTo));
    std::string receiveSms = Read(gateway, section, keys::kReceiveSms);
    s.receiveSms = receiveSms.empty() || config::IsYes(receiveSms);
    std::string access = Read(gateway, section, keys::kSmsAccess);
    s.smsAccess = config::EqualNoCase(access, "GPRS")  ? SmsAccess::Gprs
                  : config::EqualNoCase(access, "GSM") ? SmsAccess::Gsm
                                                       : SmsAccess::Default;
    s.receiveMms = config::IsYes(Read(gateway, section, keys::kReceiveMms));
    s.apn = Read(gateway, section, keys::kApn);
    s.apnLogin = Read(gateway, section, keys::kApnLogin);
    s.apnPassword = Read(gateway, section, keys::kApnPass);
    s.wapGateway = Read(gateway, section, keys::kWapGatewayIp);
    s.mmsServerUrl = Read(gateway, section, keys::kMmsUrl);
    s.storedDialUpProfile = Read(gateway, section, keys::kDialUpProfile);
  }
  s.sendMms = !s.mmsServerUrl.empty();
  if (!(s.sendMms && s.receiveSms)) s.receiveMms = false;
  return s;
}

std::string StandardConnectionName(std::string_view modem) {
  return std::string(kStandardPrefix) + std::string(modem);
}

// nullopt when no profile is stored, when it is the modem's standard connection (compared without
// case), or when no listed name matches it exactly.
std::optional<std::size_t> StoredConnectionIndex(const ModemSettings& s,
                                                 const std::vector<std::string>& connections) {
  if (s.storedDialUpProfile.empty() ||
      config::EqualNoCase(s.storedDialUpProfile, StandardConnectionName(s.modem)))
    return std::nullopt;
  for (std::size_t i = 0; i < connections.size(); ++i)
    if (connections[i] == s.storedDialUpProfile) return i;
  return std::nullopt;
}

// Example, with modem COM3 and the option on: choosing "Modem: COM4" gives standard false, profile
// "Modem: COM4" and useModem COM4. A name without the prefix leaves useModem unset. Option off,
// nothing chosen, or "Modem: COM3" all give useModem COM3 and profile "Modem: COM3".
DataConnection ResolveDataConnection(const ModemSettings& s) {
  DataConnection d;
  if (s.nonStandardConnection && !s.connection.empty() &&
      s.connection != StandardConnectionName(s.modem)) {
    d.standard = false;
    d.dialUpProfile = s.connection;
    if (config::StartsWithNoCase(s.connection, kStandardPrefix))
      d.useModem = s.connection.substr(kStandardPrefix.size());
    return d;
  }
  d.useModem = s.modem;
  d.dialUpProfile = StandardConnectionName(s.modem);
  return d;
}

std::string BuiltInRoutePath() {
  return companion::ProgramDataDirectory() + keys::kBuiltInRouteIni;
}

// The results of the directory creations are not checked; only the route file's creation is
// returned.
bool EnsureBuiltInRouteFile() {
  std::string base = companion::ProgramDataDirectory();
  config::CreateSharedDirectory(base + "VASPOUT");
  config::CreateSharedDirectory(base + "VASPOUT/" + kBuiltInRouteName);
  return config::CreateSharedFileIfMissing(BuiltInRoutePath());
}

// An empty modem writes nothing and succeeds; an unacceptable PIN fails before anything is
// written.
bool WriteModemSettings(const ModemSettings& s) {
  if (s.modem.empty()) return true;
  if (!modem::IsAcceptablePin(s.pin)) return false;  // never into the file
  MmscAccountRecord account;
  // Zeroing first and copying at most size-1 bytes keeps the account name terminated.
  std::memset(&account, 0, sizeof account);
  std::strncpy(account.AccountName, kBuiltInRouteName, sizeof account.AccountName - 1);
  VASPOutAddUser(&account);

  // Each file's keys go in one replacement of it. The configuration files count; the route
  // file's write has no effect when it could not be created, and that does not stop the rest.
  ProfileBatch gateway(config::GatewayIniPath());
  ProfileBatch mmsc(config::MmscIniPath());
  ProfileBatch route(BuiltInRoutePath());
  const std::string section = ConnectionSectionName(s.modem);
  const char* kVasp = keys::kSectionVasp;
  gateway.Set(keys::kSectionGateway, keys::kModem1, s.modem);
  mmsc.Set(keys::kSectionMmsc, keys::kDefaultOutboundRoute, kBuiltInRouteName);
  // Done before the route batch commits, so that file exists by then.
  EnsureBuiltInRouteFile();
  route.Set(kVasp, keys::kProtocol, "MM1");
  route.Set(kVasp, keys::kForceSenderAddress, "Yes");
  gateway.Set(section, keys::kUseDial, "Yes");
  route.Set(kVasp, keys::kUseDial, "Yes");
  DataConnection d = ResolveDataConnection(s);
  // The view points into d, which outlives the commits.
  std::optional<std::string_view> useModem;
  if (d.useModem) useModem = *d.useModem;
  gateway.Set(section, keys::kUseModem, useModem);
  route.Set(kVasp, keys::kUseModem, useModem);
  gateway.Set(section, keys::kDialUpProfile, d.dialUpProfile);
  route.Set(kVasp, keys::kDialUpProfile, d.dialUpProfile);
  gateway.SetOrRemove(section, keys::kPin, s.pin);
  gateway.Set(section, keys::kReceiveTo,
              ReceiveToValue(s.storage) ? std::optional<std::string_view>(ReceiveToValue(s.storage))
                                        : std::nullopt);
  gateway.Set(section, keys::kReceiveSms, s.receiveSms ? "Yes" : "No");
  const char* access = s.smsAccess == SmsAccess::Gprs  ? "GPRS"
                       : s.smsAccess == SmsAccess::Gsm ? "GSM"
                                                       : nullptr;
  gateway.Set(section, keys::kSmsAccess,
              access ? std::optional<std::string_view>(access) : std::nullopt);
  gateway.Set(section, keys::kReceiveMms, s.receiveMms ? "Yes" : "No");
  // The route file carries the link only while MMS is sent. Otherwise its whole VASP section goes,
  // while the gateway section keeps its link keys. The route stores the URL under kServer, where
  // the gateway uses kMmsUrl.
  if (s.sendMms) {
    struct Pair {
      const char* key;
      const std::string& value;
    } both[] = {{keys::kApn, s.apn},
                {keys::kApnLogin, s.apnLogin},
                {keys::kApnPass, s.apnPassword},
                {keys::kWapGatewayIp, s.wapGateway}};
    for (const Pair& p : both) {
      gateway.SetOrRemove(section, p.key, p.value);
      route.SetOrRemove(kVasp, p.key, p.value);
    }
    gateway.SetOrRemove(section, keys::kMmsUrl, s.mmsServerUrl);
    route.SetOrRemove(kVasp, keys::kServer, s.mmsServerUrl);
  } else {
    route.RemoveSection(kVasp);
  }
  // Both configuration commits always run, because mmsc's comes before the &&. Only they decide
  // the result, and only success updates the current modem name.
  bool ok = gateway.Commit();
  ok = mmsc.Commit() && ok;
  route.Commit();
  if (ok) SetCurrentModemName(s.modem);
  return ok;
}

}  // namespace vyk::pages
