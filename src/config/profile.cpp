#include "config/profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "config/fileops.h"
#include "config/profile_text.h"

namespace vyk::config {

using namespace profile_text;

namespace {

// Where a key was found: the section's header line, the key's line, and where a new key of
// the section would go (after its last non-blank line).
struct Location {
  bool sectionFound = false;
  Line header;
  std::size_t sectionEnd = 0;   // start of the next section header, or the end of the text
  std::size_t insertAt = 0;     // after the section's last non-blank line
  bool keyFound = false;
  Line keyLine;
  KeyLine key;
};

Location Locate(std::string_view text, std::string_view section, std::string_view key) {
  Location loc;
  section = Trim(section);
  key = Trim(key);
  Line line;
  std::size_t pos = 0;
  bool inSection = false;
  while (NextLine(text, pos, line)) {
    std::string_view content = text.substr(line.begin, line.end - line.begin);
    std::string_view name;
    if (ParseSectionHeader(content, name)) {
      if (inSection) {
        loc.sectionEnd = line.begin;
        return loc;
      }
      if (EqualNoCase(name, section)) {
        inSection = true;
        loc.sectionFound = true;
        loc.header = line;
        loc.insertAt = line.next;
      }
    } else if (inSection) {
      if (!Trim(content).empty()) loc.insertAt = line.next;
      if (!loc.keyFound && !key.empty()) {
        KeyLine k = ParseKeyLine(content);
        if (EqualNoCase(k.name, key)) {
          loc.keyFound = true;
          loc.keyLine = line;
          loc.key = k;
        }
      }
    }
    pos = line.next;
  }
  loc.sectionEnd = text.size();
  return loc;
}

// Copies a value as the profile calls do: a matching pair of quotes around it is dropped,
// and at most capacity - 1 characters are kept.
std::string CopyEntry(std::string_view value, std::size_t capacity) {
  char quote = 0;
  if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') &&
      value.back() == value.front()) {
    quote = value.front();
    value.remove_prefix(1);
  }
  std::size_t limit = capacity == 0 ? value.size() : capacity - 1;
  std::string out(value.substr(0, std::min(limit, value.size())));
  if (quote && (capacity == 0 || capacity >= value.size()) && !out.empty()) out.pop_back();
  return out;
}

bool HasLineBreakOrNul(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::string DetectLineEnd(std::string_view text) {
  std::size_t p = text.find_first_of("\r\n");
  if (p == std::string_view::npos) return "\n";
  if (text[p] == '\r') return (p + 1 < text.size() && text[p + 1] == '\n') ? "\r\n" : "\r";
  return "\n";
}

std::string LockPathFor(const std::string& file) {
  std::size_t slash = file.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
  return dir + "." + base + ".lock";
}

// Holds the writers' lock of one file for the life of the object.
class WriterLock {
 public:
  explicit WriterLock(const std::string& file) {
    std::string path = LockPathFor(file);
    fd_ = OpenShared(path, O_RDWR | O_CREAT | O_CLOEXEC);
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
    }
  }
  ~WriterLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Replaces `file` by `content`: temporary file beside it, flushed, renamed over it. The new
// file keeps the old one's owner, group and mode; a new file gets the shared access.
bool ReplaceFile(const std::string& file, std::string_view content) {
  struct stat old {};
  bool existed = ::stat(file.c_str(), &old) == 0;
  std::string tmpl = file + ".XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, content);
  if (ok) {
    if (existed) {
      if (::fchown(fd, old.st_uid, old.st_gid) != 0) { /* not owner: keep ours */ }
      ::fchmod(fd, old.st_mode & 07777);
    } else {
      ApplySharedAccess(fd, false);
    }
    ok = ::fsync(fd) == 0;
  }
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(name.data(), file.c_str()) == 0;
  if (!ok) ::unlink(name.data());
  return ok;
}

}  // namespace

std::string ReadProfileString(const std::string& file, std::string_view section,
                              std::string_view key, std::string_view defaultValue,
                              std::size_t capacity) {
  std::string text;
  if (!Trim(key).empty() && ReadWholeFile(file, text)) {
    Location loc = Locate(text, section, key);
    if (loc.keyFound && loc.key.hasValue) return CopyEntry(loc.key.value, capacity);
  }
  // The default loses its trailing blanks, as with the classic calls.
  while (!defaultValue.empty() && defaultValue.back() == ' ') defaultValue.remove_suffix(1);
  return CopyEntry(defaultValue, capacity);
}

unsigned ReadProfileUInt(const std::string& file, std::string_view section, std::string_view key,
                         unsigned defaultValue) {
  std::string v = ReadProfileString(file, section, key);
  std::string_view s = Trim(v);
  if (s.empty() || s.front() < '0' || s.front() > '9') return defaultValue;
  unsigned long long n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    n = n * 10 + static_cast<unsigned>(c - '0');
    if (n > 0xFFFFFFFFull) n = 0xFFFFFFFFull;
  }
  return static_cast<unsigned>(n);
}

