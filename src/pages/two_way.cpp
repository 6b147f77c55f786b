/*
 * Reads and writes the 2-Way page's keys in the gateway INI file, and builds the lists the page
 * offers. ReadTwoWay and WriteTwoWay keep the receive flags and the character set in the gateway
 * section, and touch the modem's connection section only when a modem name is given. Every write
 * goes into one ProfileBatch that is committed once. An unknown stored character set is kept by
 * appending it to the offered list. LocalUserList keeps an empty entry first, then SMPP users in
 * case-insensitive order, and TopUp keeps that order by inserting with the same comparison.
 */
#include "pages/two_way.h"

#include <algorithm>
#include <optional>

#include "companion/directories.h"
#include "companion/vykaccounts.h"
#include "config/keys.h"
#include "config/paths.h"
#include "config/profile.h"
#include "config/text.h"
#include "pages/commands.h"
#include "pages/profile_batch.h"
#include "pages/users.h"

namespace vyk::pages {

namespace k = config::keys;

namespace {

// Compares upper-cased bytes as unsigned, so "bob" and "Bob" are equal and bytes above 127 sort
// after ASCII letters whatever the signedness of char.
bool LessNoCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(config::UpperAscii(x)) <
           static_cast<unsigned char>(config::UpperAscii(y));
  });
}

// Every key on this page is read from the gateway INI with the same value capacity.
std::string Read(std::string_view section, std::string_view key, std::string_view def = {}) {
  return config::ReadProfileString(config::GatewayIniPath(), section, key, def,
                                   k::kPageValueCapacity);
}

}  // namespace

// Names the gateway service accepts for the command character set.
const std::vector<std::string>& CharacterSets() {
  // Built once on first call. "(default)" must stay at index 0, which CharsetIndex returns for an
  // unknown name.
  static const std::vector<std::string> sets = {
      kDefaultCharset, "us-ascii",     "utf-8",        "utf-16",       "iso-8859-1",
      "iso-8859-2",    "iso-8859-3",   "iso-8859-4",   "iso-8859-5",   "iso-8859-6",
      "iso-8859-7",    "iso-8859-8",   "iso-8859-9",   "iso-8859-13",  "iso-8859-15",
      "windows-1250",  "windows-1251", "windows-1252", "windows-1253", "windows-1254",
      "windows-1255",  "windows-1256", "windows-1257", "windows-1258", "koi8-r",
      "koi8-u",        "big5",         "gb2312",       "gbk",          "gb18030",
      "shift_jis",     "euc-jp",       "iso-2022-jp",  "euc-kr",       "tis-620",
  };
  return sets;
}

// A linear scan. Index 0 means either "(default)" itself or not found, so callers that care must
// tell the two apart.
int CharsetIndex(std::string_view name) {
  const auto& sets = CharacterSets();
  for (std::size_t i = 0; i < sets.size(); ++i)
    if (config::EqualNoCase(sets[i], name)) return static_cast<int>(i);
  return 0;
}

CharsetChoice CharsetChoiceFor(std::string_view stored) {
  CharsetChoice choice{CharacterSets(), CharsetIndex(stored)};
  // Tells "not found" from "(default)". A stored "koi8-r" gives index 24 and nothing is added. A
  // stored "x-custom" gives 0, is appended after the 35 built-ins at index 35, and index 35 is
  // selected.
  if (choice.selected == 0 && !stored.empty() && !config::EqualNoCase(stored, kDefaultCharset)) {
    choice.names.emplace_back(stored);
    choice.selected = static_cast<int>(choice.names.size()) - 1;
  }
  return choice;
}

// Returns nullopt only when the file will not open. If it opens but no user has SMPP login, the
// result is an empty vector.
std::optional<std::vector<std::string>> ReadSmppUsers() {
  std::uint32_t handle = 0;
  if (!SMSOpenUserFile(&handle, VYK_GENERIC_READ)) return std::nullopt;
  std::vector<std::string> names;
  UserRecord r{};
  // Records are read by index from 0 until a read fails, reusing one record buffer.
  for (int i = 0; SMSGetUserRecord(handle, i, &r); ++i)
    if (r.SmppLoginEnabled) names.push_back(FieldText(r.UserName, sizeof r.UserName));
  SMSCloseUserFile(handle);
  // The stable sort keeps names that are equal ignoring case in file order.
  std::stable_sort(names.begin(), names.end(), LessNoCase);
  return names;
}

