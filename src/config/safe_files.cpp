/*
 * Opens the files and directories that group members may have planted or replaced. A process-wide
 * anchor holds a descriptor of the data directory: BelowAnchor turns a path under it into a
 * relative path, WalkBeneath opens each directory component from that descriptor without following
 * links, and the readers check the final name with fstatat before opening and fstat after. Paths
 * outside the anchor are taken as given except for their last component. Refusals go through
 * Refuse, which also reports them once per text to the problem sink, while ordinary failures go
 * through Fail and are only returned.
 */
#include "config/safe_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "config/fileops.h"

namespace vyk::config {

namespace {

// Used for every file open: no link at the last name, no blocking on a FIFO, no controlling
// terminal from a device, no inheritance across exec.
constexpr int kFileOpen = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

struct Anchor {
  std::mutex mutex;
  std::string path;  // ends in '/'
  int fd = -1;
};

Anchor& TheAnchor() {
  static Anchor anchor;
  return anchor;
}

// A descriptor closed when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Hands ownership to the caller so the destructor no longer closes it; each successful open path
  // returns through this.
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

std::string WithSlash(std::string p) {
  if (p.empty() || p.back() != '/') p += '/';
  return p;
}

const char* KindOf(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// Sets the error and says the refusal; always returns -1.
int Refuse(FileError* error, int code, const std::string& text) {
  // A refusal is reported as well as returned; Fail only returns, so a missing or unreadable file
  // is never reported.
  ReportFileProblem(text);
  if (error) *error = {code, text};
  errno = code;
  return -1;
}

int Fail(FileError* error, int code, const std::string& shownAs) {
  if (error) *error = {code, shownAs + ": " + std::strerror(code)};
  errno = code;
  return -1;
}

// Empty when `st` is a regular file with one link and at most `cap` bytes; otherwise the
// refusal, with its errno in `code`. No link at all is fine too: the name was replaced or
// removed a moment ago (a writer's rename), and no other name leads to that file.
std::string Refusal(const struct stat& st, const std::string& shownAs, std::size_t cap, int& code) {
  // Checked in this order, so a link is named as a link rather than as something that is not a
  // regular file; a link count of 0 passes.
  if (S_ISLNK(st.st_mode)) {
    code = ELOOP;
    return shownAs + " is a symbolic link; it is not followed";
  }
  if (!S_ISREG(st.st_mode)) {
    code = EINVAL;
    return shownAs + " is " + KindOf(st.st_mode) + ", not a regular file; it is not used";
  }
  if (st.st_nlink > 1) {
    code = EMLINK;
    return shownAs + " has " + std::to_string(st.st_nlink) +
           " links; a file with more than one link is not used";
  }
  if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > cap) {
    code = EFBIG;
    return shownAs + " is larger than " + std::to_string(cap) + " bytes; it is not read";
  }
  return {};
}

// The components of a relative path; false when one of them is "..".
bool SplitComponents(std::string_view rel, std::vector<std::string>& parts) {
  // Empty and "." components are skipped, so "a//./b.ini" gives {"a", "b.ini"}; a ".." anywhere
  // refuses the whole path instead of being resolved.
  while (!rel.empty()) {
    std::size_t slash = rel.find('/');
    std::string_view part = rel.substr(0, slash);
    rel = slash == std::string_view::npos ? std::string_view() : rel.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") return false;
    parts.emplace_back(part);
  }
  return true;
}

// Opens the directory `name` below `dirFd` without following a link (O_PATH unless
// `readable`), or refuses a link there.
int OpenSubdirectory(int dirFd, const std::string& name, bool readable, const std::string& shownAs,
                     FileError* error) {
  // O_PATH suffices for an intermediate directory, which only serves as the base of the next
  // openat; OpenDirectory asks for a readable one to list entries.
  int fd = ::openat(dirFd, name.c_str(),
                    (readable ? O_RDONLY : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) return fd;
  const int code = errno;
  struct stat st {};
  // O_NOFOLLOW at a link fails with ELOOP or ENOTDIR; the fstatat only chooses the message, the
  // open has failed either way.
  if ((code == ENOTDIR || code == ELOOP) &&
      ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
    return Refuse(error, ELOOP,
                  shownAs + " leads through the symbolic link " + name + "; it is not followed");
  return Fail(error, code, shownAs);
}

// Walks the directories of `rel` below `startFd`, every one without links; returns the
// directory that holds the last component (O_PATH) and sets `last` (empty when `rel` names
// the start directory itself).
int WalkBeneath(int startFd, std::string_view rel, std::string& last, const std::string& shownAs,
                FileError* error) {
  std::vector<std::string> parts;
  if (!SplitComponents(rel, parts))
    return Refuse(error, EXDEV, shownAs + " leaves its directory (\"..\"); it is not used");
  // The start descriptor is duplicated so the caller keeps its own and the result is always the
  // caller's to close. For "a/b/c.ini" the loop opens a, then b, returns b and sets `last` to
  // "c.ini", which is never opened here.
  Fd current(::fcntl(startFd, F_DUPFD_CLOEXEC, 0));
  if (current.get() < 0) return Fail(error, errno, shownAs);
  last.clear();
  if (parts.empty()) return current.release();
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    int next = OpenSubdirectory(current.get(), parts[i], false, shownAs, error);
    if (next < 0) return -1;
    current.reset(next);
  }
  last = parts.back();
  return current.release();
}

// The anchor's descriptor (duplicated) and the part of `path` below it, when `path` lies
// below the anchored directory.
int BelowAnchor(const std::string& path, std::string& rel) {
  // Works under the anchor's lock and returns a duplicate, so a later re-anchor or release closing
  // a.fd leaves the caller's copy open. With the anchor "/srv/d/", "/srv/d" gives an empty rel,
  // "/srv/d/x/y.ini" gives "x/y.ini", and "/srv/dx" lies outside because the compared prefix
  // includes the slash.
  Anchor& a = TheAnchor();
  std::lock_guard lock(a.mutex);
  if (a.fd < 0) return -1;
  std::string_view p = path;
  std::string_view top = std::string_view(a.path).substr(0, a.path.size() - 1);
  if (p == top) {
    rel.clear();
  } else if (p.substr(0, a.path.size()) == a.path) {
    rel.assign(p.substr(a.path.size()));
  } else {
    return -1;
  }
  return ::fcntl(a.fd, F_DUPFD_CLOEXEC, 0);
}

std::mutex& ProblemMutex() {
  static std::mutex m;
  return m;
}
std::function<void(const std::string&)>& ProblemSink() {
  static std::function<void(const std::string&)> sink;
  return sink;
}
std::set<std::string>& ProblemsSaid() {
  static std::set<std::string> said;
  return said;
}

// Per thread, so a reason noted on one thread is never taken by a caller on another.
thread_local std::string t_writeProblem;

}  // namespace

namespace {

// Anchors `path`; `followTop`: a link at the directory's own name is followed.
bool AnchorAt(const std::string& path, bool elevated, bool followTop, std::string& error) {
  std::string dir = WithSlash(path);
  if (path.empty() || dir.front() != '/') {
    error = "the data directory " + path + " is not a full path";
    return false;
  }
  // Without the trailing '/', which would make even O_NOFOLLOW follow a link.
  const std::string bare = dir.size() > 1 ? dir.substr(0, dir.size() - 1) : dir;
  // followTop only decides whether this last name may be a link; the anchor is a descriptor of the
  // directory actually reached.
  int fd = ::open(bare.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followTop ? 0 : O_NOFOLLOW));
  if (fd < 0) {
    int code = errno;
    struct stat st {};
    if ((code == ENOTDIR || code == ELOOP) && ::lstat(bare.c_str(), &st) == 0 &&
        S_ISLNK(st.st_mode))
      error = "the data directory " + dir + " is a symbolic link; it is not followed";
    else error = "the data directory " + dir + " cannot be opened: " + std::strerror(code);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = "the data directory " + dir + " cannot be examined: " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  // Both elevated checks use fstat on the opened descriptor, so they judge the directory that is
  // anchored, not whatever the name leads to later.
  if (elevated && st.st_uid != 0) {
    error =
        "the data directory " + dir + " is not owned by root; the elevated copy does not use it";
    ::close(fd);
    return false;
  }
  if (elevated && (st.st_mode & S_IWOTH)) {
    error = "the data directory " + dir +
            " is writable by other users; the elevated copy does not use it";
    ::close(fd);
    return false;
  }
  // The anchor changes only here, after every check passed; each failure above closes fd and
  // leaves the previous anchor in place.
  Anchor& a = TheAnchor();
  std::lock_guard lock(a.mutex);
  if (a.fd >= 0) ::close(a.fd);
  a.fd = fd;
  a.path = dir;
  return true;
}

}  // namespace

bool AnchorDataDirectory(const std::string& path, bool elevated, std::string& error) {
  return AnchorAt(path, elevated, false, error);
}

bool AnchorConfiguredDataDirectory(const std::string& path, std::string& error) {
  return AnchorAt(path, false, true, error);
}

// With no anchor, BelowAnchor matches nothing, so every later path is taken as configured.
void ReleaseDataDirectoryAnchor() {
  Anchor& a = TheAnchor();
  std::lock_guard lock(a.mutex);
  if (a.fd >= 0) ::close(a.fd);
  a.fd = -1;
  a.path.clear();
}

std::string AnchoredDataDirectory() {
  Anchor& a = TheAnchor();
  std::lock_guard lock(a.mutex);
  return a.path;
}

int OpenDirectory(const std::string& path, FileError* error) {
  std::string rel;
  Fd anchor(BelowAnchor(path, rel));
  if (anchor.get() < 0) {
    // Outside the data directory (a folder configured elsewhere, the modem folder): taken as
    // configured. Only a directory opens, so a FIFO or a file at the name changes nothing.
    int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd >= 0 ? fd : Fail(error, errno, path);
  }
  std::string last;
  Fd parent(WalkBeneath(anchor.get(), rel, last, path, error));
  if (parent.get() < 0) return -1;
  if (last.empty()) {
    // The anchored directory is reopened through "." to get its own open file description, rather
    // than a duplicate sharing the anchor's directory offset.
    int fd = ::openat(parent.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd >= 0 ? fd : Fail(error, errno, path);
  }
  return OpenSubdirectory(parent.get(), last, true, path, error);
}

int OpenParentDirectory(const std::string& path, std::string& name, FileError* error) {
  std::string rel;
  Fd anchor(BelowAnchor(path, rel));
  if (anchor.get() >= 0) {
    int fd = WalkBeneath(anchor.get(), rel, name, path, error);
    if (fd >= 0 && name.empty()) {
      ::close(fd);
      return Fail(error, EISDIR, path);
    }
    return fd;
  }
  // "/etc/a.ini" gives the directory "/etc/" and the name "a.ini"; "a.ini" alone uses "."; a
  // trailing "/" leaves an empty name, which is EISDIR.
  std::size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) return Fail(error, EISDIR, path);
  if (name == "." || name == "..")
    return Refuse(error, EXDEV, path + " names no file of its directory; it is not used");
  // Outside the data directory the folder is taken as configured; the file's own name is
  // still opened without following a link (OpenFileForReadingAt, the writers).
  int fd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  return fd >= 0 ? fd : Fail(error, errno, path);
}

int OpenFileForReadingAt(int directoryFd, std::string_view relativePath, const std::string& shownAs,
                         std::size_t cap, FileError* error) {
  std::string name;
  Fd dir(WalkBeneath(directoryFd, relativePath, name, shownAs, error));
  if (dir.get() < 0) return -1;
  if (name.empty()) return Fail(error, EISDIR, shownAs);
  // Looked at before it is opened: opening a device or FIFO may already do something.
  struct stat st {};
  if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return Fail(error, errno, shownAs);
  int code = 0;
  if (std::string why = Refusal(st, shownAs, cap, code); !why.empty())
    return Refuse(error, code, why);
  // A link swapped in after the fstatat fails here with ELOOP through kFileOpen's O_NOFOLLOW and
  // is reported as a refusal.
  Fd fd(::openat(dir.get(), name.c_str(), O_RDONLY | kFileOpen));
  if (fd.get() < 0) {
    if (errno == ELOOP)
      return Refuse(error, ELOOP, shownAs + " is a symbolic link; it is not followed");
    return Fail(error, errno, shownAs);
  }
  // And what was opened (the name may have been replaced meanwhile).
  if (::fstat(fd.get(), &st) != 0) return Fail(error, errno, shownAs);
  if (std::string why = Refusal(st, shownAs, cap, code); !why.empty())
    return Refuse(error, code, why);
  return fd.release();
}

int OpenFileForReading(const std::string& path, std::size_t cap, FileError* error) {
  std::string name;
  Fd dir(OpenParentDirectory(path, name, error));
  if (dir.get() < 0) return -1;
  return OpenFileForReadingAt(dir.get(), name, path, cap, error);
}

bool ReadUpTo(int fd, std::size_t cap, std::string& out) {
  out.clear();
  char buf[16384];
  for (;;) {
    std::size_t want = sizeof buf;
    // Each read asks for at most one byte beyond what the cap still allows: with cap 10 and
    // nothing read, want is 11, and an eleventh byte makes out exceed the cap. With kNoSizeCap the
    // whole buffer is used and the size test below never fires.
    if (cap != kNoSizeCap && cap - std::min(cap, out.size()) + 1 < want)
      want = cap - std::min(cap, out.size()) + 1;  // one byte more than the cap shows a longer file
    ssize_t n = ::read(fd, buf, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    out.append(buf, static_cast<std::size_t>(n));
    // Going over the cap empties out and sets EFBIG, which ReadFileBoundedAt reports as a refusal.
    if (out.size() > cap) {
      out.clear();
      errno = EFBIG;
      return false;
    }
  }
}

bool ReadFileBoundedAt(int directoryFd, std::string_view relativePath, const std::string& shownAs,
                       std::size_t cap, std::string& out, FileError* error) {
  out.clear();
  Fd fd(OpenFileForReadingAt(directoryFd, relativePath, shownAs, cap, error));
  if (fd.get() < 0) return false;
  if (ReadUpTo(fd.get(), cap, out)) return true;
  // The file may grow between the size check at open and the read, so EFBIG can still arrive here.
  if (errno == EFBIG)
    Refuse(error, EFBIG,
           shownAs + " is larger than " + std::to_string(cap) + " bytes; it is not read");
  else Fail(error, errno, shownAs);
  return false;
}

bool ReadFileBounded(const std::string& path, std::size_t cap, std::string& out, FileError* error) {
  out.clear();
  std::string name;
  Fd dir(OpenParentDirectory(path, name, error));
  if (dir.get() < 0) return false;
  return ReadFileBoundedAt(dir.get(), name, path, cap, out, error);
}

int OpenSharedAt(int directoryFd, const std::string& name, int flags, const std::string& shownAs,
                 FileError* error) {
  // Only the access mode and O_APPEND reach open; a create is always tried first, and O_EXCL and
  // O_TRUNC are acted on in the steps below.
  const int access = flags & (O_ACCMODE | O_APPEND);
  // O_CREAT with O_EXCL never follows a link at the name, so a planted link, even a dangling one,
  // gives EEXIST and falls to the checks below. The mode 0660 is still reduced by the umask.
  int created = ::openat(directoryFd, name.c_str(), access | O_CREAT | O_EXCL | kFileOpen, 0660);
  if (created >= 0) {
    ApplySharedAccess(created, false);
    ::fcntl(created, F_SETFL, ::fcntl(created, F_GETFL) & ~O_NONBLOCK);
    return created;
  }
  if (errno != EEXIST) return Fail(error, errno, shownAs);
  // With O_EXCL an existing name is always an error; the fstatat only chooses between the link
  // message and plain EEXIST.
  if (flags & O_EXCL) {
    struct stat st {};
    if (::fstatat(directoryFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
      return Refuse(error, ELOOP, shownAs + " is a symbolic link; it is not followed");
    return Fail(error, EEXIST, shownAs);
  }
  struct stat st {};
  if (::fstatat(directoryFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return Fail(error, errno, shownAs);
  int code = 0;
  if (std::string why = Refusal(st, shownAs, kNoSizeCap, code); !why.empty())
    return Refuse(error, code, why);
  Fd fd(::openat(directoryFd, name.c_str(), access | kFileOpen));
  if (fd.get() < 0) {
    if (errno == ELOOP)
      return Refuse(error, ELOOP, shownAs + " is a symbolic link; it is not followed");
    return Fail(error, errno, shownAs);
  }
  if (::fstat(fd.get(), &st) != 0) return Fail(error, errno, shownAs);
  if (std::string why = Refusal(st, shownAs, kNoSizeCap, code); !why.empty())
    return Refuse(error, code, why);
  // Truncation comes only after both checks, so a refused file is never emptied.
  if ((flags & O_TRUNC) && ::ftruncate(fd.get(), 0) != 0) return Fail(error, errno, shownAs);
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  return fd.release();
}

// Missing counts as removed, whether the name or a parent directory is missing. unlinkat without
// flags removes the name itself, so a link goes, not what it names.
bool RemoveFile(const std::string& path) {
  std::string name;
  Fd dir(OpenParentDirectory(path, name));
  if (dir.get() < 0) return errno == ENOENT;
  return ::unlinkat(dir.get(), name.c_str(), 0) == 0 || errno == ENOENT;
}

// A new sink starts with an empty set, so texts already said go out once more to it.
void SetFileProblemSink(std::function<void(const std::string&)> sink) {
  std::lock_guard lock(ProblemMutex());
  ProblemSink() = std::move(sink);
  ProblemsSaid().clear();
}

// The text is marked as said under the lock, and the sink is copied and called outside it, so a
// sink that reports again does not deadlock.
void ReportFileProblem(const std::string& text) {
  std::function<void(const std::string&)> sink;
  {
    std::lock_guard lock(ProblemMutex());
    if (!ProblemsSaid().insert(text).second) return;
    sink = ProblemSink();
  }
  if (sink) sink(text);
  else std::fprintf(stderr, "vyksms-console: %s\n", text.c_str());
}

void NoteWriteProblem(const std::string& text) { t_writeProblem = text; }

// The swap leaves the thread's slot empty, so a second call returns an empty string.
std::string TakeWriteProblem() {
  std::string text;
  text.swap(t_writeProblem);
  return text;
}

std::string WriteProblemOr(std::string_view fallback) {
  std::string text = TakeWriteProblem();
  return text.empty() ? std::string(fallback) : text;
}

}  // namespace vyk::config
