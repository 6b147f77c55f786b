// Directory operations of libvykaccounts.so.
//
// The program-data and private data directories are one directory on this platform:
// $VYKSMS_DATA_DIR when it is set (tests and demos run in a directory of their own),
// otherwise /var/lib/vyksms/ (a relative $VYKSMS_DATA_DIR is made full against the working
// directory). The real program directory is the directory of the running
// executable. Each value is worked out once and kept for the rest of the process.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "companion/vykaccounts.h"

namespace {

constexpr const char* kDefaultDataDirectory = "/var/lib/vyksms/";

std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

// A directory created here gets mode 2770 whatever the umask, and the group "vyksms" when
// that group exists.
void ShareWithServices(const std::string& dir) {
  struct group grp {};
  struct group* found = nullptr;
  char buf[4096];
  if (::getgrnam_r("vyksms", &grp, buf, sizeof buf, &found) == 0 && found) {
    if (::chown(dir.c_str(), static_cast<uid_t>(-1), found->gr_gid) != 0) {
      // Not a member of the group: the directory keeps ours.
    }
  }
  ::chmod(dir.c_str(), 02770);
}

const std::string& DataDirectory() {
  static const std::string dir = [] {
    const char* env = std::getenv("VYKSMS_DATA_DIR");
    std::string d = WithSlash(env && *env ? env : kDefaultDataDirectory);
    // A relative directory is taken from where the process started, and kept as a full
    // path so that a later change of the working directory does not move it.
    if (d.front() != '/') {
      char cwd[4096];
      if (::getcwd(cwd, sizeof cwd)) d = WithSlash(cwd) + d;
    }
    // Create the directory when missing: its parents as the umask says, the directory
    // itself group-shared with the services and never open to other users.
    for (size_t pos = 1; pos < d.size(); ++pos) {
      if (d[pos] != '/') continue;
      std::string part = d.substr(0, pos);
      bool last = pos + 1 == d.size();
      if (::mkdir(part.c_str(), last ? 02770 : 0755) == 0 && last) ShareWithServices(part);
    }
    return d;
  }();
  return dir;
}

const std::string& ProgramDirectory() {
  static const std::string dir = [] {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string("./");
    std::string exe(buf, static_cast<size_t>(n));
    return exe.substr(0, exe.rfind('/') + 1);
  }();
  return dir;
}

void Fill(char* buffer, const std::string& value) {
  if (!buffer) return;
  std::strncpy(buffer, value.c_str(), VYK_PATH_BUFFER - 1);
  buffer[VYK_PATH_BUFFER - 1] = '\0';
}

std::mutex g_iniMutex;
std::string g_smsIni;

}  // namespace

extern "C" {

void GetProgramDataDirectory(char* buffer) { Fill(buffer, DataDirectory()); }
void GetPrivateDataDirectory(char* buffer) { Fill(buffer, DataDirectory()); }
void GetRealProgramDirectory(char* buffer) { Fill(buffer, ProgramDirectory()); }

void SMSIniSetFilename(const char* path) {
  std::lock_guard lock(g_iniMutex);
  g_smsIni = path ? path : "";
}

const char* SMSIniGetFilename(void) {
  std::lock_guard lock(g_iniMutex);
  return g_smsIni.c_str();
}

}  // extern "C"
