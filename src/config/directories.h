// Where the queues and stores are: configuration keys with defaults in the program-data
// directory. Every result ends in '/'.
#pragma once

#include <string>
#include <string_view>

namespace vyk::config {

// The outbound SMS queue (QDir, default program-data "Q", created when used). With a
// non-empty name, the queue sub-directory of that name (':' '/' '\' become '-'), created
// when missing; when it cannot be created (or is not a directory, or the name is "." or
// ".."), the base queue directory.
std::string OutboundSmsQueueDir(std::string_view name = {});
// The received SMS store (SmsInDir, default program-data "SMS-IN/", not created here).
std::string ReceivedSmsDir();
// The received MMS store (MMSDir, default program-data "MMS-IN", created when missing).
std::string ReceivedMmsDir();
// The outbound MMS queue (VASPQDir of MMSC.INI, default program-data "VASPQ", created).
std::string OutboundMmsQueueDir();

// A name made safe as a file or directory name: ':' '/' '\' become '-'.
std::string SafeFileName(std::string_view name);

}  // namespace vyk::config
