// The MMS queue control file as the outbound MMS queue reads it: the input is the whole
// file, read back through the profile reader from an in-memory file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "store/message_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const int fd = ::memfd_create("vyk-fuzz-control", MFD_CLOEXEC);
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (fd < 0 || ::ftruncate(fd, 0) != 0) return 0;
  if (size > 0 && ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  vyk::store::MmsControlSummary s = vyk::store::ReadMmsControlFile(path);
  if (s.senderAddress.size() > 499 || s.lastErrorInfo.size() > 499 || s.recipients.size() > 500)
    __builtin_trap();
  return 0;
}
