// The four store scanners: each fills a StoreList with one packed entry per message file
// (up to kStoreListCapacity) and counts every matching file in Total. They only read; the
// services add and delete files meanwhile, and a file that cannot be opened or read is
// counted and left out.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "store/entry.h"

namespace vyk::store {

// The stores named by the configuration (config/directories.h).
void ScanOutboundSmsQueue(StoreList& list);
void ScanOutboundMmsQueue(StoreList& list);
void ScanReceivedSms(StoreList& list);
void ScanReceivedMms(StoreList& list);

// The same on a given base directory.
void ScanOutboundSmsQueue(const std::string& base, StoreList& list);
void ScanOutboundMmsQueue(const std::string& base, StoreList& list);
void ScanReceivedSms(const std::string& base, StoreList& list);
void ScanReceivedMms(const std::string& base, StoreList& list);

// "Queued", or "Retry - %2u attempt(s)" and, when there is one, " - " and the error.
std::string RetryStatusText(int retryCount, std::string_view lastError);

// A file's creation time (its modification time where the file system keeps no birth time)
// in local time as "YYYY-MM-DD hh:mm:ss".
std::string FileTimeText(const struct statx& st);

// A path with everything from its last '.' replaced by ".INI" (the MMS control file).
std::string ControlFilePath(std::string_view mmsPath);

}  // namespace vyk::store
