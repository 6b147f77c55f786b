/*
 * Maps each queue and store to a directory path. Resolve takes the configured key from the given
 * INI file; when the key is absent or empty, it falls back to a default name under the
 * program-data directory and creates that directory only when asked. The public functions pick the
 * file, key, default name and whether to create.
 */
#include "config/directories.h"

#include "companion/directories.h"
#include "config/fileops.h"
#include "config/keys.h"
#include "config/paths.h"
#include "config/profile.h"

namespace vyk::config {

namespace {

// Adds '/' only when it is missing, so "Q" becomes "Q/" and "Q/" stays as it is.
std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

// A configured directory, or the default in the program-data directory (created when
// `createDefault`).
std::string Resolve(const std::string& file, const char* section, const char* key,
                    const char* defaultName, bool createDefault) {
  // The value is cut to 259 characters (capacity 260 includes the terminator). An empty value
  // counts the same as a missing key.
  std::string value = ReadProfileString(file, section, key, "", keys::kDirectoryCapacity);
  if (!value.empty()) return WithSlash(std::move(value));
  std::string dir = companion::ProgramDataDirectory() + defaultName;
  if (createDefault && !FileExists(dir)) CreateSharedDirectory(dir);  // failure shows later
  return WithSlash(std::move(dir));
}

}  // namespace

std::string SafeFileName(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c == ':' || c == '/' || c == '\\') c = '-';
  return out;
}

std::string OutboundSmsQueueDir(std::string_view name) {
  std::string base = Resolve(GatewayIniPath(), keys::kSectionGateway, keys::kQueueDir, "Q", true);
  if (name.empty()) return base;
  std::string safe = SafeFileName(name);
  if (safe == "." || safe == "..") return base;  // would name the queue or its parent
  // For the name "A:B" this is the base followed by "A-B".
  std::string dir = base + safe;
  if (!FileExists(dir)) CreateSharedDirectory(dir);
  // Also covers an existing non-directory entry of that name, which is never replaced.
  if (!IsDirectory(dir)) return base;
  return dir + '/';
}

std::string ReceivedSmsDir() {
  // Passes false, so this lookup never creates the received SMS store.
  return Resolve(GatewayIniPath(), keys::kSectionGateway, keys::kSmsInDir, "SMS-IN", false);
}

std::string ReceivedMmsDir() {
  return Resolve(GatewayIniPath(), keys::kSectionGateway, keys::kMmsDir, "MMS-IN", true);
}

std::string OutboundMmsQueueDir() {
  return Resolve(MmscIniPath(), keys::kSectionMmsc, keys::kVaspQueueDir, "VASPQ", true);
}

}  // namespace vyk::config
