#include "config/fileops.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string_view>
#include <vector>

#include "config/safe_files.h"

namespace vyk::config {

namespace {

constexpr mode_t kFileMode = 0660;
constexpr mode_t kDirectoryMode = 02770;

constexpr gid_t kNoGroup = static_cast<gid_t>(-1);

struct SharedGroupState {
  std::mutex mutex;
  std::string name = "vyksms";
  bool looked = false;
  gid_t gid = kNoGroup;
};

SharedGroupState& GroupState() {
  static SharedGroupState state;
  return state;
}

// The group's id, looked up once (kNoGroup when there is no such group).
gid_t SharedGroup() {
  SharedGroupState& s = GroupState();
  std::lock_guard lock(s.mutex);
  if (!s.looked) {
    s.looked = true;
    struct group grp {};
    struct group* found = nullptr;
    std::vector<char> buf(16384);
    if (::getgrnam_r(s.name.c_str(), &grp, buf.data(), buf.size(), &found) == 0 && found)
      s.gid = found->gr_gid;
  }
  return s.gid;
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
      int child =
          ::openat(::dirfd(dir), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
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

void SetSharedGroupName(const std::string& name) {
  SharedGroupState& s = GroupState();
  std::lock_guard lock(s.mutex);
  s.name = name;
  s.looked = false;
  s.gid = kNoGroup;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool IsPlainFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void ApplySharedAccess(int fd, bool directory) {
  gid_t gid = SharedGroup();
  if (gid != kNoGroup) {
    // Fails when the user is not a member: the file keeps the user's own group then.
    [[maybe_unused]] const int changed = ::fchown(fd, static_cast<uid_t>(-1), gid);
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
  std::string name;
  int dir = OpenParentDirectory(path, name);
  if (dir < 0) return -1;
  int fd = OpenSharedAt(dir, name, flags, path);
  const int code = errno;
  ::close(dir);
  errno = code;
  return fd;
}

bool CreateSharedDirectory(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  std::string name;
  int parent = OpenParentDirectory(p, name);
  if (parent >= 0 && ::mkdirat(parent, name.c_str(), kDirectoryMode) == 0) {
    // Group and mode go to the new entry itself, never through a link another member may
    // have put in its place meanwhile. Under a strict umask the new directory may not be
    // readable by its creator until its mode is set, so by name when it cannot be opened.
    gid_t gid = SharedGroup();
    int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      ApplySharedAccess(fd, true);
      ::close(fd);
    } else {
      if (gid != kNoGroup &&
          ::fchownat(parent, name.c_str(), static_cast<uid_t>(-1), gid, AT_SYMLINK_NOFOLLOW) != 0) {
        // not a member of the group: keep ours
      }
      ::fchmodat(parent, name.c_str(), kDirectoryMode, AT_SYMLINK_NOFOLLOW);
    }
  }
  if (parent >= 0) ::close(parent);
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateSharedFileIfMissing(const std::string& path) {
  std::string name;
  int dir = OpenParentDirectory(path, name);
  if (dir < 0) return false;
  int fd = ::openat(dir, name.c_str(),
                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, kFileMode);
  const bool exists = fd >= 0 || errno == EEXIST;
  if (fd >= 0) {
    ApplySharedAccess(fd, false);
    ::close(fd);
  }
  ::close(dir);
  return exists;
}

void RemoveTree(const std::string& path) {
  if (path.empty()) return;
  const bool followTop = path.back() == '/';
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return;
  if (S_ISLNK(st.st_mode) && !followTop) {  // a link given as the tree: removed as a link
    ::unlink(p.c_str());
    return;
  }
  // Below the data directory no component is followed, the top included.
  int fd =
      AnchoredDataDirectory().empty() || (p + '/').rfind(AnchoredDataDirectory(), 0) != 0
          ? ::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followTop ? 0 : O_NOFOLLOW))
          : OpenDirectory(p);
  if (fd < 0) return;  // not a directory: nothing to do
  struct stat top {
  }, root{};
  if (::fstat(fd, &top) != 0 ||
      (::stat("/", &root) == 0 && top.st_dev == root.st_dev && top.st_ino == root.st_ino)) {
    ::close(fd);  // never the whole file system
    return;
  }
  RemoveEntries(fd);
  // The directory itself, from the directory that holds it (reached as its files were).
  std::string name;
  int parent = OpenParentDirectory(p, name);
  if (parent >= 0) {
    ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
    ::close(parent);
  } else {
    ::rmdir(p.c_str());  // the data directory itself: its parent is no one else's
  }
}

}  // namespace vyk::config
