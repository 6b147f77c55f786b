// Files that cannot be deleted, made the two ways a delete meets on Linux.
//
// Undeletable: held for a while, as a file may be until whoever holds it lets go: the
// immutable attribute (needs CAP_LINUX_IMMUTABLE, so root). ok() says whether it could be set;
// tests skip where it cannot.
//
// DeleteDenied: refused for good, for lack of the right to delete: the file's directory is
// made read-only, and as root (whom permissions do not stop) the calling thread's file-system
// user becomes an ordinary one (setfsuid, which drops the thread's override of permissions)
// until Release. Meanwhile that thread cannot reach files of the user's private directories
// either; tests release it before they look at the files.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vyk::test {

class Undeletable {
 public:
  explicit Undeletable(std::string path);
  ~Undeletable() { Release(); }
  Undeletable(const Undeletable&) = delete;
  Undeletable& operator=(const Undeletable&) = delete;

  bool ok() const { return immutable_; }
  // Lets go of the file: it can be deleted again.
  void Release();

 private:
  std::string path_;
  bool immutable_ = false;
};

class DeleteDenied {
 public:
  // `directory`: where the files to be refused lie.
  explicit DeleteDenied(std::string directory);
  ~DeleteDenied() { Release(); }
  DeleteDenied(const DeleteDenied&) = delete;
  DeleteDenied& operator=(const DeleteDenied&) = delete;

  bool ok() const { return active_; }
  void Release();

 private:
  std::string directory_;
  mode_t mode_ = 0;
  bool active_ = false;
  bool fsuidChanged_ = false;
};

}  // namespace vyk::test
