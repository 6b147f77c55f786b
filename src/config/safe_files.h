// How every subsystem reaches files that other people may have written. The data directory
// is shared by a group (mode 2770): any member can create, replace, link or lock files in
// it. So, for every file this layer opens:
//
// - below the data directory (once anchored), every component of the path is opened
//   relative to the directory's descriptor with O_NOFOLLOW: no link is followed anywhere
//   and ".." is refused; elsewhere the last component is opened with O_NOFOLLOW;
// - a file is opened O_NONBLOCK (a FIFO never blocks) and checked with fstat: it must be a
//   regular file with exactly one link, and within the reader's size cap;
// - a refused file is said once per run, in one line that names it, and never ends the
//   program; a missing file is simply missing.
//
// Writes replace files (atomic_file.h): temp file and renameat in the same directory, so a
// planted link is replaced, never written through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vyk::config {

// Size caps of the files others can write.
inline constexpr std::size_t kIniFileCap = 512 * 1024;  // an initialisation file
inline constexpr std::size_t kNoSizeCap = SIZE_MAX;     // a reader that reads a bounded window

// Why a file was not used: the errno of the failure (ENOENT: there is no such file) and,
// for a refusal, one line naming the file.
struct FileError {
  int code = 0;
  std::string text;
};

// Opens the data directory once for the run (O_DIRECTORY | O_NOFOLLOW) and keeps its
// descriptor: every later path that begins with `path` is reached through it. `elevated`:
// the directory must also be owned by root and not writable by others. False with `error`
// (one line naming the directory) when it cannot be used; the previous anchor then stays.
bool AnchorDataDirectory(const std::string& path, bool elevated, std::string& error);
// The unprivileged Console's anchor: as AnchorDataDirectory, except that a data directory
// configured as a symbolic link is opened through that one link. The link is where the
// Console was pointed, not a name inside the shared directory; every path below the
// directory it leads to is still reached without following any link.
bool AnchorConfiguredDataDirectory(const std::string& path, std::string& error);
// Forgets the anchor (tests).
void ReleaseDataDirectoryAnchor();
// The anchored directory, ending in '/', or empty.
std::string AnchoredDataDirectory();

// A directory for reading its entries (O_RDONLY | O_DIRECTORY), or -1. Below the anchor no
// component may be a link; elsewhere the path is taken as configured.
int OpenDirectory(const std::string& path, FileError* error = nullptr);
// The directory that holds `path` (a descriptor usable with the *at calls) and the name of
// the last component; -1 when it cannot be reached.
int OpenParentDirectory(const std::string& path, std::string& name, FileError* error = nullptr);

// Opens a file for reading: a regular file with one link and at most `cap` bytes, or -1.
int OpenFileForReading(const std::string& path, std::size_t cap, FileError* error = nullptr);
// The same for `relativePath` below an open directory (every component without links);
// `shownAs` names the file in a refusal.
int OpenFileForReadingAt(int directoryFd, std::string_view relativePath, const std::string& shownAs,
                         std::size_t cap, FileError* error = nullptr);

// Reads at most `cap` bytes from an open file into `out`; false on a read error or when the
// file holds more than `cap` bytes.
bool ReadUpTo(int fd, std::size_t cap, std::string& out);
// Opens and reads a whole file of at most `cap` bytes; false (out empty) when it is missing,
// refused or unreadable.
bool ReadFileBounded(const std::string& path, std::size_t cap, std::string& out,
                     FileError* error = nullptr);
bool ReadFileBoundedAt(int directoryFd, std::string_view relativePath, const std::string& shownAs,
                       std::size_t cap, std::string& out, FileError* error = nullptr);

// Opens `name` in an open directory without following a link: a missing file is created
// (exclusively) with the shared access; an existing one must be a regular file with one
// link, and is an error with O_EXCL (O_TRUNC empties it only after the check). -1 with
// errno set.
int OpenSharedAt(int directoryFd, const std::string& name, int flags, const std::string& shownAs,
                 FileError* error = nullptr);

// Removes a file (never what a link names); true when it is gone.
bool RemoveFile(const std::string& path);

// Every refusal of the layer goes here once per run (the same text is not said twice): by
// default one line on standard error; tests and windows may take them.
void SetFileProblemSink(std::function<void(const std::string& text)> sink);
void ReportFileProblem(const std::string& text);

// Why the last write or lock on this thread failed, taken once (empty when nothing is
// known): the callers' error messages add it.
void NoteWriteProblem(const std::string& text);
std::string TakeWriteProblem();
// The reason taken, or `fallback` when none is known.
std::string WriteProblemOr(std::string_view fallback);

}  // namespace vyk::config
