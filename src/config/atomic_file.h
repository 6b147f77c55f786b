// Whole-file replacement that a crash cannot tear, and the lock that serialises writers.
#pragma once

#include <string>
#include <string_view>

namespace vyk::config {

// The writers' lock of `file`: an exclusive flock(2) on ".NAME.lock" in the same directory,
// held for the life of the object. The lock file is never renamed or removed, so the lock
// stays valid across the renames that replace the file itself. The services take the same
// lock before they write a configuration file.
class FileWriteLock {
 public:
  explicit FileWriteLock(const std::string& file);
  ~FileWriteLock();
  FileWriteLock(const FileWriteLock&) = delete;
  FileWriteLock& operator=(const FileWriteLock&) = delete;
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

std::string LockPathFor(const std::string& file);

// Replaces the content of `file`: the new bytes go into ".NAME.tmp" beside it, are flushed
// to disk and renamed over the file, and the directory is flushed. A reader opens either
// the old or the new file, never a mix. The new file keeps the old one's owner, group and
// mode; a new file gets the shared access. Call it while holding the FileWriteLock (the
// temporary name is fixed, so a temporary file left by a writer that died is simply
// replaced). False, with the old file untouched, when any step fails.
bool ReplaceFileContent(const std::string& file, std::string_view content);
// The same, but a new file gets `newFileMode` and stays with this process's own user and
// group (for files outside the data directory, such as system configuration); an existing
// file keeps its owner, group and mode as above.
bool ReplaceFileContent(const std::string& file, std::string_view content, unsigned newFileMode);

// The file a write to `path` must replace: the target when `path` is a symbolic link (so
// the link survives), otherwise `path` itself.
std::string WriteTarget(const std::string& path);

}  // namespace vyk::config
