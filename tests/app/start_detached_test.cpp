// Starting the desktop's launcher without waiting for it; the terminal port's viewer.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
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

// Without the windows a file for the viewer is named, never handed to the desktop's
// launcher (which would pick a program by the file's name); "open" still goes there.
TEST(TerminalPort, NamesAFileForTheViewerAndLaunchesOnlyTheDesktopsOpen) {
  test::TempDir dir;
  // A stand-in for xdg-open first on the path: it records each file it is given.
  const std::string launcher =
      test::WriteFile(dir / "xdg-open", "#!/bin/sh\necho \"$1\" >> '" + (dir / "launched") + "'\n");
  ::chmod(launcher.c_str(), 0755);
  const char* oldPath = std::getenv("PATH");
  const std::string path = oldPath ? oldPath : "/usr/bin:/bin";
  ::setenv("PATH", (dir.path() + ":" + path).c_str(), 1);
  std::unique_ptr<Interaction> port = MakeTerminalInteraction();
  ::testing::internal::CaptureStderr();
  const bool viewed = port->OpenInViewer("/var/lib/vyksms/SMS-IN/00001.SMS");
  const std::string said = ::testing::internal::GetCapturedStderr();
  const bool opened = port->OpenWithSystem(dir / "manual.pdf", dir.path());
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_FALSE(viewed);
  EXPECT_EQ(said,
            "/var/lib/vyksms/SMS-IN/00001.SMS: not opened: there is no text viewer without the "
            "windows\n");
  EXPECT_TRUE(opened);
  ASSERT_TRUE(AppearsSoon(dir / "launched"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(test::ReadFile(dir / "launched"), dir / "manual.pdf\n")
      << "the viewer's file never reaches it";
}

}  // namespace
}  // namespace vyk
