// The MM7 receiver route "vyksmslitemm7": its settings in VASPOUT/vyksmslitemm7/VASP.INI and
// the lists the dialog offers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vyk::pages {

// The 3GPP TS 23.140 schema archive; a release name appended forms the schema URL (and the
// MM7 XML namespace, which servers match exactly). "\x53" is the archive directory's
// capital S.
inline constexpr const char* kSchemaBase =
    "http://www.3gpp.org/ftp/\x53pecs/archive/23_series/23.140/schema/";
inline constexpr const char* kDefaultMm7Version = "5.3.0";
inline constexpr const char* kDefaultMm7Release = "REL-5-MM7-1-2";
inline constexpr const char* kCustomSchema = "(Custom)";

const std::vector<std::string>& Mm7Versions();  // 18 entries, "5.2.0" to "6.7.0"
const std::vector<std::string>& Mm7Releases();  // 10 entries
// "None - Use Standard MM7", "PHP Multipart File Upload", "Ericsson", "LogicaCMG - PAP",
// "AnnyWay".
const std::vector<std::string>& Mm7Variations();
enum Mm7Variation {
  kVariationNone = 0,
  kVariationPhp,
  kVariationEricsson,
  kVariationLogica,
  kVariationAnnyWay
};

// The route file's full path.
std::string Mm7RouteIniPath();

// The dialog's fields as read from the route file.
struct Mm7Settings {
  std::string server;
  std::string vaspId;
  std::string vasId;
  std::string serviceCode;
  std::string userName;
  std::string password;
  int variation = kVariationNone;
  std::vector<std::string> versions;  // the list, plus a stored version not among them
  int version = 1;                    // index into versions
  std::vector<std::string> releases;  // the list, plus "(Custom)" for another stored schema
  int release = 2;                    // index into releases
  bool stripWhiteSpace = false;
};
Mm7Settings ReadMm7Settings();

// Creates VASPOUT and VASPOUT/vyksmslitemm7 and an empty VASP.INI when missing, then writes
// the keys in their order, all in one replacement of the file: Protocol ("EricssonMM7" for
// "Ericsson", else "MM7"), Server, Domain (removed), VASPID, VASID, ServiceCode,
// mm7DeliverReq, UserName, Password, MM7Version, MM7Schema, StripWhiteSpace, AnnyWay,
// LogicaCMG, PHPMultipartPost. `release` "(Custom)" leaves MM7Schema as stored. False, with
// the file as it was, when the write failed.
struct Mm7Choices {
  std::string server;
  std::string vaspId;
  std::string vasId;
  std::string serviceCode;
  std::string userName;
  std::string password;
  int variation = kVariationNone;
  std::string version = kDefaultMm7Version;
  std::string release = kDefaultMm7Release;
  bool stripWhiteSpace = false;
};
bool WriteMm7Settings(const Mm7Choices& choices);

}  // namespace vyk::pages
