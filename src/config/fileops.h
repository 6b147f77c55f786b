// File operations shared by every subsystem: existence tests, the shared access the
// services need on what the Console creates, and recursive removal.
#pragma once

#include <string>

namespace vyk::config {

// True when the path names an entry (file or directory). Links are followed.
bool FileExists(const std::string& path);
// True when the path names an entry that is not a directory.
bool IsPlainFile(const std::string& path);

// Shared access: files 0660, directories 2770 (setgid), group "vyksms" when that group
// exists, whatever the umask. Nothing is open to other users.
void ApplySharedAccess(int fd, bool directory);
void ApplySharedAccess(const std::string& path, bool directory);
// open(2) that gives a newly created file the shared access.
int OpenShared(const std::string& path, int flags);
// Creates a directory with the shared access; true when it exists afterwards.
bool CreateSharedDirectory(const std::string& path);
// Creates an empty file with the shared access when it does not exist yet.
bool CreateSharedFileIfMissing(const std::string& path);

// Removes a directory tree. Entries whose name begins with '.' are skipped (and so is the
// directory that holds them). A symbolic link is removed as a link and never followed, and
// nothing outside the tree is touched. Failures are not reported.
void RemoveTree(const std::string& path);

}  // namespace vyk::config
