/*
 * Creates a private temporary directory during static initialization and exports it as
 * VYKSMS_DATA_DIR for this process and every child it starts. It removes the directory and its
 * contents when static objects are destroyed.
 */
#include "data_dir.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace vyk::test {

namespace {

struct DataDirectory {
  std::string path;
  DataDirectory() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vykcompanion.XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so tmpl becomes the path it created.
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path = tmpl;
    ::setenv("VYKSMS_DATA_DIR", path.c_str(), 1);
  }
  ~DataDirectory() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// Made while the program starts, before any test calls into the directory library.
DataDirectory g_dataDirectory;

}  // namespace

const std::string& CompanionDataDirectory() { return g_dataDirectory.path; }

std::string TestProgramDirectory() {
  // Resolves the running executable through /proc and adds the final '/' in the form the tests
  // compare with RealProgramDirectory().
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/";
}

}  // namespace vyk::test
