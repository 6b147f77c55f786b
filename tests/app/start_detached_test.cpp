// Starting a viewer or the desktop's launcher without waiting for it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "interaction/interaction.h"
#include "support/temp_dir.h"

namespace vyk {
namespace {

// The detached program runs on its own; give it a moment to leave its mark.
bool AppearsSoon(const std::string& path) {
  for (int i = 0; i < 100; ++i) {
    if (::access(path.c_str(), F_OK) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST(StartDetached, SaysWhetherTheProgramStarted) {
  test::TempDir dir;
  EXPECT_TRUE(StartDetached("touch", dir / "by-path"));
  EXPECT_TRUE(AppearsSoon(dir / "by-path"));
  EXPECT_TRUE(StartDetached("touch", "relative", dir.path()));  // runs in the directory given
  EXPECT_TRUE(AppearsSoon(dir / "relative"));

  EXPECT_FALSE(StartDetached(dir / "no-such-program", "x"));
  EXPECT_FALSE(StartDetached("touch", "never", dir / "no-such-directory"));
  test::WriteFile(dir / "not-executable", "#!/bin/sh\n");
  EXPECT_FALSE(StartDetached(dir / "not-executable", "x"));
}

}  // namespace
}  // namespace vyk
