// What the text viewer reads of a file: message files, control files, SMIL parts and logs
// that others (the services, other members of the group) may have written. Read bounded, never
// through a link, never blocking on a FIFO or a device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vyk::config {

// The most the viewer shows of a file: its last 8 MiB.
inline constexpr std::size_t kViewerLimit = std::size_t{8} << 20;

struct ViewerFile {
  bool ok = false;
  std::string problem;     // why the file was not read (when !ok): one line that names it
  std::string bytes;       // the file's bytes, or its last `limit` bytes from a line start
  std::uint64_t size = 0;  // the whole file's size
  bool cut = false;        // only the end of the file is in `bytes`
};

// Reads a regular file for the viewer through the file layer (config/safe_files.h): no link
// on the way, one link to the file, never a FIFO or a device. A file larger than `limit`
// gives its last `limit` bytes, less the part of a line they begin in (when a line starts
// within them).
ViewerFile ReadViewerFile(const std::string& path, std::size_t limit = kViewerLimit);

// The box text for a file the viewer cannot show.
std::string ViewerProblemText(const std::string& problem);

}  // namespace vyk::config
