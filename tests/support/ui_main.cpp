// main() of the window tests: an offscreen QApplication around GoogleTest, a data directory
// of the test program's own, and a configuration folder of its own (the windows keep the
// user's sizes there), so that no test reads or writes the user's.
#include <stdlib.h>

#include <QApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/process_data_dir.h"

namespace {

void OwnConfigurationFolder() {
  static std::string dir = (std::filesystem::temp_directory_path() / "vykconfig.XXXXXX").string();
  if (!::mkdtemp(dir.data())) ::abort();
  ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  ::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  });
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  vyk::test::ProcessDataDir();
  OwnConfigurationFolder();
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
