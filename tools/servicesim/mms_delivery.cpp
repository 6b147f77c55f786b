/*
 * One delivery pass lists the outbound MMS queue in name order, finds each message's control file
 * and reads its first recipient, sender and retry count. A message then either waits for a later
 * pass or is finished. It waits when its control file is young and has no recipient, or when it
 * fails with attempts left, in which case the retry count and last error go back into the file. A
 * finished message has both files removed, gets a line in the day's MMSC log and, on success, is
 * counted. DropReceivedMms separately writes a content directory with one text part and a header
 * file that points at it.
 */
#include "mms_delivery.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string_view>
#include <vector>

#include "companion/directories.h"
#include "config/directories.h"
#include "config/fileops.h"
#include "config/profile.h"
#include "config/text.h"
#include "shared_files.h"

namespace servicesim {

namespace {

// The file is truncated first. The result is true only when a single write took every byte and the
// close succeeded, so a short write counts as a failure.
bool WriteWhole(const std::string& path, const std::string& content) {
  int fd = vyk::config::OpenShared(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  return ::close(fd) == 0 && ok;
}

// The queued messages (case-insensitive "*.MMS"), sorted.
std::vector<std::string> QueuedMessages(const std::string& dir) {
  // A missing or unreadable directory gives an empty list. Requiring more than four characters
  // skips a file named just ".MMS", and the plain-file check skips directories whose names end in
  // ".MMS".
  std::vector<std::string> found;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return found;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name.size() > 4 &&
        vyk::config::EqualNoCase(std::string_view(name).substr(name.size() - 4), ".MMS") &&
        vyk::config::IsPlainFile(dir + name))
      found.push_back(name);
  }
  ::closedir(d);
  // The names sort by byte order, so MMS00017.MMS is handled before MMS00018.MMS in a pass.
  std::sort(found.begin(), found.end());
  return found;
}

// The control file beside a message: the same name with ".INI", whatever its letter case.
std::string ControlFileOf(const std::string& dir, const std::string& message) {
  // Drops the four-character extension. When none of the three spellings exists, the ".INI" path
  // is still returned, and reading it then finds nothing.
  std::string stem = message.substr(0, message.size() - 4);
  for (const char* ext : {".INI", ".ini", ".Ini"}) {
    if (vyk::config::FileExists(dir + stem + ext)) return dir + stem + ext;
  }
  return dir + stem + ".INI";
}

// The first recipient address and its route ("VASP:name" from "/TYPE="), from [Recipients].
void FirstRecipient(const std::string& ini, std::string* address, std::string* route) {
  // Only the first entry of [Recipients] is used. For "1=+15557770001/TYPE=PLMN" the address is
  // "+15557770001" and the route is "PLMN"; without "/TYPE=" the route is empty. An empty section
  // leaves both outputs as they were.
  for (const std::string& entry : vyk::config::ReadProfileSection(ini, "Recipients")) {
    std::size_t eq = entry.find('=');
    std::string value = eq == std::string::npos ? entry : entry.substr(eq + 1);
    std::size_t type = value.find("/TYPE=");
    *address = value.substr(0, type);
    *route = type == std::string::npos ? "" : value.substr(type + 6);
    return;
  }
}

void LogMms(const std::string& message, const std::string& sender, const std::string& recipient,
            const std::string& route, const std::string& outcome) {
  // time, direction, sender, recipient, route, outcome, file name
  AppendLogLine(vyk::companion::ProgramDataDirectory(), TodaysLogName("MMSC"),
                LogField(LocalTimestamp()) + ",OUT," + LogField(sender) + "," +
                    LogField(recipient) + "," + LogField(route) + "," + LogField(outcome) + "," +
                    LogField(message));
}

// A failed stat gives 0, so a missing control file reads as just changed.
long SecondsSinceChange(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return static_cast<long>(std::time(nullptr) - st.st_mtime);
}

}  // namespace

int DeliverMmsQueue(const MmsDeliveryOptions& options) {
  const std::string dir = vyk::config::OutboundMmsQueueDir();
  int delivered = 0;
  for (const std::string& message : QueuedMessages(dir)) {
    const std::string ini = ControlFileOf(dir, message);
    std::string recipient, route;
    FirstRecipient(ini, &recipient, &route);
    std::string sender = vyk::config::ReadProfileString(ini, "Routing", "SenderAddress");
    unsigned attempts = vyk::config::ReadProfileUInt(ini, "Routing", "RetryCount", 0);
    // Counted only while RetryCount is 0. A route beginning "VASP:" counts under MMSIN-USER and
    // any other route under MMSIN-VASP.
    if (attempts == 0) CountToday(route.rfind("VASP:", 0) == 0 ? "MMSIN-USER" : "MMSIN-VASP");
    std::string outcome;
    // The Console writes the control file just before the message: a young one without a
    // recipient may still be in the making and waits for the next pass.
    if (recipient.empty() && SecondsSinceChange(ini) < 5) continue;
    // Once the control file is five seconds old and still has no recipient, the message is given
    // up with an error outcome.
    if (recipient.empty()) {
      outcome = "ERROR: no recipient";
    } else if (!options.failWith.empty()) {
      // With maxAttempts 3, a message at RetryCount 0 goes to 1 and one at 1 goes to 2, both
      // staying queued. At 2, the sum 2+1 is not below 3, so the third failing pass removes the
      // message and logs it with the failure text.
      if (static_cast<int>(attempts) + 1 < options.maxAttempts) {
        // A message the Console took away meanwhile (Cancel) is not brought back.
        if (!vyk::config::FileExists(ini) || !vyk::config::FileExists(dir + message)) continue;
        vyk::config::WriteProfileUInt(ini, "Routing", "RetryCount", attempts + 1);
        vyk::config::WriteProfileString(ini, "Routing", "LastErrorInfo", options.failWith);
        continue;
      }
      outcome = options.failWith;
    } else {
      outcome = "OK";
    }
    ::unlink((dir + message).c_str());
    ::unlink(ini.c_str());
    // Every removed message is logged, whatever its outcome. Only "OK" outcomes are counted as
    // outbound and added to the returned number.
    LogMms(message, sender, recipient, route, outcome);
    if (outcome == "OK") {
      CountToday(route.rfind("VASP:", 0) == 0 ? "MMSOUT-VASP" : "MMSOUT-MMSC");
      ++delivered;
    }
  }
  return delivered;
}

// The name joins a compact timestamp, the process id and a per-process serial, so two drops in the
// same second from one process still differ.
std::string DropReceivedMms(const std::string& sender, const std::string& text) {
  const std::string dir = vyk::config::ReceivedMmsDir();
  static int serial = 0;
  const std::string name =
      CompactTimestamp() + "-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
  // Each step returns "" on failure, and anything already created by earlier steps stays in the
  // store.
  if (!vyk::config::CreateSharedDirectory(dir + name)) return "";
  if (!WriteWhole(dir + name + "/text.txt", text)) return "";
  // Content locations are relative to the store, written the services' way with "\".
  std::string header =
      "From: " + sender + "/TYPE=PLMN\r\nTo: modem\r\nSubject: VykSMS Test Message\r\n" +
      "X-VykMMS-Content-Location: " + name + "\\text.txt;text/plain;charset=utf-8\r\n";
  if (!WriteWhole(dir + name + ".HDR", header)) return "";
  // The arrival is counted only after the header, the file readers look for, has been written.
  CountToday("MMSIN-MODEM");
  return dir + name + ".HDR";
}

}  // namespace servicesim
