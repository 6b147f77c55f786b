// Operator presets for the Modem page's "Lookup Operator Settings": the countries, mobile
// operators and access points of the system's mobile broadband provider database (an XML
// file, serviceproviders.xml), and the rules by which a chosen access point fills the MMS
// link fields of the page.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vyk::pages {

inline constexpr const char* kServiceProvidersFile =
    "/usr/share/mobile-broadband-provider-info/serviceproviders.xml";

enum class ApnUsage { Unspecified, Internet, Mms, Wap, Other };

struct OperatorApn {
  std::string apn;   // the access point name (the "value" of the entry)
  std::string name;  // its display name; may be empty
  ApnUsage usage = ApnUsage::Unspecified;
  std::string username;
  std::string password;
  std::string mmsc;          // MMS server URL
  std::string mmsProxy;      // MMS proxy (WAP gateway) host, without the port
  std::string mmsProxyPort;  // its port when the database gives one; else empty
};

struct OperatorProvider {
  std::string name;
  std::vector<OperatorApn> apns;  // in file order
  bool HasMmsApn() const;
};

struct OperatorCountry {
  std::string code;  // ISO 3166 code as the file gives it, e.g. "gb"
  std::string name;
  std::vector<OperatorProvider> providers;  // in file order
};

struct OperatorPresets {
  std::vector<OperatorCountry> countries;  // in file order

  const OperatorCountry* FindCountry(std::string_view code) const;  // letter case ignored
};

// Parses the database text. False, with a one-line reason ("line 12, column 3: mismatched
// tag") and `out` emptied, when the text is no well-formed provider database. Names in
// several languages: the one without a language (or the first) is kept.
bool ParseOperatorPresets(std::string_view xml, OperatorPresets& out, std::string& error);

// Reads and parses a database file (at most 64 MiB). False with a reason naming the file.
bool LoadOperatorPresets(const std::string& path, OperatorPresets& out, std::string& error);

// The system database, read at the first call and kept for the process (safe from several
// threads). Null, with the reason in `error`, when it cannot be read.
const OperatorPresets* SystemOperatorPresets(std::string* error = nullptr);

// The providers of a country that have at least one access point: those with an MMS access
// point first, then the rest, each group in file order. Empty for an unknown code.
std::vector<const OperatorProvider*> ProvidersForCountry(const OperatorPresets& presets,
                                                         std::string_view code);

// The MMS access points of a provider first, then the others, each in file order.
std::vector<const OperatorApn*> ApnsForMms(const OperatorProvider& provider);

// The five MMS link texts of the Modem page, each at most kMmsFieldCapacity - 1 bytes.
inline constexpr std::size_t kMmsFieldCapacity = 104;
struct MmsLinkFields {
  std::string apn;
  std::string apnLogin;
  std::string apnPassword;
  std::string wapGateway;
  std::string mmsServerUrl;
  bool operator==(const MmsLinkFields&) const = default;
};

// What choosing `apn` hands back: the access point name, login and password, the WAP
// gateway from the MMS proxy (":port" appended when a port is given) and the MMS server URL,
// each cut to fit 104 characters (never inside a UTF-8 character).
MmsLinkFields ChosenOperatorSettings(const OperatorApn& apn);

// Applies chosen settings to the page's fields: each of APN, login, password and WAP gateway
// replaces its field only when it differs (letter case ignored), and the MMS server URL
// always replaces its field. True when one of the four changed, which marks the page's MMS
// settings as untested.
bool ApplyOperatorSettings(const MmsLinkFields& chosen, MmsLinkFields& page);

}  // namespace vyk::pages
