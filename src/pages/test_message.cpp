/*
 * Sends the test SMS and MMS by writing request files into the services' outbound queues, then
 * follows each test on every refresh. A submission records the test's queue files and number in a
 * TestTrack. Each Refresh works out the enable flags, then FollowSms and FollowMms check, while
 * the queue file exists, the modem or route error file and the retry keys in the queue file. Once
 * the file is gone, the track watches the day's service log for the test's line, for kLogWatch at
 * most. EnsureServiceRunning and DeleteQueueFiles act through a ServiceControl whose functions can
 * be swapped.
 */
#include "pages/test_message.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "companion/directories.h"
#include "config/directories.h"
#include "config/fileops.h"
#include "config/keys.h"
#include "config/name_search.h"
#include "config/paths.h"
#include "config/profile.h"
#include "config/safe_files.h"
#include "config/text.h"
#include "interaction/interaction.h"
#include "monitor/modem_errors.h"

namespace vyk::pages {

namespace k = config::keys;

namespace {

// Longest log line kept: ReadLog stops adding characters once a line reaches this length.
constexpr std::size_t kLogLineLength = 4095;
// Capacity handed to ReadProfileString for the RetryCount and LastErrorInfo values.
constexpr std::size_t kQueueValueCapacity = 500;
constexpr std::size_t kCopyBlock = 32768;
// Only this many bytes from the end of a log are scanned (4 MiB, 4194304 bytes).
constexpr std::size_t kLogTailBytes = 4 * 1024 * 1024;

// A box of the page: owned by it, product title, error icon.
void ShowPageError(const std::string& text, const std::string& title = kProductTitle) {
  Message m;
  m.text = text;
  m.title = title;
  m.icon = Icon::Error;
  m.owned = true;
  Ui().Show(m);
}

// Loops because write may take fewer bytes than asked; an interrupted call is retried, and a zero
// or failing write returns false with part of the data possibly written.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Creates a queue file whole: the bytes go into a hidden temporary file in the same
// directory (created afresh, never through a link), which is then renamed over any file of
// the name. The service watching the queue thus never picks up a file that is still being
// written. False, with nothing left behind, on failure.
bool WriteQueueFile(const std::string& path, const std::function<bool(int fd)>& fill) {
  std::string name;
  int dir = config::OpenParentDirectory(path, name);
  if (dir < 0) return false;
  // Example: for TEST2345.REQ the temporary file is .TEST2345.REQ.tmp in the same directory, so
  // the final rename stays within one directory.
  const std::string temp = "." + name + ".tmp";
  ::unlinkat(dir, temp.c_str(), 0);  // left by a run that died
  int fd = config::OpenSharedAt(dir, temp, O_WRONLY | O_EXCL, path);
  bool ok = fd >= 0 && fill(fd);
  // The close result is checked as well, and the file is closed even when fill failed.
  if (fd >= 0) ok = ::close(fd) == 0 && ok;
  // The rename happens only when opening, filling and closing all succeeded.
  ok = ok && ::renameat(dir, temp.c_str(), dir, name.c_str()) == 0;
  // On any failure after the temporary was opened it is removed, so nothing is left behind.
  if (!ok && fd >= 0) ::unlinkat(dir, temp.c_str(), 0);
  ::close(dir);
  return ok;
}

// Copies from the current position of `from` to its end in 32768-byte blocks; true at end of
// input, false on a read or write error.
bool CopyFile(int from, int to) {
  std::vector<char> block(kCopyBlock);
  for (;;) {
    ssize_t n = ::read(from, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!WriteAll(to, block.data(), static_cast<std::size_t>(n))) return false;
  }
}

// `name` in `dir`, or the entry whose name differs from it only in letter case.
std::string FindInDirectory(const std::string& dir, const std::string& name) {
  std::string found = config::FindEntryNoCase(dir, name);
  // When no entry matches, the exact name joined to dir is returned, whether or not it exists.
  return found.empty() ? dir + name : found;
}

std::string DatedLogPath(const char* prefix, const monitor::CivilDate& day) {
  char name[64];
  // The year is padded to four digits and the month and day to two, so single-digit months and
  // days get a leading zero.
  std::snprintf(name, sizeof name, "%s-%04u%02u%02u.LOG", prefix, static_cast<unsigned>(day.year),
                static_cast<unsigned>(day.month), static_cast<unsigned>(day.day));
  return FindInDirectory(companion::ProgramDataDirectory(), name);
}

// Splits on every comma with no quoting: n commas give n+1 fields, empty ones included, so "a,,b"
// gives three fields and an empty line one empty field. The views point into `line`, which must
// outlive them.
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    std::size_t comma = line.find(',');
    fields.push_back(line.substr(0, comma));
    if (comma == std::string_view::npos) return fields;
    line.remove_prefix(comma + 1);
  }
}

