// Stores of message files for the benchmarks: received SMS in the four forms a modem
// delivers (plain text, 7-bit, 7-bit after a header, UCS-2) spread over sub-directories,
// and an outbound SMS queue with some messages in retry.
#pragma once

#include <string>

namespace vyk::bench {

void BuildReceivedStore(const std::string& base, int files);
void BuildOutboundQueue(const std::string& base, int files);

}  // namespace vyk::bench
