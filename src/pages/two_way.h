// The 2-Way page's settings: received SMS and MMS processing, routing to a local user, the
// command character set and MMS routing, with the lists the page offers and its leave checks.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pages/modem_settings.h"  // CurrentModemName, ConnectionSectionName

namespace vyk::pages {

inline constexpr const char* kMm7RouteName = "vyksmslitemm7";
inline constexpr const char* kDefaultCharset = "(default)";
inline constexpr const char* kSelectLocalUser =
    "Please select a local user account to receive messages";
inline constexpr const char* kMm7NotConfigured = "MM7 Settings must be configured";

// The character sets offered, "(default)" first.
const std::vector<std::string>& CharacterSets();
// Index of the entry equal to `name` ignoring case; 0 ("(default)") when none.
int CharsetIndex(std::string_view name);
// The names the page offers for a stored ReceiveSMSCharset, and the one to select: the
// list above, and a stored name it does not hold at its end, selected, so that an apply
// keeps it unless the user picks another. An empty stored name selects "(default)".
struct CharsetChoice {
  std::vector<std::string> names;
  int selected = 0;
};
CharsetChoice CharsetChoiceFor(std::string_view stored);

// The names of the users with SMPP login, sorted ignoring case; nothing when the user file
// cannot be opened (read only).
std::optional<std::vector<std::string>> ReadSmppUsers();

struct TwoWaySettings {
  bool receiveSms = false;
  bool receiveMms = false;  // counts only when received SMS are processed
  std::string charset;      // ReceiveSMSCharset, default "utf-8"
  std::string routeLocal;   // of the modem's section
  bool mm7Routing = false;  // MMSRouting is the MM7 route
  std::vector<std::string> commands;
};
// Reads the settings; the modem's keys only when `modemName` is not empty.
TwoWaySettings ReadTwoWay(const std::string& modemName);

struct TwoWayChoices {
  bool receiveSms = false;
  bool receiveMms = false;
  std::string routeLocal;  // empty: the key is removed
  std::string charset;     // "(default)": the key is removed
  bool mm7Routing = false;
  std::vector<std::string> commands;
};
// Writes in the page's order, in one replacement of SMSGW.INI: ReceiveSMS, ReceiveMMS ("Yes"
// only with SMS on), RouteLocal, the command keys, ReceiveSMSCharset, MMSRouting. False,
// with the file as it was, when the write failed.
bool WriteTwoWay(const TwoWayChoices& choices, const std::string& modemName);

// `Server` of the MM7 route's VASP.INI is set.
bool Mm7RouteConfigured();

// The page's list of local users: "" first, then names sorted ignoring case.
class LocalUserList {
 public:
  // Fills from the user file; false (list left empty) when it cannot be opened.
  bool Fill();
  // Adds the users with SMPP login not yet listed (compared ignoring case); names are never
  // removed. False when the user file cannot be opened (list unchanged).
  bool TopUp();
  const std::vector<std::string>& Names() const { return names_; }
  // Position of the name ignoring case, -1 none.
  int Find(std::string_view name) const;

 private:
  void InsertSorted(const std::string& name);
  std::vector<std::string> names_;
};

}  // namespace vyk::pages