// Reads the log line by line and hands each line's fields to `match`, which returns true
// when the line belongs to the test (and has recorded its outcome). A line longer than
// the line buffer is taken by its beginning; the rest of it is not a line of its own. Only
// the last kLogTailBytes of the file are read (the test's line is among the newest), and
// the file is opened through the file layer: never blocking, never through a link.
LogOutcome ReadLog(const std::string& path,
                   const std::function<bool(const std::vector<std::string_view>&, std::string_view,
                                            LogOutcome&)>& match) {
  LogOutcome outcome;
  int fd = config::OpenFileForReading(path, config::kNoSizeCap);
  if (fd < 0) return outcome;
  struct stat st {};
  bool skipFirst = false;  // the tail begins inside a line
  // A file larger than the tail is read from kLogTailBytes before its end; e.g. a 5 MiB file is
  // read from its 1 MiB mark on.
  if (::fstat(fd, &st) == 0 && st.st_size > static_cast<off_t>(kLogTailBytes)) {
    // skipFirst is set only when the seek succeeded; the partial line up to the first newline is
    // then thrown away.
    skipFirst = ::lseek(fd, st.st_size - static_cast<off_t>(kLogTailBytes), SEEK_SET) >= 0;
  }
  // Trailing CR and LF are stripped, then match fills a fresh candidate; a later matching line
  // replaces an earlier one, so the test's last line wins.
  auto take = [&](std::string& line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    LogOutcome candidate;
    if (match(SplitFields(line), line, candidate)) {
      outcome = std::move(candidate);
      outcome.found = true;
    }
  };
  std::string line;
  bool overlong = false;  // the rest of a line past the line buffer is dropped
  std::size_t left = kLogTailBytes;
  std::vector<char> block(kCopyBlock);
  // left caps the total read at kLogTailBytes, even when the file grows while it is read.
  while (left > 0) {
    ssize_t n = ::read(fd, block.data(), std::min(block.size(), left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    left -= static_cast<std::size_t>(n);
    for (ssize_t i = 0; i < n; ++i) {
      const char c = block[static_cast<std::size_t>(i)];
      if (c == '\n') {
        if (!skipFirst) take(line);
        skipFirst = false;
        line.clear();
        overlong = false;
      } else if (!overlong) {
        line += c;
        // Example: once the 4095th character is added, overlong is set and every further character
        // up to the newline is ignored.
        overlong = line.size() >= kLogLineLength;
      }
    }
  }
  // A last line with no newline after it is still offered to match, unless it is the partial first
  // line of the tail.
  if (!line.empty() && !skipFirst) take(line);
  ::close(fd);
  return outcome;
}

// Case-insensitive prefix test: "OK", "ok" and "Ok ..." all count as sent; an empty outcome does
// not.
bool IsSent(std::string_view outcome) { return config::StartsWithNoCase(outcome, "OK"); }

// Only the first "%s" is replaced; e.g. kStatusRetryPending with "3" gives "Status:  Retry
// pending, 3 attempts". A format without %s comes back unchanged.
std::string ReplaceCount(const char* format, const std::string& count) {
  std::string text = format;
  std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, count);
  return text;
}

bool AnyExists(const std::vector<std::string>& files) {
  for (const std::string& f : files)
    if (config::FileExists(f)) return true;
  return false;
}

void RemoveAll(const std::vector<std::string>& files) {
  for (const std::string& f : files) config::RemoveFile(f);
}

}  // namespace

