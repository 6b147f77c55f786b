// Whole-file replacement that a crash cannot tear, and the lock that serialises writers.
// Both work inside the directory of the file (safe_files.h): nothing is created anywhere
// else, and no link is followed.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace vyk::config {

// How long a writer waits for another writer's lock before it gives up.
inline constexpr std::chrono::milliseconds kLockWait{3000};

// The writers' lock of `file`: an exclusive flock(2) on ".NAME.lock" in the same directory,
// held for the life of the object. The lock file is never renamed or removed, so the lock
// stays valid across the renames that replace the file itself. The services take the same
// lock before they write a configuration file. The lock file is opened without following a
// link and must be a regular file with one link. A lock still held by another program
// after kLockWait is not taken: Problem() then says "<file> is being changed by another
// program; try again".
class FileWriteLock {
 public:
  explicit FileWriteLock(const std::string& file);
  ~FileWriteLock();
  FileWriteLock(const FileWriteLock&) = delete;
  FileWriteLock& operator=(const FileWriteLock&) = delete;
  bool Held() const { return fd_ >= 0; }
  // Why the lock is not held (one line naming the file), empty when it is.
  const std::string& Problem() const { return problem_; }

 private:
  int fd_ = -1;
  std::string problem_;
};

std::string LockPathFor(const std::string& file);

// Replaces the content of `file`: the new bytes go into ".NAME.tmp" in the same directory
// (created exclusively, never through a link), are flushed to disk and renamed over the
// name with renameat in that directory, and the directory is flushed. Whatever stood at
// the name (a file, or a link planted there) is replaced; a link is never written through.
// A reader opens either the old or the new file, never a mix. The new file keeps the
// owner, group and permission bits of a regular file it replaces; otherwise it gets the
// shared access. Call it while holding the FileWriteLock (the temporary name is fixed, so
// a temporary file left by a writer that died is simply replaced). False, with the old
// file untouched, when any step fails.
bool ReplaceFileContent(const std::string& file, std::string_view content);
// The same, but a new file gets `newFileMode` and stays with this process's own user and
// group (for files outside the data directory, such as system configuration).
bool ReplaceFileContent(const std::string& file, std::string_view content, unsigned newFileMode);

}  // namespace vyk::config
