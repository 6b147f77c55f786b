#include "interaction/viewer_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace vyk {

namespace {

void Failed(ViewerFile& f, std::string problem) {
  f.ok = false;
  f.problem = std::move(problem);
  f.bytes.clear();
}

}  // namespace

ViewerFile ReadViewerFile(const std::string& path, std::size_t limit) {
  ViewerFile f;
  // O_NONBLOCK: a FIFO opens at once (and is then refused) instead of waiting for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    Failed(f, errno == ELOOP ? "it is a symbolic link" : std::strerror(errno));
    return f;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    Failed(f, std::strerror(errno));
  } else if (!S_ISREG(st.st_mode)) {
    Failed(f, S_ISDIR(st.st_mode) ? "it is a directory" : "it is not a regular file");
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
      ssize_t n = ::pread(fd, f.bytes.data() + got, f.bytes.size() - got, static_cast<off_t>(start + got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        Failed(f, std::strerror(errno));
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

std::string ViewerProblemText(const std::string& path, const std::string& problem) {
  return "\"" + path + "\" cannot be shown: " + problem + ".";
}

}  // namespace vyk
