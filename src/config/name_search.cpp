#include "config/name_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include "config/text.h"

namespace vyk::config {

std::string FindEntryNoCase(const std::string& directory, std::string_view name) {
  if (name.empty()) return {};
  std::string exact = directory + std::string(name);
  struct stat st {};
  if (::lstat(exact.c_str(), &st) == 0) return exact;
  DIR* d = ::opendir(directory.c_str());
  if (!d) return {};
  std::string found;
  while (dirent* e = ::readdir(d)) {
    if (EqualNoCase(e->d_name, name)) {
      found = directory + e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace vyk::config
