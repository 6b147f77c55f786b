/*
 * Opens the services' POSIX shared-memory status blocks by name, maps each whole object, reads its
 * port flags and sets the gateway's stop-request byte. Names come from StatusBlockName, which puts
 * the process-wide prefix kept in a function-local static after the leading '/'. OpenStatusBlock
 * tries the plain name, then the "Global\" one. RequestGatewayStop and PortProblem each open, use
 * and close a block within the one call, so nothing stays mapped between calls.
 */
#include "service/status_block.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vyk::service {

namespace {

std::string& Prefix() {
  static std::string prefix;
  return prefix;
}

bool MapWhole(int fd, bool writable, StatusBlock& block) {
  struct stat st {};
  // A block that exists but has size zero is refused, because mapping zero bytes cannot succeed.
  if (::fstat(fd, &st) != 0 || st.st_size <= 0) return false;
  void* view = ::mmap(nullptr, static_cast<std::size_t>(st.st_size),
                      writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0);
  if (view == MAP_FAILED) return false;
  block.fd = fd;
  block.writable = writable;
  block.view = static_cast<unsigned char*>(view);
  block.size = static_cast<std::size_t>(st.st_size);
  return true;
}

}  // namespace

std::string StatusBlockName(Block which, bool global) {
  std::string name = "/" + Prefix();
  if (global) name += "Global\\";
  name += which == Block::Gateway ? "VYK_SMSGW_ShMem" : "VYK_MMSC_ShMem";
  return name;
}

void SetStatusBlockPrefix(std::string prefix) { Prefix() = std::move(prefix); }

bool OpenStatusBlock(Block which, StatusBlock& block, bool readOnlyFallback) {
  // Resetting first means a failed open leaves fd -1 and a null view, so CloseStatusBlock on it
  // does nothing.
  block = StatusBlock{};
  int fd = -1;
  bool writable = true;
  for (bool global : {false, true}) {
    const std::string name = StatusBlockName(which, global);
    fd = ::shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
    // Only EACCES triggers the read-only retry. A missing name (ENOENT) goes straight on to the
    // "Global\" name.
    if (fd < 0 && errno == EACCES && readOnlyFallback) {
      fd = ::shm_open(name.c_str(), O_RDONLY | O_CLOEXEC, 0);
      writable = false;
    }
    if (fd >= 0) break;
    // Reached only when this name failed. The flag is reset so that the next name is tried
    // read-write first.
    writable = true;
  }
  if (fd < 0) return false;
  if (!MapWhole(fd, writable, block)) {
    ::close(fd);
    block = StatusBlock{};
    return false;
  }
  return true;
}

void CloseStatusBlock(StatusBlock& block) {
  if (block.view) ::munmap(block.view, block.size);
  if (block.fd >= 0) ::close(block.fd);
  block = StatusBlock{};
}

void RequestGatewayStop() {
  StatusBlock block;
  if (!OpenStatusBlock(Block::Gateway, block)) return;
  // A read-only view is never written. The size check keeps the write inside the mapping.
  if (block.writable && block.size > kStopRequestByte) block.view[kStopRequestByte] = 1;
  CloseStatusBlock(block);
}

PortProblemKind PortProblem(Block which) {
  StatusBlock block;
  if (!OpenStatusBlock(which, block, true)) return PortProblemKind::None;
  PortProblemKind result = PortProblemKind::None;
  // A block too small to hold a byte is read as that byte being clear.
  if (block.size > kMainPortByte && block.view[kMainPortByte] != 0)
    result = PortProblemKind::MainPort;
  else if (block.size > kSmppPortByte && block.view[kSmppPortByte] != 0)
    result = PortProblemKind::SmppPort;
  CloseStatusBlock(block);
  return result;
}

const char* PortProblemText(Block which, PortProblemKind problem) {
  switch (problem) {
    case PortProblemKind::MainPort:
      return which == Block::Gateway ? "ERROR:  Web Port already in use"
                                     : "ERROR:  MM7 Port already in use";
    case PortProblemKind::SmppPort:
      return which == Block::Gateway ? "ERROR:  SMPP Server Port already in use"
                                     : "ERROR:  SMPP Port already in use";
    case PortProblemKind::None: break;
  }
  return "";
}

}  // namespace vyk::service
