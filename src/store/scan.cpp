/*
 * Fills a StoreList from each of the four message stores. Every scanner first resets the list with
 * Reserve, then walks its store for a file pattern and counts each match in Total. Once the list
 * is Full, the scanner keeps walking only to finish the count. Each file is opened through
 * OpenMessage, read or parsed, and packed into a StoreEntry whose time column comes from
 * FileTimeText. The thread_local buffers are reused across scans on the same thread and released
 * once they grow past 64 KiB.
 */
#include "store/scan.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "config/directories.h"
#include "config/safe_files.h"
#include "config/text.h"
#include "store/decode.h"
#include "store/message_file.h"
#include "store/walker.h"

namespace vyk::store {

namespace {

// The birth time may not be filled in; FileTimeText checks stx_mask before using it.
constexpr unsigned kStatxMask = STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME;

// An open message file of a walk, through the file layer: opening never blocks, and only a
// regular file with one link and at most `cap` bytes counts as open (anything else is
// said once and left out of the list, but still counted).
class OpenMessage {
 public:
  // For a walk, the file is opened relative to the walker's directory fd, and base plus
  // relativePath is the path used in messages.
  OpenMessage(const StoreWalker& walker, std::size_t cap)
      : OpenMessage(walker.DirectoryFd(), walker.fileName, walker.base + walker.relativePath, cap) {
  }
  OpenMessage(int directoryFd, std::string_view relativePath, const std::string& shownAs,
              std::size_t cap)
      : cap_(cap) {
    fd_ = config::OpenFileForReadingAt(directoryFd, relativePath, shownAs, cap);
    if (fd_ < 0) return;
    // An empty path with AT_EMPTY_PATH stats the open descriptor itself; on failure the fd is
    // closed so ok() is false.
    if (::statx(fd_, "", AT_EMPTY_PATH, kStatxMask, &st_) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~OpenMessage() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Copying is deleted so that two objects never close the same descriptor.
  OpenMessage(const OpenMessage&) = delete;
  OpenMessage& operator=(const OpenMessage&) = delete;

  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const struct statx& stat() const { return st_; }

  // Reads the whole file (within the cap) into `buffer`; false on a read error or when it
  // has grown past the cap.
  bool ReadAll(std::string& buffer) const { return config::ReadUpTo(fd_, cap_, buffer); }

 private:
  int fd_ = -1;
  std::size_t cap_;
  // Zero-initialised, so stat() reads defined values even when opening failed.
  struct statx st_ {};
};

// An entry that tests false is dropped, while the file is still counted in Total.
void AddEntry(StoreList& list, StoreEntry entry) {
  if (entry) list.entries.push_back(std::move(entry));
}

// clear keeps the capacity, and the reserve makes room up front for a full list.
void Reserve(StoreList& list) {
  list.entries.clear();
  list.entries.reserve(kStoreListCapacity);
  list.Total = 0;
}

}  // namespace

void ScanOutboundSmsQueue(const std::string& base, StoreList& list) {
  Reserve(list);
  thread_local std::string buffer;
  thread_local SmsMessageRecord r;
  StoreWalker walker;
  walker.removeStale = false;
  for (bool more = WalkFirst(walker, base, "*.REQ"); more; more = WalkNext(walker)) {
    ++list.Total;
    // A full list keeps walking only so that Total counts every matching file.
    if (list.Full()) continue;
    OpenMessage file(walker, kMessageFileCap);
    if (!file.ok() || !file.ReadAll(buffer)) continue;
    ParseSmsMessageText(buffer, r);
    // A request without a phone number is counted but not listed.
    if (r.PhoneNumber.empty()) continue;
    AddEntry(list, StoreEntry::Pack({walker.relativePath, walker.fileName, r.SubmitUser,
                                     r.PhoneNumber, FileTimeText(file.stat()),
                                     RetryStatusText(r.RetryCount, r.LastErrorInfo)}));
  }
  // Releases a buffer that one large file grew, so it is not kept for the thread's lifetime.
  if (buffer.capacity() > 64 * 1024) std::string().swap(buffer);
}

std::string RetryStatusText(int retryCount, std::string_view lastError) {
  // Example: RetryStatusText(3, "timeout") gives "Retry -  3 attempt(s) - timeout", because %2u
  // pads the count to two columns.
  if (retryCount == 0) return "Queued";
  char text[64];
  std::snprintf(text, sizeof text, "Retry - %2u attempt(s)", static_cast<unsigned>(retryCount));
  std::string status = text;
  if (!lastError.empty()) {
    status += " - ";
    status += lastError;
  }
  return status;
}

std::string FileTimeText(const struct statx& st) {
  const struct statx_timestamp& ts = (st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_mtime;
  time_t seconds = static_cast<time_t>(ts.tv_sec);
  struct tm local {};
  if (!::localtime_r(&seconds, &local)) return {};
  // "%04d-%02d-%02d %02d:%02d:%02d", written directly: it runs once per listed file.
  int year = local.tm_year + 1900;
  // The digit-by-digit path below has room for only four year digits; any other year goes through
  // snprintf.
  if (year < 0 || year > 9999) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
  }
  char text[20];
  // Writes the last two decimal digits of v at text[at] and text[at+1].
  auto two = [&](int at, int v) {
    text[at] = static_cast<char>('0' + v / 10 % 10);
    text[at + 1] = static_cast<char>('0' + v % 10);
  };
  // Example: 2024-03-05 14:07:09 writes "20" and "24", then the month, day and time at fixed
  // columns, for 19 characters without a terminator.
  two(0, year / 100);
  two(2, year % 100);
  text[4] = text[7] = '-';
  text[10] = ' ';
  text[13] = text[16] = ':';
  two(5, local.tm_mon + 1);
  two(8, local.tm_mday);
  two(11, local.tm_hour);
  two(14, local.tm_min);
  two(17, local.tm_sec);
  return std::string(text, 19);
}

// Example: "q/ABC.MMS" gives "q/ABC.INI", and a path without any '.' gets ".INI" appended.
std::string ControlFilePath(std::string_view mmsPath) {
  std::size_t dot = mmsPath.rfind('.');
  std::string path(dot == std::string_view::npos ? mmsPath : mmsPath.substr(0, dot));
  return path + ".INI";
}

// The received store is walked once for its three patterns; the files are then read in the
// order of three walks one after the other (every *.IN file, then *.REC, then *.SMS), so
// that a store beyond the list's capacity lists the same files.
void ScanReceivedSms(const std::string& base, StoreList& list) {
  Reserve(list);
  // matchedPattern indexes the patterns in order, 0 for *.IN, 1 for *.REC and 2 for *.SMS. Each
  // list stops at the list capacity, since no more than that could be listed.
  std::vector<std::string> byPattern[3];
  {
    StoreWalker walker;
    for (bool more = WalkFirst(walker, base, "*.IN;*.REC;*.SMS"); more; more = WalkNext(walker)) {
      ++list.Total;
      std::vector<std::string>& paths = byPattern[walker.matchedPattern];
      if (paths.size() < kStoreListCapacity) paths.push_back(walker.relativePath);
    }
  }
  if (list.Total == 0) return;
  const std::string shownBase = base.empty() || base.back() == '/' ? base : base + '/';
  // An empty base is the current directory; paths from the walk are relative to this fd.
  int baseFd = config::OpenDirectory(base.empty() ? "." : base);
  if (baseFd < 0) return;
  thread_local std::string buffer, text;
  thread_local SmsMessageRecord record;
  for (int p = 0; p < 3 && !list.Full(); ++p) {
    // Files matching *.SMS are listed as Received, and the other two patterns as Queued.
    const char* status = p == 2 ? "Received" : "Queued";
    for (const std::string& path : byPattern[p]) {
      if (list.Full()) break;
      OpenMessage file(baseFd, path, shownBase + path, kMessageFileCap);
      if (!file.ok() || !file.ReadAll(buffer)) continue;
      ParseSmsMessageText(buffer, record);
      DecodeMessageText(record, text);
      std::string_view name = path;
      // The name column is the path after its last '/'.
      name.remove_prefix(name.rfind('/') == std::string_view::npos ? 0 : name.rfind('/') + 1);
      AddEntry(list, StoreEntry::Pack({path, name, record.Sender, record.PhoneNumber,
                                       FileTimeText(file.stat()), status, text}));
    }
  }
  ::close(baseFd);
  if (buffer.capacity() > 64 * 1024) std::string().swap(buffer);
}

void ScanOutboundMmsQueue(const std::string& base, StoreList& list) {
  Reserve(list);
  StoreWalker walker;
  walker.removeStale = false;
  for (bool more = WalkFirst(walker, base, "*.MMS"); more; more = WalkNext(walker)) {
    ++list.Total;
    if (list.Full()) continue;
    // No size cap applies because this file is only used for its timestamps.
    OpenMessage file(walker, config::kNoSizeCap);  // only its time is used
    if (!file.ok()) continue;
    const std::string control = ControlFilePath(walker.base + walker.relativePath);
    {
      OpenMessage controlFile(walker.DirectoryFd(), ControlFilePath(walker.fileName), control,
                              config::kIniFileCap);
      if (!controlFile.ok()) continue;
    }
    MmsControlSummary s = ReadMmsControlFile(control);
    AddEntry(list, StoreEntry::Pack({walker.relativePath, walker.fileName, s.senderAddress,
                                     s.recipients, FileTimeText(file.stat()),
                                     RetryStatusText(s.retryCount, s.lastErrorInfo)}));
  }
}

void ScanReceivedMms(const std::string& base, StoreList& list) {
  Reserve(list);
  StoreWalker walker;
  for (bool more = WalkFirst(walker, base, "*.HDR"); more; more = WalkNext(walker)) {
    ++list.Total;
    if (list.Full()) continue;
    OpenMessage file(walker, kMessageFileCap);  // a window of it is read
    if (!file.ok()) continue;
    // Only the header window read from the fd is parsed, giving the from, to and subject columns.
    MmsHeaderFields h = ParseMmsHeader(ReadMmsHeaderText(file.fd()));
    AddEntry(list, StoreEntry::Pack({walker.relativePath, walker.fileName, h.from, h.to,
                                     FileTimeText(file.stat()), h.subject}));
  }
}

// These overloads scan the stores named by the configuration.
void ScanOutboundSmsQueue(StoreList& list) {
  ScanOutboundSmsQueue(config::OutboundSmsQueueDir(), list);
}
void ScanOutboundMmsQueue(StoreList& list) {
  ScanOutboundMmsQueue(config::OutboundMmsQueueDir(), list);
}
void ScanReceivedSms(StoreList& list) { ScanReceivedSms(config::ReceivedSmsDir(), list); }
void ScanReceivedMms(StoreList& list) { ScanReceivedMms(config::ReceivedMmsDir(), list); }

}  // namespace vyk::store
