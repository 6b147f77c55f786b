#include "monitor/modem_errors.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "companion/directories.h"
#include "config/directories.h"
#include "config/keys.h"
#include "config/paths.h"
#include "config/profile.h"
#include "config/safe_files.h"
#include "config/text.h"

namespace vyk::monitor {

namespace {

constexpr unsigned kAlwaysScanned = 201;

std::string UpperKey(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = config::UpperAscii(c);
  return out;
}

// The value a single-key read through a buffer of `capacity` characters would give: a
// matching pair of quotes dropped, at most capacity - 1 characters kept.
std::string AsSingleRead(std::string_view value, std::size_t capacity) {
  if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') &&
      value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return std::string(value.substr(0, std::min(value.size(), capacity - 1)));
}

// The [SMSGW] section read once, keys upper-cased; the first key of a name wins, as with
// single-key reads. The summary examines up to hundreds of keys every second, and reading
// the file once per key would cost a file read each.
std::unordered_map<std::string, std::string> ReadModemKeys(const std::string& ini) {
  std::unordered_map<std::string, std::string> keys;
  for (const std::string& entry : config::ReadProfileSection(ini, config::keys::kSectionGateway)) {
    std::size_t eq = entry.find('=');
    if (eq == std::string::npos) continue;  // a key without a value reads as empty
    std::string name = UpperKey(std::string_view(entry).substr(0, eq));
    if (name.rfind("MODEM", 0) != 0) continue;
    keys.emplace(std::move(name), AsSingleRead(std::string_view(entry).substr(eq + 1),
                                               config::keys::kModemScanCapacity));
  }
  return keys;
}

// The names of the error files present, from one listing of the directory: hundreds of
// configured modems then cost no file opens for the modems without a file. Nothing when
// the directory cannot be listed (every modem's file is then tried).
std::optional<std::unordered_set<std::string>> ErrorFilesPresent(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return std::nullopt;
  std::unordered_set<std::string> names;
  while (dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    if (name.size() > 4 && name.substr(name.size() - 4) == ".ERR") names.emplace(name);
  }
  ::closedir(d);
  return names;
}

}  // namespace

std::string ModemErrorPath(std::string_view modemName, const std::string& directory) {
  std::string dir = directory.empty() ? companion::PrivateDataDirectory() : directory;
  return dir + config::SafeFileName(modemName) + ".ERR";
}

std::string ReadModemError(std::string_view modemName, const std::string& directory) {
  // Never blocking and never through a link; only the first kModemErrorBytes are read.
  int fd = config::OpenFileForReading(ModemErrorPath(modemName, directory), config::kNoSizeCap);
  if (fd < 0) return {};
  char buf[kModemErrorBytes];
  std::size_t got = 0;
  while (got < sizeof buf) {
    ssize_t n = ::read(fd, buf + got, sizeof buf - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  const void* nul = std::memchr(buf, '\0', got);
  if (nul) got = static_cast<std::size_t>(static_cast<const char*>(nul) - buf);
  return std::string(buf, got);
}

std::string ConnectionSummary(const std::string& gatewayIni, const std::string& errorDirectory) {
  const std::string& ini = gatewayIni.empty() ? config::GatewayIniPath() : gatewayIni;
  const std::string dir =
      errorDirectory.empty() ? companion::PrivateDataDirectory() : errorDirectory;
  auto keys = ReadModemKeys(ini);
  auto present = ErrorFilesPresent(dir);
  std::string summary;
  bool previousPresent = true;
  for (unsigned n = 1; n <= kAlwaysScanned || previousPresent; ++n) {
    char key[32];
    std::snprintf(key, sizeof key, "MODEM%u", n);
    auto it = keys.find(key);
    const std::string* name = (it == keys.end() || it->second.empty()) ? nullptr : &it->second;
    previousPresent = name != nullptr;
    if (!name) continue;
    if (present && !present->count(config::SafeFileName(*name) + ".ERR")) continue;
    std::string error = ReadModemError(*name, dir);
    if (error.empty()) continue;
    config::AppendBounded(summary, *name, kSummaryCapacity);
    config::AppendBounded(summary, " : ", kSummaryCapacity);
    config::AppendBounded(summary, error, kSummaryCapacity);
    config::AppendBounded(summary, "\r\n", kSummaryCapacity);
  }
  return summary;
}

}  // namespace vyk::monitor
