/*
 * Turns a modem answer carrying an extended error result code into plain text. Two constant tables
 * pair each known +CME and +CMS code with its meaning, and one template scans either of them.
 * DescribeModemError finds the earlier of the two markers, cuts the rest of that line, reads the
 * number after the marker and looks it up in the matching table. The tables are only ever read.
 */
#include "modem/error_codes.h"

#include "config/text.h"

namespace vyk::modem {

namespace {

// One table row. The meaning points at a string literal, so the pointers the lookups hand out stay
// valid for the whole run.
struct Entry {
  unsigned code;
  const char* meaning;
};

// Mobile equipment errors (+CME ERROR).
constexpr Entry kCme[] = {
    {0, "phone failure"},
    {1, "no connection to phone"},
    {2, "phone-adaptor link reserved"},
    {3, "operation not allowed"},
    {4, "operation not supported"},
    {5, "PH-SIM PIN required"},
    {6, "PH-FSIM PIN required"},
    {7, "PH-FSIM PUK required"},
    {10, "SIM not inserted"},
    {11, "SIM PIN required"},
    {12, "SIM PUK required"},
    {13, "SIM failure"},
    {14, "SIM busy"},
    {15, "SIM wrong"},
    {16, "incorrect password"},
    {17, "SIM PIN2 required"},
    {18, "SIM PUK2 required"},
    {20, "memory full"},
    {21, "invalid index"},
    {22, "not found"},
    {23, "memory failure"},
    {24, "text string too long"},
    {25, "invalid characters in text string"},
    {26, "dial string too long"},
    {27, "invalid characters in dial string"},
    {30, "no network service"},
    {31, "network timeout"},
    {32, "network not allowed - emergency calls only"},
    {40, "network personalization PIN required"},
    {41, "network personalization PUK required"},
    {42, "network subset personalization PIN required"},
    {43, "network subset personalization PUK required"},
    {44, "service provider personalization PIN required"},
    {45, "service provider personalization PUK required"},
    {46, "corporate personalization PIN required"},
    {47, "corporate personalization PUK required"},
    {100, "unknown error"},
    {103, "illegal MS"},
    {106, "illegal ME"},
    {107, "GPRS services not allowed"},
    {111, "PLMN not allowed"},
    {112, "location area not allowed"},
    {113, "roaming not allowed in this location area"},
    {132, "service option not supported"},
    {133, "requested service option not subscribed"},
    {134, "service option temporarily out of order"},
    {148, "unspecified GPRS error"},
    {149, "PDP authentication failure"},
    {150, "invalid mobile class"},
};

// Message service errors (+CMS ERROR).
constexpr Entry kCms[] = {
    {1, "unassigned (unallocated) number"},
    {8, "operator determined barring"},
    {10, "call barred"},
    {21, "short message transfer rejected"},
    {27, "destination out of service"},
    {28, "unidentified subscriber"},
    {29, "facility rejected"},
    {30, "unknown subscriber"},
    {38, "network out of order"},
    {41, "temporary failure"},
    {42, "congestion"},
    {47, "resources unavailable"},
    {50, "requested facility not subscribed"},
    {69, "requested facility not implemented"},
    {81, "invalid short message transfer reference value"},
    {95, "invalid message, unspecified"},
    {96, "invalid mandatory information"},
    {97, "message type non-existent or not implemented"},
    {98, "message not compatible with short message protocol state"},
    {99, "information element non-existent or not implemented"},
    {111, "protocol error, unspecified"},
    {127, "interworking, unspecified"},
    {300, "ME failure"},
    {301, "SMS service of ME reserved"},
    {302, "operation not allowed"},
    {303, "operation not supported"},
    {304, "invalid PDU mode parameter"},
    {305, "invalid text mode parameter"},
    {310, "SIM not inserted"},
    {311, "SIM PIN required"},
    {312, "PH-SIM PIN required"},
    {313, "SIM failure"},
    {314, "SIM busy"},
    {315, "SIM wrong"},
    {316, "SIM PUK required"},
    {317, "SIM PIN2 required"},
    {318, "SIM PUK2 required"},
    {320, "memory failure"},
    {321, "invalid memory index"},
    {322, "memory full"},
    {330, "SMSC address unknown"},
    {331, "no network service"},
    {332, "network timeout"},
    {340, "no +CNMA acknowledgement expected"},
    {500, "unknown error"},
};

// Scans the whole array in order, with N taken from the array type so no length is passed. The
// first row with the code wins, and null means unknown: for example, +CME code 8 falls in the gap
// between 7 and 10 and gives null.
template <std::size_t N>
const char* Lookup(const Entry (&table)[N], unsigned code) {
  for (const Entry& e : table)
    if (e.code == code) return e.meaning;
  return nullptr;
}

}  // namespace

const char* CmeErrorMeaning(unsigned code) { return Lookup(kCme, code); }
const char* CmsErrorMeaning(unsigned code) { return Lookup(kCms, code); }

std::string DescribeModemError(std::string_view answer) {
  std::size_t cme = config::FindNoCase(answer, "+CME ERROR:");
  std::size_t cms = config::FindNoCase(answer, "+CMS ERROR:");
  if (cme == std::string_view::npos && cms == std::string_view::npos) return {};
  // With both markers present the earlier one wins, so "+CMS ERROR: 500" before "+CME ERROR: 3"
  // selects the +CMS table. With one marker missing, npos is never used as a position.
  const bool isCme = cms == std::string_view::npos || (cme != std::string_view::npos && cme < cms);
  // Both markers are 11 characters long, so the same offset lands just past the colon of either.
  std::string_view rest = config::SkipBlanks(answer.substr((isCme ? cme : cms) + 11));
  std::size_t end = rest.find_first_of("\r\n");
  rest = config::TrimRight(rest.substr(0, end));
  if (rest.empty()) return {};
  unsigned code = 0;
  std::size_t digits = 0;
  // At most six digits are read, which keeps the value well inside unsigned. For example, "11"
  // gives 11 and so "SIM PIN required".
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9' && digits < 6)
    code = code * 10 + static_cast<unsigned>(rest[digits++] - '0');
  if (digits == 0) return std::string(rest);  // verbose error mode: the modem said it itself
  // Digits followed by other text, or a seventh digit, make the code unreadable, so nothing is
  // said rather than a wrong meaning.
  if (digits != rest.size()) return {};
  const char* meaning = isCme ? CmeErrorMeaning(code) : CmsErrorMeaning(code);
  // A well-formed but unlisted code, such as +CMS 200, also gives an empty string.
  return meaning ? meaning : std::string();
}

}  // namespace vyk::modem
