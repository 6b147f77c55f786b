/*
 * Walks a store in two levels and yields one matching file per call. WalkFirst resets the walker
 * and opens the base directory. WalkNext then reads the base's entries, returning matching files
 * and queuing the names of its sub-directories, and afterwards opens each queued sub-directory
 * relative to the base's descriptor. The open DIR handles, the queue and its index are the state
 * shared between calls; WalkClose releases them and the destructor calls it. When removeStale is
 * set, each finished sub-directory is removed if it is empty and stale.
 */
#include "store/walker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "config/safe_files.h"
#include "config/text.h"

namespace vyk::store {

namespace {

constexpr time_t kStaleSeconds = 5 * 60;

enum class EntryType { File, Directory, Skip };

// When the file system reports DT_UNKNOWN, the type is read with fstatat without following links.
// Anything that is not a directory, a link included, counts as a File, and an entry whose stat
// fails is skipped.
EntryType TypeOf(DIR* dir, const struct dirent* e) {
  std::string_view name = e->d_name;
  if (name == "." || name == "..") return EntryType::Skip;
  unsigned char type = e->d_type;
  if (type == DT_UNKNOWN) {
    struct stat st {};
    if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryType::Skip;
    type = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
  }
  return type == DT_DIR ? EntryType::Directory : EntryType::File;
}

std::string WithSlash(std::string path) {
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

// Matches a name against the ';'-separated patterns; sets the index of the one matched.
bool MatchesAny(const char* name, std::string_view patterns, std::size_t& matched) {
  // Example: patterns "*.SMS;*.TXT" and name "a.txt". "*.SMS" fails, its prefix is dropped and
  // index becomes 1; "*.TXT" then matches, so matched = 1. An empty pattern matches only an empty
  // name.
  std::size_t index = 0;
  while (true) {
    std::size_t semi = patterns.find(';');
    if (MatchesPattern(name, patterns.substr(0, semi))) {
      matched = index;
      return true;
    }
    if (semi == std::string_view::npos) return false;
    patterns.remove_prefix(semi + 1);
    ++index;
  }
}

// Removes the sub-directory `name` of an open directory when it is empty and its last
// change is older than kStaleSeconds (a link of that name is left alone).
void RemoveStaleEntry(int parentFd, const std::string& name) {
  struct stat st {};
  if (::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
    return;
  // unlinkat with AT_REMOVEDIR fails on a non-empty directory, so the kernel decides emptiness;
  // any failure is ignored.
  if (st.st_mtime < std::time(nullptr) - kStaleSeconds)
    ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
}

void CloseDir(DIR*& dir) {
  if (dir) ::closedir(dir);
  dir = nullptr;
}

}  // namespace

bool MatchesPattern(std::string_view name, std::string_view pattern) {
  // The common form "*.EXT": a suffix test.
  if (!pattern.empty() && pattern.front() == '*' &&
      pattern.find_first_of("*?", 1) == std::string_view::npos) {
    std::string_view suffix = pattern.substr(1);
    if (name.size() < suffix.size()) return false;
    return config::EqualNoCase(name.substr(name.size() - suffix.size()), suffix);
  }
  // Example: "A*C" against "abxc". 'A' matches 'a', and '*' records starP=1, starN=1. 'b' and 'x'
  // fail against 'C', and each failure lets the star absorb one more character. 'c' then matches,
  // and p ends at the pattern's end, so the result is true.
  std::size_t n = 0, p = 0;
  std::size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || config::UpperAscii(pattern[p]) ==
                                                               config::UpperAscii(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      // Only the most recent '*' is retried: it absorbs one more name character and matching
      // resumes just after it.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

StoreWalker::~StoreWalker() { WalkClose(*this); }

int StoreWalker::DirectoryFd() const {
  // An empty subdirectory means the walk is still in the base phase.
  DIR* current = subdirectory.empty() ? baseSearch : dirSearch;
  return current ? ::dirfd(current) : -1;
}

void WalkClose(StoreWalker& walker) {
  CloseDir(walker.dirSearch);
  CloseDir(walker.baseSearch);
  walker.pendingSubdirectories.clear();
  walker.nextSubdirectory = 0;
}

bool WalkFirst(StoreWalker& walker, const std::string& base, std::string_view pattern) {
  // Closing first lets a reused walker drop the handles and queue of an earlier walk.
  WalkClose(walker);
  walker.base = WithSlash(base);
  walker.pattern.assign(pattern);
  walker.subdirectory.clear();
  walker.fileName.clear();
  walker.relativePath.clear();
  // Through the file layer: below the data directory no component may be a link.
  int fd = config::OpenDirectory(walker.base.empty() ? "." : walker.base);
  if (fd < 0) return false;
  // On success fdopendir owns fd, so fd is closed here only on failure.
  walker.baseSearch = ::fdopendir(fd);
  if (!walker.baseSearch) {
    ::close(fd);
    return false;
  }
  return WalkNext(walker);
}

bool WalkNext(StoreWalker& walker) {
  // The base directory's own files first; its sub-directories are noted on the way.
  if (walker.subdirectory.empty() && walker.baseSearch && walker.nextSubdirectory == 0) {
    // This phase runs only until the queue has been started. readdir resumes where the previous
    // call stopped, so each entry is seen once.
    while (struct dirent* e = ::readdir(walker.baseSearch)) {
      EntryType type = TypeOf(walker.baseSearch, e);
      if (type == EntryType::Directory) {
        walker.pendingSubdirectories.emplace_back(e->d_name);
      } else if (type == EntryType::File &&
                 MatchesAny(e->d_name, walker.pattern, walker.matchedPattern)) {
        walker.fileName = e->d_name;
        walker.relativePath = walker.fileName;
        return true;
      }
    }
  }
  // Each pass drains the open sub-directory, then opens the next queued one. A sub-directory that
  // cannot be opened leaves dirSearch null and is passed over.
  for (;;) {
    if (walker.dirSearch) {
      while (struct dirent* e = ::readdir(walker.dirSearch)) {
        if (TypeOf(walker.dirSearch, e) == EntryType::File &&
            MatchesAny(e->d_name, walker.pattern, walker.matchedPattern)) {
          walker.fileName = e->d_name;
          walker.relativePath = walker.subdirectory + '/' + walker.fileName;
          return true;
        }
      }
      CloseDir(walker.dirSearch);
      // The handle is closed before removal. Removal goes through the base's descriptor, which
      // stays open until the walk ends.
      if (walker.removeStale) RemoveStaleEntry(::dirfd(walker.baseSearch), walker.subdirectory);
    }
    // Once everything is closed, baseSearch is null, so further calls return false at once.
    if (!walker.baseSearch || walker.nextSubdirectory >= walker.pendingSubdirectories.size()) {
      WalkClose(walker);
      walker.subdirectory.clear();
      return false;
    }
    walker.subdirectory = walker.pendingSubdirectories[walker.nextSubdirectory++];
    // O_NOFOLLOW refuses a link put in the queued name's place after readdir listed it.
    int fd = ::openat(::dirfd(walker.baseSearch), walker.subdirectory.c_str(),
                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      walker.dirSearch = ::fdopendir(fd);
      if (!walker.dirSearch) ::close(fd);
    }
  }
}

void RemoveStaleDirectory(const std::string& path) {
  // Example: "/a/b/c" gives parent "/a/b/" and name "c"; a bare "c" gives parent "." and name "c".
  std::size_t slash = path.rfind('/');
  const std::string parent = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  int fd = config::OpenDirectory(parent);
  if (fd < 0) return;
  RemoveStaleEntry(fd, slash == std::string::npos ? path : path.substr(slash + 1));
  ::close(fd);
}

}  // namespace vyk::store
