#include "monitor/event_log.h"

#include <grp.h>
#include <systemd/sd-journal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <limits>
#include <string_view>

#include "config/text.h"
#include "interaction/interaction.h"
#include "process/process.h"
#include "service/admin.h"
#include "service/services.h"

namespace vyk::monitor {

namespace {

constexpr std::string_view kIdentifierField = "SYSLOG_IDENTIFIER";

// The value of FIELD=value in one entry; empty when absent.
std::string_view Field(sd_journal* j, const char* field) {
  const void* data = nullptr;
  std::size_t length = 0;
  if (sd_journal_get_data(j, field, &data, &length) < 0) return {};
  std::string_view all(static_cast<const char*>(data), length);
  std::size_t eq = all.find('=');
  return eq == std::string_view::npos ? std::string_view() : all.substr(eq + 1);
}

// Limits the reading to the gateway's entries: identifiers that equal the source ignoring
// case (the journal indexes exact values only, so every spelling present is matched), from
// the gateway's units or from root (GatewayEntryTrusted). In the journal's terms, one
// alternative per trusted origin, each with the spellings. False when no entry of the
// source exists at all.
bool MatchGatewayEntries(sd_journal* j, bool userManager, unsigned ownUid) {
  std::vector<std::string> spellings;
  const void* data = nullptr;
  std::size_t length = 0;
  if (sd_journal_query_unique(j, kIdentifierField.data()) < 0) return false;
  SD_JOURNAL_FOREACH_UNIQUE(j, data, length) {
    std::string_view entry(static_cast<const char*>(data), length);
    if (entry.size() <= kIdentifierField.size() + 1) continue;
    if (config::EqualNoCase(entry.substr(kIdentifierField.size() + 1), kEventSource))
      spellings.emplace_back(entry);
  }
  sd_journal_restart_unique(j);
  if (spellings.empty()) return false;
  std::vector<std::vector<std::string>> origins;
  std::vector<std::string> units;
  for (const char* unit : kGatewayUnits) units.push_back(std::string("_SYSTEMD_UNIT=") + unit);
  origins.push_back(units);
  origins.push_back({"_UID=0"});
  if (userManager) {
    std::vector<std::string> own;
    for (const char* unit : kGatewayUnits) own.push_back(std::string("_SYSTEMD_USER_UNIT=") + unit);
    own.push_back("_UID=" + std::to_string(ownUid));
    origins.push_back(own);
  }
  for (std::size_t i = 0; i < origins.size(); ++i) {
    if (i > 0 && sd_journal_add_disjunction(j) < 0) return false;
    for (const std::vector<std::string>* group : {&spellings, &origins[i]})
      for (const std::string& m : *group)
        if (sd_journal_add_match(j, m.data(), m.size()) < 0) return false;
  }
  return true;
}

// When the service generated the entry: the source timestamp (decimal microseconds) when
// present and well formed, else the journal's own receive time.
std::uint64_t GenerationTime(std::string_view source, std::uint64_t received) {
  if (source.empty() || source.size() > 19) return received;
  std::uint64_t usec = 0;
  for (char ch : source) {
    if (ch < '0' || ch > '9') return received;
    usec = usec * 10 + static_cast<std::uint64_t>(ch - '0');
  }
  return usec;
}

class Journal {
 public:
  explicit Journal(const std::string& directory) {
    int r = directory.empty() ? sd_journal_open(&j_, SD_JOURNAL_LOCAL_ONLY)
                              : sd_journal_open_directory(&j_, directory.c_str(), 0);
    if (r < 0) j_ = nullptr;
  }
  ~Journal() {
    if (j_) sd_journal_close(j_);
  }
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;
  sd_journal* get() const { return j_; }

