#include "config/viewer_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "config/safe_files.h"

namespace vyk::config {

namespace {

void Failed(ViewerFile& f, std::string problem) {
  f.ok = false;
  f.problem = std::move(problem);
  f.bytes.clear();
}

}  // namespace

ViewerFile ReadViewerFile(const std::string& path, std::size_t limit) {
  ViewerFile f;
  // Through the file layer: no link anywhere on the way, a regular file with one link, and a
  // FIFO or a device refused before it is opened.
  FileError error;
  int fd = OpenFileForReading(path, kNoSizeCap, &error);
  if (fd < 0) {
    Failed(f, error.text.empty() ? path + ": " + std::strerror(error.code ? error.code : errno)
                                 : error.text);
    return f;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    Failed(f, path + ": " + std::strerror(errno));
  } else {
    f.ok = true;
    f.size = static_cast<std::uint64_t>(st.st_size);
    std::uint64_t start = 0;
    if (f.size > limit) {
      start = f.size - limit;
      f.cut = true;
    }
    f.bytes.resize(static_cast<std::size_t>(f.size - start));
    std::size_t got = 0;
    while (got < f.bytes.size()) {
      ssize_t n =
          ::pread(fd, f.bytes.data() + got, f.bytes.size() - got, static_cast<off_t>(start + got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        Failed(f, path + ": " + std::strerror(errno));
        break;
      }
      if (n == 0) break;  // the file got shorter meanwhile
      got += static_cast<std::size_t>(n);
    }
    if (f.ok) {
      f.bytes.resize(got);
      if (f.cut) {
        // The tail begins inside a line: from the next line on, when one starts soon.
        std::size_t eol = f.bytes.find('\n');
        if (eol != std::string::npos && eol < 4096) f.bytes.erase(0, eol + 1);
      }
    }
  }
  ::close(fd);
  return f;
}

std::string ViewerProblemText(const std::string& problem) {
  return "The file cannot be shown: " + problem + ".";
}

}  // namespace vyk::config
