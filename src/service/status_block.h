// The services' shared status blocks: small POSIX shared-memory objects that each service
// creates while it runs. The Console reads the port flags and writes only the stop-request
// byte of the gateway block. Nothing stays open between calls.
#pragma once

#include <cstddef>
#include <string>

namespace vyk::service {

enum class Block { Gateway, Mmsc };

// Byte positions inside a block.
inline constexpr std::size_t kStopRequestByte = 0;
inline constexpr std::size_t kMainPortByte = 2;
inline constexpr std::size_t kSmppPortByte = 4;

// An open block: the descriptor and the mapping of the whole object.
struct StatusBlock {
  int fd = -1;
  unsigned char* view = nullptr;
  std::size_t size = 0;
  bool writable = false;  // false: a read-only view (the Console may not write the block)
};

// The two names of a block, in the order they are tried: "/VYK_SMSGW_ShMem", then
// "/Global\VYK_SMSGW_ShMem" (MMSC: VYK_MMSC_ShMem).
std::string StatusBlockName(Block which, bool global);

// Puts `prefix` in front of every block name of this process (after the leading '/'), so
// that tests running side by side on one machine keep to blocks of their own. The services
// take the same prefix as an option. Empty (the default) gives the real names.
void SetStatusBlockPrefix(std::string prefix);

// Opens the block read-write under its first name, else its second, and maps all of it.
// With `readOnlyFallback`, a name that exists but may not be written by this user (EACCES)
// is opened read-only instead, so that a reader outside the services' group still sees
// the flags; `block.writable` tells which. False (nothing left open) when neither name
// opens or the mapping fails.
bool OpenStatusBlock(Block which, StatusBlock& block, bool readOnlyFallback = false);
void CloseStatusBlock(StatusBlock& block);

// Sets the gateway's stop-request byte when its block exists; nothing otherwise.
void RequestGatewayStop();

enum class PortProblemKind { None, MainPort, SmppPort };

// Byte 2 (tested first) gives the main port, byte 4 the SMPP port; a block that cannot be
// opened gives none. Reads through a read-only view when the block may not be written.
PortProblemKind PortProblem(Block which);

// "ERROR:  Web Port already in use" and the like; empty for none.
const char* PortProblemText(Block which, PortProblemKind problem);

}  // namespace vyk::service