 private:
  sd_journal* j_ = nullptr;
};

}  // namespace

bool GatewayEntryTrusted(std::string_view systemdUnit, std::string_view uid,
                         std::string_view userUnit, bool userManager, unsigned ownUid) {
  auto gatewayUnit = [](std::string_view unit) {
    for (const char* u : kGatewayUnits)
      if (unit == u) return true;
    return false;
  };
  if (gatewayUnit(systemdUnit) || uid == "0") return true;
  return userManager && gatewayUnit(userUnit) && uid == std::to_string(ownUid);
}

std::string FormatEventLine(std::uint64_t realtimeMicroseconds, int priority,
                            const std::string& message) {
  std::time_t seconds = static_cast<std::time_t>(realtimeMicroseconds / 1000000u);
  std::tm tm{};
  ::localtime_r(&seconds, &tm);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d - ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::string line = stamp;
  if (priority >= 0 && priority <= 3) line += "Error: ";
  else if (priority == 4) line += "Warning: ";
  else line += "Info: ";
  config::AppendBounded(line, message, kEventLineCapacity);
  return line;
}

EventLevel LevelOfLine(std::string_view line) {
  // "YYYY-MM-DD hh:mm:ss - " is 22 characters.
  constexpr std::size_t kStamp = 22;
  if (line.size() < kStamp || line.substr(kStamp - 3, 3) != " - ") return EventLevel::Info;
  std::string_view rest = line.substr(kStamp);
  if (rest.substr(0, 7) == "Error: ") return EventLevel::Error;
  if (rest.substr(0, 9) == "Warning: ") return EventLevel::Warning;
  return EventLevel::Info;
}

std::string EventLineFromFields(std::string_view priority, std::string_view sourceTimestamp,
                                std::string_view message, std::uint64_t receivedMicroseconds) {
  const int level =
      priority.size() == 1 && priority[0] >= '0' && priority[0] <= '7' ? priority[0] - '0' : 6;
  return FormatEventLine(GenerationTime(sourceTimestamp, receivedMicroseconds), level,
                         std::string(message));
}

EventLogReader::EventLogReader() = default;
EventLogReader::EventLogReader(std::string journalDirectory)
    : directory_(std::move(journalDirectory)) {}

EventRefresh EventLogReader::Refresh(std::size_t room) {
  EventRefresh result;
  Journal journal(directory_);
  sd_journal* j = journal.get();
  if (!j) return result;
  result.opened = true;
  // Entries of other sources are never visited: the cursor moves past them all the same,
  // because it ends at the newest entry read, and later entries of any source lie after it.
  const bool userManager = service::CurrentServiceSetup().userManager;
  const unsigned ownUid = static_cast<unsigned>(::getuid());
  // The newest entry before the source is looked for. An entry written while the journal
  // is searched lies after it, so it is read next time even when it is the source's first.
  std::string end;
  if (sd_journal_seek_tail(j) >= 0 && sd_journal_previous(j) > 0) {
    char* c = nullptr;
    if (sd_journal_get_cursor(j, &c) >= 0) {
      end = c;
      free(c);
    }
  }
  if (!MatchGatewayEntries(j, userManager, ownUid)) {
    // Nothing of the source yet: the cursor moves to that end so the entries already there
    // (all of other sources) are not looked at again.
    if (!end.empty()) cursor_ = end;
    return result;
  }
  bool placed = !cursor_.empty();
  int r = placed ? sd_journal_seek_cursor(j, cursor_.c_str()) : sd_journal_seek_head(j);
  if (r < 0) return result;
  if (!placed && room > 0 && room < std::numeric_limits<int>::max() &&
      sd_journal_seek_tail(j) >= 0) {
    // At the first refresh only the newest `room` entries can be shown: start just before
    // them instead of walking the whole journal. With no more than that, start at the head.
    const int back = static_cast<int>(room) + 1;
    if (sd_journal_previous_skip(j, static_cast<std::uint64_t>(back)) == back) {
      result.tooMany = true;
    } else if (sd_journal_seek_head(j) < 0) {
      return result;
    }
  }
  // Only the newest `room` lines are kept while reading forwards.
  std::deque<std::string> kept;
  while (sd_journal_next(j) > 0) {
    // Seeking to a cursor lands on its own entry, which has been read already.
    if (placed && sd_journal_test_cursor(j, cursor_.c_str()) > 0) continue;
    // The match holds the rule already; the entry's own fields are looked at once more.
    const bool trusted = GatewayEntryTrusted(Field(j, "_SYSTEMD_UNIT"), Field(j, "_UID"),
                                             Field(j, "_SYSTEMD_USER_UNIT"), userManager, ownUid);
    if (!trusted) {
      // Passed over like an entry of another source.
    } else if (room == 0) {
      result.tooMany = true;
    } else {
      // A field's data is valid until the next field is fetched: copied first.
      const std::string priority(Field(j, "PRIORITY"));
      const std::string source(Field(j, "_SOURCE_REALTIME_TIMESTAMP"));
      std::uint64_t received = 0;
      sd_journal_get_realtime_usec(j, &received);
      kept.push_back(EventLineFromFields(priority, source, Field(j, "MESSAGE"), received));
      if (kept.size() > room) {
        kept.pop_front();
        result.tooMany = true;
      }
    }
    char* c = nullptr;
    if (sd_journal_get_cursor(j, &c) >= 0) {
      cursor_ = c;
      free(c);
    }
  }
  result.lines.assign(kept.rbegin(), kept.rend());
  if (result.tooMany && !warned_) {
    result.warnTooMany = true;
    warned_ = true;
  }
  return result;
}

bool EventLogReader::Refresh(std::vector<std::string>& lines) {
  EventRefresh r = Refresh(kEventListCapacity);
  lines = std::move(r.lines);
  return r.opened;
}

bool SeesOnlyOwnJournalEntries(unsigned effectiveUid, const std::vector<std::string>& groups) {
  if (effectiveUid == 0) return false;
  for (const std::string& g : groups) {
    if (g == "systemd-journal" || g == "adm") return false;
  }
  return true;
}

bool SeesOnlyOwnJournalEntries() {
  std::vector<gid_t> ids(static_cast<std::size_t>(std::max(0, ::getgroups(0, nullptr))) + 1);
  int n = ::getgroups(static_cast<int>(ids.size()), ids.data());
  ids.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
  ids.push_back(::getegid());
  std::vector<std::string> names;
  for (gid_t id : ids) {
    struct group g {};
    struct group* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getgrgid_r(id, &g, buffer.data(), buffer.size(), &found) == 0 && found)
      names.emplace_back(found->gr_name);
  }
  return SeesOnlyOwnJournalEntries(static_cast<unsigned>(::geteuid()), names);
}

