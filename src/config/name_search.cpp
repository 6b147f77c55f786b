/*
 * Finds a directory entry by its exact name, or else by ASCII case-insensitive match. fstatat
 * checks the exact name without following a link. Only on a miss does the descriptor become a
 * readdir stream.
 */
#include "config/name_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "config/safe_files.h"
#include "config/text.h"

namespace vyk::config {

std::string FindEntryNoCase(const std::string& directory, std::string_view name) {
  if (name.empty()) return {};
  // Through the file layer: below the data directory no component may be a link.
  int fd = OpenDirectory(directory);
  if (fd < 0) return {};
  const std::string exact(name);
  struct stat st {};
  if (::fstatat(fd, exact.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    ::close(fd);
    return directory + exact;
  }
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return {};
  }
  std::string found;
  while (dirent* e = ::readdir(d)) {
    // The first match in readdir order wins, and that order is unspecified.
    if (EqualNoCase(e->d_name, name)) {
      found = directory + e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace vyk::config
