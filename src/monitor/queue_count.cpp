/*
 * Counts outbound queue files by listing a directory and each of its sub-directories once. Each
 * listing records every entry's name and whether stat saw a directory, and is then handed to
 * CountSms or CountMms. A directory that cannot be opened lists as empty, so a missing queue
 * counts 0.
 */
#include "monitor/queue_count.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string_view>
#include <unordered_set>
#include <vector>

#include "config/text.h"

namespace vyk::monitor {

namespace {

struct Entry {
  std::string name;
  bool plainFile = false;
  bool directory = false;
};

std::vector<Entry> List(const std::string& dir) {
  std::vector<Entry> out;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    Entry entry{std::string(name)};
    struct stat st {};
    // stat follows links, so a link to a directory is descended into. An entry that stat cannot
    // read is neither a plain file nor a directory and is never counted.
    if (::stat((dir + entry.name).c_str(), &st) == 0) {
      entry.plainFile = !S_ISDIR(st.st_mode);
      entry.directory = S_ISDIR(st.st_mode);
    }
    out.push_back(std::move(entry));
  }
  ::closedir(d);
  return out;
}

bool EndsWithNoCase(std::string_view name, std::string_view ext) {
  // The name must be longer than the extension, so a file named just ".REQ" does not count.
  return name.size() > ext.size() &&
         config::EqualNoCase(name.substr(name.size() - ext.size()), ext);
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = config::UpperAscii(c);
  return out;
}

std::string WithSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

unsigned CountSms(const std::vector<Entry>& entries) {
  unsigned n = 0;
  for (const Entry& e : entries) n += e.plainFile && EndsWithNoCase(e.name, ".REQ");
  return n;
}

unsigned CountMms(const std::vector<Entry>& entries) {
  std::unordered_set<std::string> files;
  for (const Entry& e : entries)
    if (e.plainFile) files.insert(Upper(e.name));
  unsigned n = 0;
  for (const Entry& e : entries) {
    if (!e.plainFile || !EndsWithNoCase(e.name, ".MMS")) continue;
    // The control name is built upper-cased to match the set: "msg1.mms" pairs with "MSG1.INI",
    // "msg1.ini" or any other casing beside it.
    std::string control = Upper(e.name.substr(0, e.name.size() - 4)) + ".INI";
    n += files.count(control) != 0;
  }
  return n;
}

template <typename Count>
unsigned CountTwoLevels(const std::string& directory, Count count) {
  std::string dir = WithSlash(directory);
  std::vector<Entry> top = List(dir);
  unsigned n = count(top);
  for (const Entry& e : top)
    if (e.directory) n += count(List(dir + e.name + "/"));
  return n;
}

}  // namespace

unsigned CountSmsQueue(const std::string& directory) { return CountTwoLevels(directory, CountSms); }
unsigned CountMmsQueue(const std::string& directory) { return CountTwoLevels(directory, CountMms); }

// Strictly over: with threshold 10, a count of 10 gives no alert and 11 does.
bool QueueAlert(unsigned count, unsigned threshold) { return threshold != 0 && count > threshold; }

}  // namespace vyk::monitor
