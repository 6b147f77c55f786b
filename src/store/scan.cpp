#include "store/scan.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "config/directories.h"
#include "config/text.h"
#include "store/decode.h"
#include "store/message_file.h"
#include "store/walker.h"

namespace vyk::store {

namespace {

constexpr unsigned kStatxMask = STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME;

// An open message file of a walk. Opening never blocks (a FIFO or device named like a
// message is refused) and only regular files count as open.
class OpenMessage {
 public:
  explicit OpenMessage(const StoreWalker& walker) {
    fd_ = ::openat(walker.DirectoryFd(), walker.fileName.c_str(),
                   O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return;
    if (::statx(fd_, "", AT_EMPTY_PATH, kStatxMask, &st_) != 0 || !S_ISREG(st_.stx_mode)) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~OpenMessage() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenMessage(const OpenMessage&) = delete;
  OpenMessage& operator=(const OpenMessage&) = delete;

  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const struct statx& stat() const { return st_; }

  // Reads the whole file (its size when opened) into `buffer`; false on a read error.
  bool ReadAll(std::string& buffer) const {
    std::size_t size = static_cast<std::size_t>(st_.stx_size);
    buffer.resize(size);
    std::size_t got = 0;
    while (got < size) {
      ssize_t n = ::read(fd_, buffer.data() + got, size - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    buffer.resize(got);
    return true;
  }

 private:
  int fd_ = -1;
  struct statx st_ {};
};

void AddEntry(StoreList& list, StoreEntry entry) {
  if (entry) list.entries.push_back(std::move(entry));
}

void Reserve(StoreList& list) {
  list.entries.clear();
  list.entries.reserve(kStoreListCapacity);
  list.Total = 0;
}

// The outbound SMS queue and the received SMS store share the reading of SMS files.
template <typename MakeEntry>
void ScanSmsFiles(const std::string& base, std::string_view pattern, bool removeStale,
                  StoreList& list, MakeEntry make) {
  thread_local std::string buffer;
  thread_local SmsMessageRecord record;
  StoreWalker walker;
  walker.removeStale = removeStale;
  for (bool more = WalkFirst(walker, base, pattern); more; more = WalkNext(walker)) {
    ++list.Total;
    if (list.Full()) continue;
    OpenMessage file(walker);
    if (!file.ok() || !file.ReadAll(buffer)) continue;
    ParseSmsMessageText(buffer, record);
    make(walker, file.stat(), record);
  }
  if (buffer.capacity() > 64 * 1024) std::string().swap(buffer);
}

}  // namespace

std::string RetryStatusText(int retryCount, std::string_view lastError) {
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
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

std::string ControlFilePath(std::string_view mmsPath) {
  std::size_t dot = mmsPath.rfind('.');
  std::string path(dot == std::string_view::npos ? mmsPath : mmsPath.substr(0, dot));
  return path + ".INI";
}

void ScanOutboundSmsQueue(const std::string& base, StoreList& list) {
  Reserve(list);
  ScanSmsFiles(base, "*.REQ", false, list,
               [&](const StoreWalker& w, const struct statx& st, const SmsMessageRecord& r) {
                 if (r.PhoneNumber.empty()) return;
                 AddEntry(list, StoreEntry::Pack({w.relativePath, w.fileName, r.SubmitUser,
                                                  r.PhoneNumber, FileTimeText(st),
                                                  RetryStatusText(r.RetryCount, r.LastErrorInfo)}));
               });
}

void ScanReceivedSms(const std::string& base, StoreList& list) {
  Reserve(list);
  thread_local std::string text;
  for (std::string_view pattern : {"*.IN", "*.REC", "*.SMS"}) {
    const char* status = pattern == "*.SMS" ? "Received" : "Queued";
    ScanSmsFiles(base, pattern, true, list,
                 [&](const StoreWalker& w, const struct statx& st, const SmsMessageRecord& r) {
                   DecodeMessageText(r, text);
                   AddEntry(list, StoreEntry::Pack({w.relativePath, w.fileName, r.Sender,
                                                    r.PhoneNumber, FileTimeText(st), status,
                                                    text}));
                 });
  }
}

void ScanOutboundMmsQueue(const std::string& base, StoreList& list) {
  Reserve(list);
  StoreWalker walker;
  walker.removeStale = false;
  for (bool more = WalkFirst(walker, base, "*.MMS"); more; more = WalkNext(walker)) {
    ++list.Total;
    if (list.Full()) continue;
    OpenMessage file(walker);
    if (!file.ok()) continue;
    std::string control = ControlFilePath(walker.base + walker.relativePath);
    int fd = ::open(control.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    ::close(fd);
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
    OpenMessage file(walker);
    if (!file.ok()) continue;
    MmsHeaderFields h = ParseMmsHeader(ReadMmsHeaderText(file.fd()));
    AddEntry(list, StoreEntry::Pack({walker.relativePath, walker.fileName, h.from, h.to,
                                     FileTimeText(file.stat()), h.subject}));
  }
}

void ScanOutboundSmsQueue(StoreList& list) { ScanOutboundSmsQueue(config::OutboundSmsQueueDir(), list); }
void ScanOutboundMmsQueue(StoreList& list) { ScanOutboundMmsQueue(config::OutboundMmsQueueDir(), list); }
void ScanReceivedSms(StoreList& list) { ScanReceivedSms(config::ReceivedSmsDir(), list); }
void ScanReceivedMms(StoreList& list) { ScanReceivedMms(config::ReceivedMmsDir(), list); }

}  // namespace vyk::store
