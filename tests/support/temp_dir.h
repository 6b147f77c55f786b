// A fresh directory for one test, removed afterwards; optionally the Console's data
// directory for the process (VYKSMS_DATA_DIR is read once per process, so tests that need
// the library's data directory run in their own test binary or share one directory).
#pragma once

#include <string>

namespace vyk::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory, ending in '/'.
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

// Writes a file whole; returns the path.
std::string WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);

}  // namespace vyk::test
