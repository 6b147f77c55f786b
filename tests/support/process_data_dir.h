// A data directory of the test program's own: VYKSMS_DATA_DIR is set to a fresh temporary
// directory the first time this is called (the directory library reads it once, so call it
// before anything asks for a directory: a namespace-scope `const bool` initialised from it
// is enough), and the directory is removed when the program exits.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace vyk::test {

inline const std::string& ProcessDataDir() {
  // Kept on the heap for the whole run: the removal at exit runs after static destructors.
  static const std::string* const dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vykdata.XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) ::abort();
    ::setenv("VYKSMS_DATA_DIR", tmpl.c_str(), 1);
    auto* path = new std::string(tmpl + "/");
    ::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(ProcessDataDir(), ec);
    });
    return path;
  }();
  return *dir;
}

}  // namespace vyk::test
