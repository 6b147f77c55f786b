/*
 * Maps modem names to devices. A name is an entry of the modem directory that leads to a character
 * device, while a device path is used as given. OpenModem chooses OpenComPort or OpenMappedPort by
 * the form of the name.
 */
#include "modem/discovery.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "modem/modem_open.h"

namespace vyk::modem {

namespace {

std::string g_directory;

std::string EntryPath(const std::string& name) {
  std::string dir = ModemDirectory();
  // Adds the separator only when it is missing, so a test directory without a trailing slash still
  // joins correctly.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir + name;
}

bool IsListableName(const std::string& name) {
  // Refusing '/' keeps a name inside the directory: "a/b" is never looked up.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

void SetModemDirectory(const std::string& directory) { g_directory = directory; }

const std::string& ModemDirectory() {
  static const std::string standard = kSerialByIdDirectory;
  return g_directory.empty() ? standard : g_directory;
}

std::vector<std::string> ListTapiModems() {
  std::vector<std::string> names;
  DIR* dir = ::opendir(ModemDirectory().c_str());
  if (!dir) return names;
  while (dirent* d = ::readdir(dir)) {
    std::string name = d->d_name;
    // Dot-names are skipped here, though FindModemComPort still accepts them.
    if (!IsListableName(name) || name.front() == '.') continue;
    struct stat s {};
    // Only entries that lead to a character device (a serial port) are modems.
    if (::stat(EntryPath(name).c_str(), &s) == 0 && S_ISCHR(s.st_mode)) names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

bool FindModemComPort(const std::string& modemName, std::string& portName) {
  portName.clear();
  if (!IsListableName(modemName)) return false;
  char resolved[PATH_MAX];
  if (!::realpath(EntryPath(modemName).c_str(), resolved)) return false;
  struct stat s {};
  if (::stat(resolved, &s) != 0 || !S_ISCHR(s.st_mode)) return false;
  portName = resolved;
  // A longer resolved path is cut to 99 characters.
  if (portName.size() > 99) portName.resize(99);
  return true;
}

std::string ModemDevice(const std::string& modemName) {
  if (IsDevicePathName(modemName)) return modemName;
  std::string portName;
  // FindModemComPort clears portName first, so a failed lookup yields an empty string.
  FindModemComPort(modemName, portName);
  return portName;
}

std::unique_ptr<Port> OpenModem(const std::string& modemName, SimPin& pin) {
  if (IsDevicePathName(modemName)) return OpenComPort(modemName, pin);
  // A listed name is opened through its link, resolved anew at every open: after a reset
  // the modem may come back as another device, under the same name.
  std::string portName;
  // The resolved port only checks the link; the link itself is what gets opened.
  if (!FindModemComPort(modemName, portName)) return nullptr;
  return OpenMappedPort(EntryPath(modemName), pin);
}

std::unique_ptr<Port> OpenModem(const std::string& modemName, const std::string& pin) {
  SimPin own(pin);
  return OpenModem(modemName, own);
}

}  // namespace vyk::modem
