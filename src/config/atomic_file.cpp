#include "config/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "config/fileops.h"

namespace vyk::config {

namespace {

void SplitPath(const std::string& file, std::string& dir, std::string& base) {
  std::size_t slash = file.rfind('/');
  dir = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
  base = slash == std::string::npos ? file : file.substr(slash + 1);
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void SyncDirectory(const std::string& dir) {
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string LockPathFor(const std::string& file) {
  std::string dir, base;
  SplitPath(file, dir, base);
  return dir + "." + base + ".lock";
}

FileWriteLock::FileWriteLock(const std::string& file) {
  fd_ = OpenShared(LockPathFor(file), O_RDWR | O_CREAT);
  if (fd_ < 0) fd_ = ::open(LockPathFor(file).c_str(), O_RDONLY | O_CLOEXEC);  // flock needs no write access
  if (fd_ < 0) return;
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
  }
}

FileWriteLock::~FileWriteLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

std::string WriteTarget(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  if (!::realpath(path.c_str(), resolved)) return path;  // dangling: the link is replaced
  return resolved;
}

namespace {

// newFileMode < 0: a new file gets the shared access.
bool Replace(const std::string& file, std::string_view content, int newFileMode) {
  std::string dir, base;
  SplitPath(file, dir, base);
  const std::string temp = dir + "." + base + ".tmp";

  struct stat old {};
  const bool existed = ::stat(file.c_str(), &old) == 0;
  ::unlink(temp.c_str());  // left by a writer that died, possibly owned by someone else
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, content);
  if (ok) {
    if (existed) {
      if (::fchown(fd, old.st_uid, old.st_gid) != 0 &&
          ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
        // Neither owner nor member of the group: the file becomes ours, mode kept below.
      }
      ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    } else if (newFileMode < 0) {
      ApplySharedAccess(fd, false);
    } else {
      ok = ::fchmod(fd, static_cast<mode_t>(newFileMode)) == 0;
    }
  }
  if (ok) ok = ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(temp.c_str(), file.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  SyncDirectory(dir);
  return true;
}

}  // namespace

bool ReplaceFileContent(const std::string& file, std::string_view content) {
  return Replace(file, content, -1);
}

bool ReplaceFileContent(const std::string& file, std::string_view content, unsigned newFileMode) {
  return Replace(file, content, static_cast<int>(newFileMode & 07777));
}

}  // namespace vyk::config
