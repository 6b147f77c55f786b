#include "config/fileops.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace vyk::config {

namespace {

constexpr mode_t kFileMode = 0660;
constexpr mode_t kDirectoryMode = 02770;

gid_t SharedGroup() {
  static const gid_t gid = [] {
    struct group grp {};
    struct group* found = nullptr;
    char buf[4096];
    if (::getgrnam_r("vyksms", &grp, buf, sizeof buf, &found) == 0 && found) return found->gr_gid;
    return static_cast<gid_t>(-1);
  }();
  return gid;
}

// Removes the entries of the open directory `dirFd`; returns false when something stays.
bool RemoveEntries(int dirFd) {
  DIR* dir = ::fdopendir(dirFd);
  if (!dir) {
    ::close(dirFd);
    return false;
  }
  bool allGone = true;
  while (struct dirent* e = ::readdir(dir)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      allGone = false;
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      if (name.front() == '.') {  // dot-directories are left alone
        allGone = false;
        continue;
      }
      int child = ::openat(::dirfd(dir), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child < 0) {
        allGone = false;
        continue;
      }
      RemoveEntries(child);
      if (::unlinkat(::dirfd(dir), e->d_name, AT_REMOVEDIR) != 0) allGone = false;
    } else if (::unlinkat(::dirfd(dir), e->d_name, 0) != 0) {
      allGone = false;
    }
  }
  ::closedir(dir);
  return allGone;
}

}  // namespace

bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool IsPlainFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

void ApplySharedAccess(int fd, bool directory) {
  gid_t gid = SharedGroup();
  if (gid != static_cast<gid_t>(-1)) {
    if (::fchown(fd, static_cast<uid_t>(-1), gid) != 0) { /* not a member: keep our group */ }
  }
  ::fchmod(fd, directory ? kDirectoryMode : kFileMode);
}

void ApplySharedAccess(const std::string& path, bool directory) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (directory ? O_DIRECTORY : 0));
  if (fd < 0) return;
  ApplySharedAccess(fd, directory);
  ::close(fd);
}

int OpenShared(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
  if (fd >= 0) {
    ApplySharedAccess(fd, false);
    return fd;
  }
  if (errno != EEXIST) return -1;
  return ::open(path.c_str(), (flags & ~O_CREAT) | O_CLOEXEC);
}

bool CreateSharedDirectory(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (::mkdir(p.c_str(), kDirectoryMode) == 0) ApplySharedAccess(p, true);
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateSharedFileIfMissing(const std::string& path) {
  int fd = OpenShared(path, O_RDWR);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

void RemoveTree(const std::string& path) {
  if (path.empty()) return;
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return;
  if (!S_ISDIR(st.st_mode)) {  // a link (or file) given as the tree: removed, never followed
    ::unlink(p.c_str());
    return;
  }
  int fd = ::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  RemoveEntries(fd);
  ::rmdir(p.c_str());
}

}  // namespace vyk::config
