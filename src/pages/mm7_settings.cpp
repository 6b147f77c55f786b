/*
 * Maps the VASP section of the MM7 route file to the dialog's fields and back, and holds the fixed
 * lists the dialog offers. ReadMm7Settings combines the Protocol key and three flag keys into one
 * variation index. It finds the stored version and schema in their lists, appending an entry when
 * they are missing, so that each index points into its list. WriteMm7Settings does the reverse
 * through one ProfileBatch. Keys that are empty, hold defaults or are switched off are removed
 * rather than written.
 */
#include "pages/mm7_settings.h"

#include <optional>

#include "companion/directories.h"
#include "config/fileops.h"
#include "config/keys.h"
#include "config/profile.h"
#include "config/text.h"
#include "pages/profile_batch.h"

namespace vyk::pages {

namespace k = config::keys;

// Built once on first use; the returned reference stays valid for the life of the program.
const std::vector<std::string>& Mm7Versions() {
  static const std::vector<std::string> v = {
      "5.2.0",  "5.3.0", "5.4.0", "5.5.0", "5.6.0", "5.7.0", "5.8.0", "5.9.0", "5.10.0",
      "5.11.0", "6.0.0", "6.1.0", "6.2.0", "6.3.0", "6.4.0", "6.5.0", "6.6.0", "6.7.0"};
  return v;
}

const std::vector<std::string>& Mm7Releases() {
  static const std::vector<std::string> v = {
      "REL-5-MM7-1-0", "REL-5-MM7-1-1", "REL-5-MM7-1-2", "REL-5-MM7-1-3", "REL-5-MM7-1-4",
      "REL-5-MM7-1-5", "REL-6-MM7-1-0", "REL-6-MM7-1-1", "REL-6-MM7-1-2", "REL-6-MM7-1-3"};
  return v;
}

const std::vector<std::string>& Mm7Variations() {
  static const std::vector<std::string> v = {"None - Use Standard MM7", "PHP Multipart File Upload",
                                             "Ericsson", "LogicaCMG - PAP", "AnnyWay"};
  return v;
}

std::string Mm7RouteIniPath() { return companion::ProgramDataDirectory() + k::kMm7RouteIni; }

namespace {

// Every setting lives in the VASP section and is read with the long-value capacity.
std::string Read(const std::string& ini, std::string_view key, std::string_view def = {}) {
  return config::ReadProfileString(ini, k::kSectionVasp, key, def, k::kLongPageValueCapacity);
}

// Returns -1 when nothing matches; the callers then append the value themselves.
int IndexNoCase(const std::vector<std::string>& list, std::string_view value) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (config::EqualNoCase(list[i], value)) return static_cast<int>(i);
  return -1;
}

}  // namespace

Mm7Settings ReadMm7Settings() {
  const std::string ini = Mm7RouteIniPath();
  Mm7Settings s;
  std::string protocol = Read(ini, k::kProtocol);
  // Under "MM7" the flags are tested in a fixed order and the first one set wins. For example,
  // AnnyWay=Yes together with PHPMultipartPost=Yes gives AnnyWay. Any other protocol keeps the
  // variation at None.
  if (config::EqualNoCase(protocol, "MM7")) {
    if (config::IsYes(Read(ini, k::kAnnyWay))) s.variation = kVariationAnnyWay;
    else if (config::IsYes(Read(ini, k::kLogicaCmg))) s.variation = kVariationLogica;
    else if (config::IsYes(Read(ini, k::kPhpMultipartPost))) s.variation = kVariationPhp;
  } else if (config::EqualNoCase(protocol, "EricssonMM7")) {
    // "EricssonMM7" decides the variation alone; the three flags are not read.
    s.variation = kVariationEricsson;
  }
  s.server = Read(ini, k::kServer);
  s.vaspId = Read(ini, k::kVaspId);
  s.vasId = Read(ini, k::kVasId);
  s.serviceCode = Read(ini, k::kServiceCode);
  s.userName = Read(ini, k::kUserName);
  s.password = Read(ini, k::kPassword);

  s.versions = Mm7Versions();
  std::string version = Read(ini, k::kMm7Version);
  // A missing or empty version means "5.3.0", which is index 1 of the list.
  if (version.empty()) version = kDefaultMm7Version;
  s.version = IndexNoCase(s.versions, version);
  // A version outside the list is kept as an extra last entry. For example, "7.0.0" makes 19
  // entries and selects index 18.
  if (s.version < 0) {
    s.versions.push_back(version);
    s.version = static_cast<int>(s.versions.size()) - 1;
  }

  s.releases = Mm7Releases();
  // A missing schema reads as the default release's URL.
  std::string schema = Read(ini, k::kMm7Schema, std::string(kSchemaBase) + kDefaultMm7Release);
  // The stored schema must begin with kSchemaBase, compared without regard to case, and its
  // remainder must match a release name the same way. For example, the base plus "rel-6-mm7-1-0"
  // selects index 6.
  s.release =
      config::StartsWithNoCase(schema, kSchemaBase)
          ? IndexNoCase(s.releases,
                        std::string_view(schema).substr(std::string_view(kSchemaBase).size()))
          : -1;
  if (s.release < 0) {
    // Any other schema is shown as "(Custom)" at index 10. The stored text itself is not kept
    // here.
    s.releases.push_back(kCustomSchema);
    s.release = static_cast<int>(s.releases.size()) - 1;
  }
  // A missing key reads as "No", so stripping is off.
  s.stripWhiteSpace = config::IsYes(Read(ini, k::kStripWhiteSpace, "No"));
  return s;
}