TwoWaySettings ReadTwoWay(const std::string& modemName) {
  TwoWaySettings s;
  // Missing receive flags read as "No", and a missing character set reads as "utf-8".
  s.receiveSms = config::IsYes(Read(k::kSectionGateway, k::kReceiveSms, "No"));
  s.receiveMms = config::IsYes(Read(k::kSectionGateway, k::kReceiveMms, "No"));
  s.charset = Read(k::kSectionGateway, k::kReceiveSmsCharset, "utf-8");
  if (!modemName.empty()) {
    std::string section = ConnectionSectionName(modemName);
    s.routeLocal = Read(section, k::kRouteLocal);
    // Only an MMSRouting equal to the MM7 route name, ignoring case, counts as MM7. Any other
    // value leaves MMS-IN.
    s.mm7Routing = config::EqualNoCase(Read(section, k::kMmsRouting), kMm7RouteName);
  }
  s.commands = ReadCommandKeys();
  return s;
}

bool WriteTwoWay(const TwoWayChoices& c, const std::string& modemName) {
  // Every key in one replacement of SMSGW.INI: a crash leaves the page all saved or not at all.
  ProfileBatch batch(config::GatewayIniPath());
  batch.Set(k::kSectionGateway, k::kReceiveSms, c.receiveSms ? "Yes" : "No");
  // ReceiveMMS is stored "No" whenever SMS processing is off, whatever the MMS box says.
  batch.Set(k::kSectionGateway, k::kReceiveMms, c.receiveSms && c.receiveMms ? "Yes" : "No");
  std::string section = ConnectionSectionName(modemName);
  if (!modemName.empty()) {
    std::optional<std::string_view> route;
    if (!c.routeLocal.empty()) route = c.routeLocal;
    // An empty choice passes nullopt, which removes RouteLocal.
    batch.Set(section, k::kRouteLocal, route);
  }
  AddCommandKeys(batch, c.commands);
  std::optional<std::string_view> charset;
  // An empty name or "(default)" removes the key, so a later ReadTwoWay falls back to "utf-8".
  if (!c.charset.empty() && !config::EqualNoCase(c.charset, kDefaultCharset)) charset = c.charset;
  batch.Set(k::kSectionGateway, k::kReceiveSmsCharset, charset);
  if (!modemName.empty()) {
    std::optional<std::string_view> routing;
    if (c.mm7Routing) routing = kMm7RouteName;
    batch.Set(section, k::kMmsRouting, routing);
  }
  // Nothing reaches the file until Commit, and its result is returned as is.
  return batch.Commit();
}

bool Mm7RouteConfigured() {
  std::string ini = companion::ProgramDataDirectory() + k::kMm7RouteIni;
  // Configured means a non-empty Server value in the VASP section of the MM7 route's INI under the
  // program data directory.
  return !config::ReadProfileString(ini, k::kSectionVasp, k::kServer, "", k::kLongPageValueCapacity)
              .empty();
}

bool LocalUserList::Fill() {
  // Cleared first, so a failed read leaves the list empty.
  names_.clear();
  auto users = ReadSmppUsers();
  if (!users) return false;
  // "" at index 0 stands for no user chosen, and the page tests for it with currentIndex() <= 0.
  names_.push_back("");
  for (const std::string& n : *users) names_.push_back(n);
  return true;
}

bool LocalUserList::TopUp() {
  auto users = ReadSmppUsers();
  if (!users) return false;
  // Only names not yet present, ignoring case, are inserted, and nothing is ever removed.
  for (const std::string& n : *users)
    if (Find(n) < 0) InsertSorted(n);
  return true;
}

int LocalUserList::Find(std::string_view name) const {
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (config::EqualNoCase(names_[i], name)) return static_cast<int>(i);
  return -1;
}

void LocalUserList::InsertSorted(const std::string& name) {
  // upper_bound under LessNoCase keeps the list sorted. The leading "" sorts before every name, so
  // it stays first.
  names_.insert(std::upper_bound(names_.begin(), names_.end(), name, LessNoCase), name);
}

}  // namespace vyk::pages