ClearResult EventLogReader::Clear() {
  {
    Journal journal(directory_);
    if (!journal.get()) return ClearResult::CannotOpen;
  }
  if (!service::IsAdministrator()) return ClearResult::NoRights;
  std::vector<std::string> argv = {journalctl_, "--quiet"};
  if (directory_.empty()) argv.push_back("--rotate");  // the active files become archived ones
  else argv.push_back("--directory=" + directory_);
  // Removes archived files until they take no space at all, that is every one of them.
  argv.push_back("--vacuum-size=1");
  const int status = process::Run(argv).exitCode;
  cursor_.clear();
  return status == 0 ? ClearResult::Cleared : ClearResult::Failed;
}

bool EventLogReader::ClearNeedsElevation() const {
  return directory_.empty() && !service::IsAdministrator();
}

ClearResult ClearJournalElevated(const std::string& consoleExecutable) {
  // The copy is given what every elevated copy is given (the data directory, the relay of
  // its messages), so that it never asks anything on a terminal.
  std::vector<std::string> argv = service::ElevatedCommand("--clear-journal");
  argv.front() = consoleExecutable;
  argv.insert(argv.begin(), service::CurrentServiceSetup().elevationProgram);
  const int status = process::Run(argv).exitCode;
  if (status == 0) return ClearResult::Cleared;
  if (status == 126 || status == 127) return ClearResult::NoRights;
  return ClearResult::Failed;
}

namespace {

void ShowUnableToOpen() { ShowOwned(kUnableToOpenEventLog, Icon::Error); }

}  // namespace

bool ClearEventLogAsked(EventLogReader& reader) {
  Message q;
  q.text = kClearEventLogQuestion;
  q.icon = Icon::Question;
  q.buttons = Buttons::YesNo;
  q.owned = true;
  if (Ui().Show(q) != Answer::Yes) return false;
  if (reader.ClearNeedsElevation()) {
    if (!Journal("").get()) {
      ShowUnableToOpen();
      return false;
    }
    // The elevated copy asks for the rights itself. A refusal is said, not hidden behind
    // a list that refills with the same entries.
    switch (ClearJournalElevated(service::OwnExecutable())) {
      case ClearResult::Cleared: reader.Unplace(); return true;
      case ClearResult::NoRights: ShowError(kJournalNotClearedNoRights); return false;
      default: ShowError(kJournalNotCleared); return false;
    }
  }
  if (reader.Clear() == ClearResult::CannotOpen) {
    ShowUnableToOpen();
    return false;
  }
  return true;
}

}  // namespace vyk::monitor
