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
  explicit OpenMessage(const StoreWalker& walker)
      : OpenMessage(walker.DirectoryFd(), walker.fileName.c_str()) {}
  OpenMessage(int directoryFd, const char* relativePath) {
    fd_ = ::openat(directoryFd, relativePath, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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

}  // namespace

void ScanOutboundSmsQueue(const std::string& base, StoreList& list) {
  Reserve(list);
  thread_local std::string buffer;
  thread_local SmsMessageRecord r;
  StoreWalker walker;
  walker.removeStale = false;
  for (bool more = WalkFirst(walker, base, "*.REQ"); more; more = WalkNext(walker)) {
    ++list.Total;
    if (list.Full()) continue;
    OpenMessage file(walker);
    if (!file.ok() || !file.ReadAll(buffer)) continue;
    ParseSmsMessageText(buffer, r);
    if (r.PhoneNumber.empty()) continue;
    AddEntry(list, StoreEntry::Pack({walker.relativePath, walker.fileName, r.SubmitUser,
                                     r.PhoneNumber, FileTimeText(file.stat()),
                                     RetryStatusText(r.RetryCount, r.LastErrorInfo)}));
  }
  if (buffer.capacity() > 64 * 1024) std::string().swap(buffer);
}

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
  // "%04d-%02d-%02d %02d:%02d:%02d", written directly: it runs once per listed file.
  int year = local.tm_year + 1900;
  if (year < 0 || year > 9999) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
  }
  char text[20];
  auto two = [&](int at, int v) {
    text[at] = static_cast<char>('0' + v / 10 % 10);
    text[at + 1] = static_cast<char>('0' + v % 10);
  };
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
  int baseFd = ::open(base.empty() ? "." : base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (baseFd < 0) return;
  thread_local std::string buffer, text;
  thread_local SmsMessageRecord record;
  for (int p = 0; p < 3 && !list.Full(); ++p) {
    const char* status = p == 2 ? "Received" : "Queued";
    for (const std::string& path : byPattern[p]) {
      if (list.Full()) break;
      OpenMessage file(baseFd, path.c_str());
      if (!file.ok() || !file.ReadAll(buffer)) continue;
      ParseSmsMessageText(buffer, record);
      DecodeMessageText(record, text);
      std::string_view name = path;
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
