// Queue sizes as the Status page counts them: the queue directory itself and each of its
// immediate sub-directories, nothing deeper; file names matched ignoring case.
#pragma once

#include <string>

namespace vyk::monitor {

// Plain files "*.REQ".
unsigned CountSmsQueue(const std::string& directory);
// Plain files "*.MMS" that have their control file (same name, ".INI") beside them.
unsigned CountMmsQueue(const std::string& directory);

// A count over the alert threshold (AlertEMailQueueSize; 0 switches the alert off).
bool QueueAlert(unsigned count, unsigned threshold);

}  // namespace vyk::monitor