// Example: "+4412" and "0712" are accepted; "", "+" alone and "07 12" are not.
bool IsTestPhoneNumber(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

unsigned MsSinceBoot() {
  timespec ts{};
  ::clock_gettime(CLOCK_BOOTTIME, &ts);
  // The 64-bit millisecond count is cut to 32 bits on return, so it wraps about every 49.7 days.
  unsigned long long ms = static_cast<unsigned long long>(ts.tv_sec) * 1000ULL +
                          static_cast<unsigned long long>(ts.tv_nsec) / 1000000ULL;
  return static_cast<unsigned>(ms);
}

std::string TestName(unsigned number) {
  char name[16];
  // Only the low 16 bits are used; e.g. 0x12345 gives "TEST2345".
  std::snprintf(name, sizeof name, "TEST%04X", number & 0xFFFFu);
  return name;
}

std::string SmsRequestContent(std::string_view phone) {
  // INI-style lines ended by CRLF; the phone text goes in as given.
  return "[SMS]\r\nPhoneNumber=" + std::string(phone) + "\r\nData=VykSMS Test Message\r\n";
}

std::string MmsControlContent(std::string_view phone) {
  return "[Recipients]\r\nRecip1=" + std::string(phone) + "/TYPE=VASP:" + kTestMmsRoute + "\r\n";
}

std::string MmsTemplatePath() { return companion::RealProgramDirectory() + "MMSTEST.MMS"; }

std::string SmsLogPath(const monitor::CivilDate& day) { return DatedLogPath("SMSOUT", day); }
std::string MmsLogPath(const monitor::CivilDate& day) { return DatedLogPath("MMSC", day); }

LogOutcome ReadSmsLog(const std::string& logPath, unsigned number) {
  const std::string name = TestName(number);
  return ReadLog(logPath, [&](const auto& fields, std::string_view, LogOutcome& out) {
    // A line with fewer than five fields still matches on field 2, and then counts as an error
    // with an empty detail.
    if (fields.size() < 2 || !config::StartsWithNoCase(fields[1], name)) return false;
    std::string_view result = fields.size() > 4 ? fields[4] : std::string_view{};
    if (IsSent(result)) {
      out.status = kStatusSent;
    } else {
      out.status = kStatusError;
      out.detail = std::string(result);
    }
    return true;
  });
}

LogOutcome ReadMmsLog(const std::string& logPath, unsigned number) {
  const std::string name = TestName(number);
  return ReadLog(logPath, [&](const auto& fields, std::string_view line, LogOutcome& out) {
    if (fields.size() < 7 || !config::StartsWithNoCase(fields[6], name)) return false;
    if (IsSent(fields[5])) {
      out.status = kStatusSent;
    } else {
      out.status = kStatusError;
      // The offsets come from where the views sit inside `line`, so the detail keeps the original
      // text with the comma between the fields. Example: fields 6 "FAIL" and 7 "TEST2345" give
      // "FAIL,TEST2345".
      std::size_t from = static_cast<std::size_t>(fields[5].data() - line.data());
      std::size_t to = static_cast<std::size_t>(fields[6].data() + fields[6].size() - line.data());
      out.detail = std::string(line.substr(from, to - from));
    }
    return true;
  });
}

void EnsureServiceRunning(TestKind kind, const ServiceControl& services) {
  service::ServiceStates s = services.query();
  bool installed = kind == TestKind::Mms ? s.mmscInstalled : s.gatewayInstalled;
  if (!installed) {
    services.install(0);
    // The states are queried again after an install, so the active check below sees the installed
    // services.
    s = services.query();
  }
  bool active = kind == TestKind::Mms ? s.mmscActive : s.gatewayActive;
  if (!active) services.start(0);
}

void DeleteQueueFiles(const std::vector<std::string>& files, const ServiceControl& services,
                      std::chrono::milliseconds pause) {
  RemoveAll(files);
  if (!AnyExists(files)) return;
  // The service holds a file: with the services stopped it lets go of it.
  services.stop(0);
  RemoveAll(files);
  // The pause comes between the second removal and the restart; the services are started again
  // whether or not the files are gone.
  std::this_thread::sleep_for(pause);
  services.start(0);
}

RefreshTime RefreshTime::Now() { return {monitor::LocalToday(), std::chrono::steady_clock::now()}; }

TestMessageView TestMessageSession::Refresh(const service::ServiceStates& states,
                                            std::string_view phone, const RefreshTime& time) {
  TestMessageView v;
  // The web interface, and with it the phone field, needs the gateway.
  const bool web = states.gatewayInstalled && states.gatewayActive;
  v.webEnabled = web;
  v.phoneEnabled = web && !sms_.pending;
  // Without the web interface the phone text is treated as empty, so both send buttons are
  // disabled. SMS needs a valid number and no pending SMS; MMS also needs the MMSC installed and
  // running.
  const bool valid = IsTestPhoneNumber(web ? phone : std::string_view{});
  v.smsEnabled = valid && !sms_.pending;
  v.mmsEnabled = valid && states.mmscInstalled && states.mmscActive && !mms_.pending;
  v.cancelShown = sms_.pending || mms_.pending;

  // These run after the enable flags are set, so a test that leaves the queue during this refresh
  // enables its button only on the next refresh, while the status and Finish already use the
  // updated tracks.
  FollowSms(time);
  FollowMms(time);

  v.finishEnabled = FinishAllowed();
  v.smsStatus = sms_.status;
  v.smsDetail = sms_.detail;
  v.mmsStatus = mms_.status;
  v.mmsDetail = mms_.detail;
  return v;
}

void TestMessageSession::FollowSms(const RefreshTime& time) {
  if (sms_.pending) {
    const std::string& request = sms_.files[0];
    if (config::FileExists(request)) {
      // A modem error outranks the retry state of the request file; with no Modem1 configured no
      // modem error is looked for.
      std::string modem = config::ReadProfileString(config::GatewayIniPath(), k::kSectionGateway,
                                                    k::kModem1, "", k::kSelectedModemLength + 1);
      std::string error = modem.empty() ? std::string() : monitor::ReadModemError(modem);
      if (!error.empty()) {
        sms_.status = kStatusModemOffLine;
        sms_.detail = error;
      } else {
        // RetryCount in [ErrorDetail] of the request file marks a failed attempt; e.g. "2" gives
        // the retry status with "2 attempts" and LastErrorInfo as the detail.
        std::string retries = config::ReadProfileString(request, "ErrorDetail", "RetryCount", "",
                                                        kQueueValueCapacity);
        if (!retries.empty()) {
          sms_.status = ReplaceCount(kStatusRetryPending, retries);
          sms_.detail =
              kLastErrorInfo + config::ReadProfileString(request, "ErrorDetail", "LastErrorInfo",
                                                         "", kQueueValueCapacity);
        } else {
          sms_.status = kStatusWaiting;
          sms_.detail.clear();
        }
      }
    } else {
      // The file being gone means the service took it: the status is cleared, the test counts as
      // done, and the log is watched for kLogWatch from now.
      sms_.status.clear();
      sms_.detail.clear();
      sms_.pending = false;
      sms_.done = true;
      sms_.watchingLog = true;
      sms_.watchUntil = time.now + kLogWatch;
    }
  }
  // The log of the refresh's own date is read each time, so a watch running past midnight reads
  // the new day's log.
  if (sms_.watchingLog) WatchLog(sms_, ReadSmsLog(SmsLogPath(time.today), sms_.number), time);
}

void TestMessageSession::FollowMms(const RefreshTime& time) {
  if (mms_.pending) {
    const std::string& message = mms_.files[0];
    const std::string& control = mms_.files[1];
    if (config::FileExists(message)) {
      // The MMS side checks the error file of the test route instead of a modem, and its retry
      // keys live in [Routing] of the control file.
      std::string error = monitor::ReadModemError(std::string("MMSCROUTE--") + kTestMmsRoute);
      if (!error.empty()) {
        mms_.status = kStatusConnectionError;
        mms_.detail = error;
      } else {
        std::string retries =
            config::ReadProfileString(control, "Routing", "RetryCount", "", kQueueValueCapacity);
        if (!retries.empty()) {
          mms_.status = ReplaceCount(kStatusRetryPending, retries);
          mms_.detail =
              kLastErrorInfo + config::ReadProfileString(control, "Routing", "LastErrorInfo", "",
                                                         kQueueValueCapacity);
        } else {
          mms_.status = kStatusWaiting;
          mms_.detail.clear();
        }
      }
    } else {
      mms_.status.clear();
      mms_.detail.clear();
      mms_.pending = false;
      mms_.done = true;
      mms_.watchingLog = true;
      mms_.watchUntil = time.now + kLogWatch;
    }
  }
  if (mms_.watchingLog) WatchLog(mms_, ReadMmsLog(MmsLogPath(time.today), mms_.number), time);
}

// The service may log the outcome a moment after it has removed the queue file, so the
// log is looked at on every refresh until the test's line appears or the watch runs out
// (the status then stays empty).
void TestMessageSession::WatchLog(TestTrack& track, const LogOutcome& outcome,
                                  const RefreshTime& time) {
  // A found outcome ends the watch at once; otherwise the watch ends when now reaches watchUntil,
  // leaving the status cleared.
  if (outcome.found) {
    track.status = outcome.status;
    track.detail = outcome.detail;
    track.watchingLog = false;
  } else if (time.now >= track.watchUntil) {
    track.watchingLog = false;
  }
}

bool TestMessageSession::SubmitSms(std::string_view phone, unsigned tick) {
  // Example: tick 0x1A2B3 gives TESTA2B3.REQ in the outbound SMS queue.
  const std::string path = config::OutboundSmsQueueDir() + TestName(tick) + ".REQ";
  const std::string content = SmsRequestContent(phone);
  if (!WriteQueueFile(path, [&](int fd) { return WriteAll(fd, content.data(), content.size()); })) {
    ShowPageError(kSmsFileError);
    return false;
  }
  // The track changes only after the file is written, so a failed write leaves the previous test's
  // state as it was; watchingLog is cleared so an earlier log watch stops.
  sms_.pending = true;
  sms_.watchingLog = false;
  sms_.number = tick;
  sms_.files = {path};
  sms_.status = kStatusWaiting;
  sms_.detail.clear();
  return true;
}

bool TestMessageSession::SubmitMms(std::string_view phone, unsigned tick,
                                   const std::string& templatePath) {
  // The template is opened and checked to be a regular file before any queue file is written;
  // otherwise the error box shows its path.
  int source = ::open(templatePath.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (source >= 0 && (::fstat(source, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(source);
    source = -1;
  }
  if (source < 0) {
    ShowPageError(templatePath, kTemplateMissingTitle);
    return false;
  }
  const std::string base = config::OutboundMmsQueueDir() + TestName(tick);
  const std::string control = base + ".INI";
  const std::string message = base + ".MMS";
  const std::string content = MmsControlContent(phone);
  // The control file first: when the message file appears, its recipients are there.
  bool ok = WriteQueueFile(control,
                           [&](int fd) { return WriteAll(fd, content.data(), content.size()); }) &&
            WriteQueueFile(message, [&](int fd) { return CopyFile(source, fd); });
  ::close(source);
  if (!ok) {
    ShowPageError(kMmsFileError);
    return false;
  }
  mms_.pending = true;
  mms_.watchingLog = false;
  mms_.number = tick;
  // files[0], the message, is the file FollowMms watches for; files[1], the control file, holds
  // the retry state.
  mms_.files = {message, control};
  mms_.status = kStatusWaiting;
  mms_.detail.clear();
  return true;
}

std::vector<std::string> TestMessageSession::PendingSmsFiles() const {
  // Returned by value, so the list stays valid whatever the track does afterwards.
  return sms_.pending ? sms_.files : std::vector<std::string>{};
}

std::vector<std::string> TestMessageSession::PendingMmsFiles() const {
  return mms_.pending ? mms_.files : std::vector<std::string>{};
}

bool TestMessageSession::FinishAllowed() const {
  // Example: an SMS done and an MMS still pending gives false; once the MMS file has gone, true.
  return (sms_.done || mms_.done) && !sms_.pending && !mms_.pending;
}

std::string WebInterfaceUrl() {
  const std::string& ini = config::GatewayIniPath();
  // A missing key reads as "8800"; text that is not a number, or 0, parses to 0 and falls back to
  // kDefaultWebPort.
  std::string portText = config::ReadProfileString(ini, k::kSectionGateway, k::kWebPort, "8800",
                                                   k::kPageValueCapacity);
  unsigned port = static_cast<unsigned>(std::strtoul(portText.c_str(), nullptr, 10));
  if (port == 0) port = k::kDefaultWebPort;
  std::string address =
      config::ReadProfileString(ini, k::kSectionGateway, k::kIpAddress, "", k::kPageValueCapacity);
  if (address.empty()) address = "127.0.0.1";
  char url[600];
  // An address too long for the buffer cuts the URL short at 599 characters.
  std::snprintf(url, sizeof url, "http://%s:%u/", address.c_str(), port);
  return url;
}

}  // namespace vyk::pages
