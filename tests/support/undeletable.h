// Makes a file undeletable for a while, as a service holding it would: the immutable
// attribute when running as root, a read-only directory otherwise. ok() says whether
// either worked (tests skip where neither does, e.g. without CAP_LINUX_IMMUTABLE).
#pragma once

#include <string>

namespace vyk::test {

class Undeletable {
 public:
  explicit Undeletable(std::string path);
  ~Undeletable() { Release(); }
  Undeletable(const Undeletable&) = delete;
  Undeletable& operator=(const Undeletable&) = delete;

  bool ok() const { return immutable_ || readOnlyDir_; }
  // Lets go of the file: it can be deleted again.
  void Release();

 private:
  std::string path_;
  bool immutable_ = false;
  bool readOnlyDir_ = false;
};

}  // namespace vyk::test
