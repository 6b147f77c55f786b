#include "support/undeletable.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace vyk::test {

namespace {

bool SetImmutable(const std::string& path, bool on) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = false;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
    if (on) flags |= FS_IMMUTABLE_FL;
    else flags &= ~FS_IMMUTABLE_FL;
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}

std::string Parent(const std::string& path) {
  return std::filesystem::path(path).parent_path().string();
}

}  // namespace

Undeletable::Undeletable(std::string path) : path_(std::move(path)) {
  if (::geteuid() == 0) immutable_ = SetImmutable(path_, true);
  else readOnlyDir_ = ::chmod(Parent(path_).c_str(), 0555) == 0;
}

void Undeletable::Release() {
  if (immutable_) SetImmutable(path_, false);
  if (readOnlyDir_) ::chmod(Parent(path_).c_str(), 0755);
  immutable_ = readOnlyDir_ = false;
}

}  // namespace vyk::test
