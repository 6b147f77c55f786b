#include "pages/profile_batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "config/atomic_file.h"
#include "config/fileops.h"
#include "config/profile.h"

namespace vyk::pages {

namespace {

bool ReadAll(const std::string& path, std::string& out, bool& missing) {
  out.clear();
  missing = false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    missing = errno == ENOENT;
    return missing;
  }
  char block[65536];
  for (;;) {
    ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    out.append(block, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

bool WriteAll(const std::string& path, const std::string& text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return ::close(fd) == 0;
}

// Where the private copy goes: TMPDIR when set, else memory (/dev/shm) when there is such a
// directory, else /tmp. Each edit of the copy replaces it whole, which memory makes cheap.
std::string PrivateDirectoryBase() {
  const char* tmp = std::getenv("TMPDIR");
  if (tmp && *tmp) return tmp;
  struct stat st {};
  if (::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return "/tmp";
}

// Applies the edits to the file as one replacement under the writers' lock of the file. The
// edits go, one by one, into a private copy (in a directory of this process's own, mode
// 0700), whose final text then replaces the file at once. Every batch is written here.
bool WriteEditsTogether(const std::string& file, const std::vector<ProfileBatch::Edit>& edits) {
  if (edits.empty()) return true;
  const std::string target = config::WriteTarget(file);
  config::FileWriteLock lock(target);
  if (!lock.Held()) return false;
  std::string original;
  bool missing = false;  // a missing file reads as empty
  if (!ReadAll(target, original, missing)) return false;

  std::string pattern = PrivateDirectoryBase() + "/vyk-profile.XXXXXX";
  if (!::mkdtemp(pattern.data())) return false;
  const std::string copy = pattern + "/copy.ini";
  bool ok = WriteAll(copy, original);
  for (const ProfileBatch::Edit& e : edits) {
    if (!ok) break;
    std::optional<std::string_view> key, value;
    if (e.key) key = *e.key;
    if (e.value) value = *e.value;
    ok = config::WriteProfileString(copy, e.section, key, value);
  }
  std::string updated;
  bool copyMissing = false;
  ok = ok && ReadAll(copy, updated, copyMissing) && !copyMissing;
  ::unlink(copy.c_str());
  ::unlink((pattern + "/.copy.ini.lock").c_str());
  ::unlink((pattern + "/.copy.ini.tmp").c_str());
  ::rmdir(pattern.c_str());
  if (!ok) return false;
  if (updated == original) return true;  // nothing changed (a missing file stays missing)
  return config::ReplaceFileContent(target, updated);
}

}  // namespace

void ProfileBatch::Set(std::string_view section, std::string_view key, std::optional<std::string_view> value) {
  Edit e{std::string(section), std::string(key), std::nullopt};
  if (value) e.value = std::string(*value);
  edits_.push_back(std::move(e));
}

void ProfileBatch::SetOrRemove(std::string_view section, std::string_view key, const std::string& value) {
  Set(section, key, value.empty() ? std::nullopt : std::optional<std::string_view>(value));
}

void ProfileBatch::RemoveSection(std::string_view section) {
  edits_.push_back({std::string(section), std::nullopt, std::nullopt});
}

bool ProfileBatch::Commit() {
  const bool ok = WriteEditsTogether(file_, edits_);
  if (ok) edits_.clear();
  return ok;
}

}  // namespace vyk::pages
