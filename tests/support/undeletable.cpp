/*
 * Undeletable sets the immutable attribute, and only as root. DeleteDenied makes a directory
 * read-only and, as root, switches the file-system user. Each Release undoes its change and does
 * nothing a second time.
 */
#include "support/undeletable.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/fsuid.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vyk::test {

namespace {

bool SetImmutable(const std::string& path, bool on) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = false;
  // The current flags are read first, so only the immutable bit changes.
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
    if (on) flags |= FS_IMMUTABLE_FL;
    else flags &= ~FS_IMMUTABLE_FL;
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}

// An ordinary user's id for the file-system checks: nobody's.
constexpr uid_t kOrdinaryUser = 65534;

}  // namespace

Undeletable::Undeletable(std::string path) : path_(std::move(path)) {
  if (::geteuid() == 0) immutable_ = SetImmutable(path_, true);
}

void Undeletable::Release() {
  if (immutable_) SetImmutable(path_, false);
  immutable_ = false;
}

DeleteDenied::DeleteDenied(std::string directory) : directory_(std::move(directory)) {
  struct stat st {};
  if (::stat(directory_.c_str(), &st) != 0) return;
  mode_ = st.st_mode & 07777;
  if (::chmod(directory_.c_str(), 0555) != 0) return;
  active_ = true;
  if (::geteuid() == 0) {
    ::setfsuid(kOrdinaryUser);
    // setfsuid returns the previous id, not a status, so the second call reports the id now in
    // force. If that is not nobody's, the mode is put back and ok() turns false.
    fsuidChanged_ = static_cast<uid_t>(::setfsuid(kOrdinaryUser)) == kOrdinaryUser;
    if (!fsuidChanged_) Release();
  }
}

void DeleteDenied::Release() {
  // Root is restored before chmod, which an ordinary user cannot do on a directory it does not
  // own.
  if (fsuidChanged_) ::setfsuid(0);
  fsuidChanged_ = false;
  if (active_) ::chmod(directory_.c_str(), mode_);
  active_ = false;
}

}  // namespace vyk::test
