// The modem's settings as the Modem page keeps them: the modem's section of SMSGW.INI, the
// MMS route in MMSC.INI and the link settings of the built-in outbound MMS route's VASP.INI.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vyk::pages {

// The SMSGW.INI section of a connection: "Modem - " in front of every name that is not an
// "SMPP - ", "HTTP - ", "CIMD - " or "UCP - " connection, and each "[" / "]" written as the
// four characters "\x5B" / "\x5D".
std::string ConnectionSectionName(std::string_view connection);

// True for a Modem1 value naming a connection that is no modem (the four prefixes above).
bool IsNonModemName(std::string_view name);

// The current modem name, kept for the whole run once the Modem page or the wizard's Select
// Modem step has named one (the Modem page names none for a non-modem connection); until
// then the first 249 characters of Modem1.
std::string CurrentModemName();
void SetCurrentModemName(std::string_view name);
// [SMSGW] Modem1 as the Modem page reads it: a non-modem connection reads as empty.
std::string ReadModemName();

// The modem selection text of the Add Modem dialog: the name, and "\tPIN=" and the PIN when
// a PIN was entered.
std::string ModemSelectionText(std::string_view name, std::string_view pin);
struct ModemSelection {
  std::string name;
  std::string pin;  // empty when the text carries none
};
ModemSelection ParseModemSelection(std::string_view text);

// The wizard's Select Modem step on success: [SMSGW] Modem1 and the PIN in the modem's
// section (removed when empty). False when a write failed, or, writing nothing, when the PIN
// is not 4 to 8 digits.
bool WriteSelectedModem(std::string_view name, std::string_view pin);

enum class SmsStorage { Default, DeviceMemory, SimCard, Direct };
enum class SmsAccess { Default, Gsm, Gprs };

// The storage list's entries in order, and the ReceiveTo values behind them.
inline constexpr const char* kStorageEntries[] = {"Default", "Device Memory", "SIM Card",
                                                  "Direct to Modem"};
SmsStorage StorageFromReceiveTo(std::string_view value);
const char* ReceiveToValue(SmsStorage storage);  // null for Default (the key is removed)

struct ModemSettings {
  std::string modem;  // empty: no modem chosen
  std::string pin;
  SmsAccess smsAccess = SmsAccess::Default;
  bool receiveSms = true;
  SmsStorage storage = SmsStorage::Default;
  bool sendMms = false;
  std::string apn;
  std::string apnLogin;
  std::string apnPassword;
  std::string wapGateway;
  std::string mmsServerUrl;
  bool receiveMms = false;
  // "Use non-standard data connection for MMS" and the entry chosen in "Network Connection"
  // (empty when none is chosen).
  bool nonStandardConnection = false;
  std::string connection;
  // DialUpProfile as stored, for matching it against the connection list.
  std::string storedDialUpProfile;
};

// Reads the settings of the modem named by Modem1; with no modem only the defaults. "Send
// MMS Messages" is on exactly when the MMS server URL is stored; "Receive MMS Messages" is
// off unless both sending MMS and receiving SMS are on.
ModemSettings ReadModemSettings();

// The entry of `connections` that a stored DialUpProfile selects: none when the profile is
// empty or is the modem's own standard entry ("Modem: " and the modem name, letter case
// ignored); otherwise the entry equal to it, if listed.
std::optional<std::size_t> StoredConnectionIndex(const ModemSettings& settings,
                                                 const std::vector<std::string>& connections);

// The standard connection entry of a modem: "Modem: " and its name.
std::string StandardConnectionName(std::string_view modem);

// UseModem and DialUpProfile: the modem's own connection unless a non-standard one is
// chosen; a non-standard connection that is no modem entry has no UseModem.
struct DataConnection {
  bool standard = true;
  std::optional<std::string> useModem;
  std::string dialUpProfile;
};
DataConnection ResolveDataConnection(const ModemSettings& settings);

// The route file of the built-in outbound MMS route "vuzovadova", below the program-data
// directory; created (with its directories) when missing. True when it exists afterwards.
inline constexpr const char* kBuiltInRouteName = "vuzovadova";
std::string BuiltInRoutePath();
bool EnsureBuiltInRouteFile();

// Writes the settings (nothing without a modem): registers the route, then Modem1, the
// default outbound route, the route file's and the modem section's keys in their order.
// With "Send MMS Messages" off the route file's [VASP] section is removed and the modem
// section's MMS keys stay as they were. False when a write failed, or, writing nothing, when
// the PIN is not 4 to 8 digits.
bool WriteModemSettings(const ModemSettings& settings);

}  // namespace vyk::pages
