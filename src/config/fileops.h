// File operations shared by every subsystem: existence tests, the shared access the
// services need on what the Console creates, and recursive removal.
#pragma once

#include <string>

namespace vyk::config {

// True when the path names an entry (file or directory). Links are followed.
bool FileExists(const std::string& path);
// True when the path names an entry that is not a directory.
bool IsPlainFile(const std::string& path);
// True when the path names a directory (links followed).
bool IsDirectory(const std::string& path);

// Shared access: files 0660, directories 2770 (setgid), group "vyksms" when that group
// exists, whatever the umask. Nothing is open to other users.
void ApplySharedAccess(int fd, bool directory);
// The group name looked up for the shared access ("vyksms"; tests name another).
void SetSharedGroupName(const std::string& name);
void ApplySharedAccess(const std::string& path, bool directory);
// open(2) for the files shared with the services, through the file layer (safe_files.h):
// a missing file is created with the shared access; an existing one is opened only when it
// is a regular file with one link, never through a link (O_TRUNC empties it after that
// check; O_EXCL refuses it). -1 with errno set otherwise.
int OpenShared(const std::string& path, int flags);
// Creates a directory with the shared access; true when it exists afterwards.
bool CreateSharedDirectory(const std::string& path);
// Creates an empty file with the shared access when it does not exist yet; true when it
// exists afterwards (an existing entry is not opened, and a link there is not followed).
bool CreateSharedFileIfMissing(const std::string& path);

// Removes a directory tree: files, links and sub-directories, then the directory itself.
// Directories whose name begins with '.' are skipped (and so the directories that hold them
// stay). A symbolic link inside the tree is removed as a link and never followed, so nothing
// outside the tree is touched. The top is a link only when written without a trailing '/':
// then the link alone is removed. A path that is not a directory, and the root directory,
// are left alone. Failures are not reported; what could not be removed stays.
void RemoveTree(const std::string& path);

}  // namespace vyk::config
