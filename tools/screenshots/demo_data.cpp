/*
 * Fills the data directory named by VYKSMS_DATA_DIR with sample configuration files, 24 queued
 * test requests, a debug log and yearly counter files, so the rendered windows have content to
 * show. Write places every name under DataDir and creates any missing folders, and Counter builds
 * each counter file as a daily curve that ends today.
 */
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "monitor/counters.h"
#include "shots.h"

namespace vyk::shots {

namespace fs = std::filesystem;

// The directory is read once on the first call and cached. A trailing '/' is added so names can be
// appended directly, and an unset variable gives an empty prefix, which makes names resolve
// against the working directory.
const std::string& DataDir() {
  static const std::string dir = [] {
    const char* d = std::getenv("VYKSMS_DATA_DIR");
    std::string s = d ? d : "";
    if (!s.empty() && s.back() != '/') s += '/';
    return s;
  }();
  return dir;
}

namespace {
void Write(const std::string& name, const std::string& content) {
  fs::path p = DataDir() + name;
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

// One year's counter file with a daily curve ending today.
void Counter(const char* name, unsigned base, unsigned swing) {
  monitor::CivilDate today = monitor::LocalToday();
  // The file starts zero-filled, so days after today stay zero; day k holds a 32-bit little-endian
  // value at offset 4k.
  std::string bytes(monitor::kCounterFileBytes, '\0');
  int d = monitor::DayIndex(today);
  for (int k = 0; k <= d; ++k) {
    // The sine curve keeps values between base and base + swing + 1; with base 40 and swing 25,
    // day 0 gives 40 + 13 = 53.
    unsigned v = base + static_cast<unsigned>((swing + 1) * (0.5 + 0.5 * std::sin(k * 0.45)));
    for (int b = 0; b < 4; ++b)
      bytes[static_cast<std::size_t>(k * 4 + b)] = static_cast<char>((v >> (8 * b)) & 0xFF);
  }
  Write("STATS/" + std::string(name) + "-" + std::to_string(today.year) + ".CTR", bytes);
}
}  // namespace

void FillDemoData() {
  Write("SMSGW.INI",
        "[SMSGW]\r\nModem1=usb-Demo_GSM_Modem_0001-if00-port0\r\nWebPort=8800\r\n"
        "AlertEMailQueueSize=20\r\nDebug=Yes\r\n");
  Write("MMSC.INI", "[MMSC]\r\nDebug=Yes\r\n");
  for (int i = 0; i < 24; ++i) {
    char name[32];
    // The hex counter gives names from Q/TEST1A00.REQ to Q/TEST1A17.REQ.
    std::snprintf(name, sizeof name, "Q/TEST%04X.REQ", 0x1A00 + i);
    Write(name, "[SMS]\r\nPhoneNumber=+15551230" + std::to_string(100 + i) + "\r\nData=Hello\r\n");
  }
  Write("VASPQ/pic1.MMS", "x");
  Write("VASPQ/pic1.INI", "[Recipients]\r\n");
  Write("SMSDEBUG.LOG", "demo\n");
  Counter("SMSSUBMIT", 40, 25);
  Counter("SMSSENT", 38, 24);
  Counter("SMSRECEIVED", 12, 9);
  Counter("SMSFAILED", 0, 2);
  Counter("SMSRETRY", 1, 4);
  Counter("MMSIN-VASP", 2, 5);
  Counter("MMSOUT-MMSC", 3, 6);
  Counter("MMSIN-MODEM", 1, 3);
}

}  // namespace vyk::shots
