// The two-level walk over a store: the files of its base directory, then the files of each
// immediate sub-directory, one per call. Sub-directories that stayed empty for more than
// five minutes are removed as the walk leaves them (never the base directory itself).
#pragma once

#include <dirent.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vyk::store {

struct StoreWalker {
  StoreWalker() = default;
  ~StoreWalker();
  StoreWalker(const StoreWalker&) = delete;
  StoreWalker& operator=(const StoreWalker&) = delete;

  // Whether the walk removes stale empty sub-directories (the queue scanners do not).
  bool removeStale = true;

  std::string base;     // the base directory, ending in '/'
  std::string pattern;  // file-name patterns ('*', '?'; letter case ignored), ';' between
  std::size_t matchedPattern = 0;  // which of the patterns the current file matched
  std::string subdirectory;        // the current sub-directory, empty for the base itself
  std::string fileName;            // the current file's name
  std::string relativePath;        // subdirectory + '/' + fileName, or fileName

  // The open directory of the current file (for openat), or -1.
  int DirectoryFd() const;

  // Internal state.
  DIR* baseSearch = nullptr;
  DIR* dirSearch = nullptr;
  std::vector<std::string> pendingSubdirectories;
  std::size_t nextSubdirectory = 0;
};

// Starts a walk; true with the first matching file in the walker, false when there is none
// (or the base directory cannot be searched). `pattern` may list several patterns separated
// by ';' (one walk instead of one per pattern).
bool WalkFirst(StoreWalker& walker, const std::string& base, std::string_view pattern);
// The next matching file, or false at the end.
bool WalkNext(StoreWalker& walker);
// Closes whatever searches are still open.
void WalkClose(StoreWalker& walker);

// Removes a directory whose last change is more than five minutes old, if it is empty.
// `path` has no trailing '/'. Failures are ignored.
void RemoveStaleDirectory(const std::string& path);

// Matches a file name against a pattern of '*' and '?' ignoring ASCII letter case.
bool MatchesPattern(std::string_view name, std::string_view pattern);

}  // namespace vyk::store