std::vector<std::string> ReadProfileSection(const std::string& file, std::string_view section,
                                            std::size_t capacity) {
  std::vector<std::string> out;
  std::string text;
  if (!ReadWholeFile(file, text)) return out;
  Location loc = Locate(text, section, {});
  if (!loc.sectionFound) return out;
  // Room as in a buffer of `capacity` characters that ends with two terminators.
  std::size_t room = capacity == 0 ? std::string::npos : (capacity >= 2 ? capacity - 1 : 0);
  Line line;
  std::size_t pos = loc.header.next;
  while (pos < loc.sectionEnd && NextLine(text, pos, line)) {
    pos = line.next;
    KeyLine k = ParseKeyLine(std::string_view(text).substr(line.begin, line.end - line.begin));
    if (k.name.empty() || k.name.front() == ';') continue;
    std::string entry(k.name);
    if (k.hasValue) {
      entry += '=';
      entry += k.value;
    }
    if (room != std::string::npos) {
      if (room <= 1) break;
      if (entry.size() + 1 > room) entry.resize(room - 1);
      room -= entry.size() + 1;
    }
    out.push_back(std::move(entry));
  }
  return out;
}

std::vector<std::string> ReadProfileKeys(const std::string& file, std::string_view section) {
  std::vector<std::string> out;
  for (auto& entry : ReadProfileSection(file, section)) out.push_back(entry.substr(0, entry.find('=')));
  return out;
}

bool WriteProfileString(const std::string& file, std::string_view section,
                        std::optional<std::string_view> key,
                        std::optional<std::string_view> value) {
  section = Trim(section);
  if (section.empty() || HasLineBreakOrNul(section) || section.find(']') != std::string_view::npos)
    return false;
  if (key) {
    *key = Trim(*key);
    if (key->empty() || HasLineBreakOrNul(*key) || key->find_first_of("=]") != std::string_view::npos)
      return false;
  }
  if (value) {
    if (HasLineBreakOrNul(*value)) return false;
    while (!value->empty() && IsBlank(value->front())) value->remove_prefix(1);
  }

  WriterLock lock(file);
  if (!lock.Held()) return false;
  std::string text;
  bool existed = ReadWholeFile(file, text);
  if (!existed && errno != ENOENT) return false;
  std::string eol = DetectLineEnd(text);

  Location loc = Locate(text, section, key ? *key : std::string_view());
  std::string updated;
  if (!key) {  // remove the whole section
    if (!loc.sectionFound) return true;
    updated = text.substr(0, loc.header.begin) + text.substr(loc.sectionEnd);
  } else if (!value) {  // remove one key
    if (!loc.keyFound) return true;
    updated = text.substr(0, loc.keyLine.begin) + text.substr(loc.keyLine.next);
  } else if (loc.keyFound) {
    std::string_view content =
        std::string_view(text).substr(loc.keyLine.begin, loc.keyLine.end - loc.keyLine.begin);
    std::size_t nameStart = content.find_first_not_of(" \t");
    std::string lineText = std::string(content.substr(0, nameStart)) + std::string(loc.key.name) +
                           "=" + std::string(*value);
    if (lineText == content) return true;
    updated = text.substr(0, loc.keyLine.begin) + lineText + text.substr(loc.keyLine.end);
  } else {
    std::string entry = std::string(*key) + "=" + std::string(*value) + eol;
    if (loc.sectionFound) {
      std::size_t at = loc.insertAt;
      std::string prefix = text.substr(0, at);
      // The section's last line may be the file's last line without a line end.
      if (at > 0 && at == text.size() && text.back() != '\n' && text.back() != '\r') prefix += eol;
      updated = prefix + entry + text.substr(at);
    } else {
      updated = text;
      if (!updated.empty() && updated.back() != '\n' && updated.back() != '\r') updated += eol;
      updated += "[" + std::string(section) + "]" + eol + entry;
    }
  }
  return ReplaceFile(file, updated);
}

bool WriteProfileUInt(const std::string& file, std::string_view section, std::string_view key,
                      unsigned value) {
  return WriteProfileString(file, section, key, std::to_string(value));
}

bool IsYes(std::string_view value) {
  if (value.empty()) return false;
  if (value.front() == 'Y' || value.front() == 'y' || value.front() == '1') return true;
  return EqualNoCase(value, "TRUE");
}

}  // namespace vyk::config