bool WriteMm7Settings(const Mm7Choices& c) {
  const std::string dir = companion::ProgramDataDirectory();
  // The parent directory is created before the child, ahead of creating the file inside the child.
  config::CreateSharedDirectory(dir + "VASPOUT");
  config::CreateSharedDirectory(dir + "VASPOUT/vyksmslitemm7");
  const std::string ini = Mm7RouteIniPath();
  config::CreateSharedFileIfMissing(ini);

  // One replacement of the route file: a crash never leaves part of the settings.
  ProfileBatch batch(ini);
  // Every key goes through the batch, so nothing reaches the file before Commit.
  auto write = [&](std::string_view key, std::optional<std::string_view> value) {
    batch.Set(k::kSectionVasp, key, value);
  };
  // An empty text removes its key instead of writing an empty value.
  auto text = [&](std::string_view key, const std::string& value) {
    write(key, value.empty() ? std::nullopt : std::optional<std::string_view>(value));
  };
  // A flag that is on is written as "Yes"; a flag that is off is removed.
  auto flag = [&](std::string_view key, bool on) {
    write(key, on ? std::optional<std::string_view>("Yes") : std::nullopt);
  };
  write(k::kProtocol, c.variation == kVariationEricsson ? "EricssonMM7" : "MM7");
  text(k::kServer, c.server);
  // Domain is removed on every save.
  write(k::kDomain, std::nullopt);
  text(k::kVaspId, c.vaspId);
  text(k::kVasId, c.vasId);
  text(k::kServiceCode, c.serviceCode);
  // mm7DeliverReq is written as "Yes" on every save.
  write(k::kMm7DeliverReq, "Yes");
  text(k::kUserName, c.userName);
  text(k::kPassword, c.password);
  // The default version is stored as no key at all. ReadMm7Settings maps an empty value back to
  // the same default.
  write(k::kMm7Version, config::EqualNoCase(c.version, kDefaultMm7Version)
                            ? std::nullopt
                            : std::optional<std::string_view>(c.version));
  // With "(Custom)" the schema key is not touched, so the custom URL already in the file survives.
  if (c.release != kCustomSchema) {
    std::string schema = std::string(kSchemaBase) + c.release;
    // The default release is removed rather than written, because a missing key already reads as
    // the default URL.
    write(k::kMm7Schema,
          c.release == kDefaultMm7Release ? std::nullopt : std::optional<std::string_view>(schema));
  }
  flag(k::kStripWhiteSpace, c.stripWhiteSpace);
  // Variation holds one value, so at most one of the three flags is written as Yes. With Ericsson,
  // all three are removed.
  flag(k::kAnnyWay, c.variation == kVariationAnnyWay);
  flag(k::kLogicaCmg, c.variation == kVariationLogica);
  flag(k::kPhpMultipartPost, c.variation == kVariationPhp);
  // The result is the batch's; a false result leaves the file as it was.
  return batch.Commit();
}

}  // namespace vyk::pages
