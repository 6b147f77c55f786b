// The Test Message page's reader of the services' daily logs: the input is a day's log,
// read as the SMS log and as the MMS log of the test "TEST1234".
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "pages/test_message.h"

namespace {

using vyk::pages::LogOutcome;

constexpr unsigned kTest = 0x1234;

const std::string& LogPath() {
  static const std::string path = [] {
    char tmpl[] = "/dev/shm/vyk-fuzz-log.XXXXXX";
    static std::string dir = ::mkdtemp(tmpl) ? tmpl : "/tmp";
    std::atexit([] {
      std::error_code ec;
      if (dir != "/tmp") std::filesystem::remove_all(dir, ec);
    });
    return dir + "/SMSOUT-20100127.LOG";
  }();
  return path;
}

void Write(std::string_view text) {
  std::FILE* f = std::fopen(LogPath().c_str(), "wb");
  if (!f) __builtin_trap();
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), f) != text.size()) __builtin_trap();
  std::fclose(f);
}

LogOutcome Read(std::string_view text, bool mms) {
  Write(text);
  return mms ? vyk::pages::ReadMmsLog(LogPath(), kTest) : vyk::pages::ReadSmsLog(LogPath(), kTest);
}

bool Same(const LogOutcome& a, const LogOutcome& b) {
  return a.found == b.found && a.status == b.status && a.detail == b.detail;
}

void Check(std::string_view log, bool mms) {
  const LogOutcome o = Read(log, mms);
  if (o.found) {
    const bool sent = o.status == vyk::pages::kStatusSent;
    if (!sent && o.status != vyk::pages::kStatusError) __builtin_trap();
    if (sent && !o.detail.empty()) __builtin_trap();
    if (o.detail.size() > 4095 || o.detail.find('\n') != std::string::npos) __builtin_trap();
  } else if (!o.status.empty() || !o.detail.empty()) {
    __builtin_trap();
  }

  // The last line of the test wins: one written after the log decides, one written before
  // it decides only when the log says nothing of the test.
  const std::string sentLine = mms ? "2010-01-27 10:00:00,1,+1,x,m,OK,TEST1234.MMS"
                                   : "10:00:00,TEST1234.REQ,+15551234567,1,OK";
  const std::string failedLine = mms ? "2010-01-27 10:00:00,1,+1,x,m,ERROR (HTTP 500),test1234.mms"
                                     : "10:00:00,test1234.req,+15551234567,1,Failed +CMS ERROR: 38";
  const std::string failure = mms ? "ERROR (HTTP 500),test1234.mms" : "Failed +CMS ERROR: 38";
  const std::string text(log);
  const LogOutcome later = Read(text + "\n" + sentLine + "\n", mms);
  if (!later.found || later.status != vyk::pages::kStatusSent) __builtin_trap();
  const LogOutcome failed = Read(text + "\r\n" + failedLine, mms);
  if (!failed.found || failed.status != vyk::pages::kStatusError || failed.detail != failure)
    __builtin_trap();
  const LogOutcome earlier = Read(failedLine + "\n" + text, mms);
  if (o.found ? !Same(earlier, o) : earlier.detail != failure) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view log(reinterpret_cast<const char*>(data), size);
  Check(log, false);
  Check(log, true);
  return 0;
}
