// mediasvc --deliver: takes the messages of the outbound MMS queue ("*.MMS" with their ".INI"
// control files), logs and counts them as the MMSC service does and removes them; and, on
// request, drops a received MMS into the received MMS store.
#pragma once

#include <string>

namespace servicesim {

struct MmsDeliveryOptions {
  // Non-empty: every delivery fails with this text (the retry state goes into the control
  // file's [Routing] section; after maxAttempts the message is given up and logged).
  std::string failWith;
  int maxAttempts = 3;
};

// One pass over the queue; the number of messages delivered.
int DeliverMmsQueue(const MmsDeliveryOptions& options);

// Writes a received MMS from `sender` with one text part: "<name>.HDR" and the content
// directory "<name>/" in the received MMS store. The header file's path, or "" on failure.
std::string DropReceivedMms(const std::string& sender, const std::string& text);

}  // namespace servicesim
