// Base directories of libvykaccounts.so: in this process (VYKSMS_DATA_DIR set by the test
// program) and in a second process started with other surroundings.
#include "companion/directories.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "companion/vykaccounts.h"
#include "data_dir.h"
#include "support/temp_dir.h"

namespace {

using vyk::test::ChildOptions;
using vyk::test::ChildProcess;

// Runs the helper's "dirs" command and splits its output into the program-data, private-data and
// real-program directories, in that order. resize keeps three entries even after a failed
// expectation, so callers can still index dirs[2].
std::vector<std::string> HelperDirectories(const std::string& program,
                                           const ChildOptions& options) {
  ChildProcess helper({program, "dirs"}, options);
  std::string out = helper.ReadAll(30000);
  EXPECT_EQ(0, helper.Wait());
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_EQ(3u, lines.size()) << out;
  lines.resize(3);
  return lines;
}

std::string Helper() { return vyk::test::TestProgramDirectory() + "companion_test_helper"; }

TEST(Directories, DataDirectoriesComeFromTheEnvironmentEndInSlashAndStayForTheRun) {
  // The library adds the final '/' that the environment value lacks.
  const std::string expected = vyk::test::CompanionDataDirectory() + "/";
  char program[VYK_PATH_BUFFER], priv[VYK_PATH_BUFFER];
  GetProgramDataDirectory(program);
  GetPrivateDataDirectory(priv);
  EXPECT_EQ(expected, program);
  EXPECT_EQ(expected, priv);

  ::setenv("VYKSMS_DATA_DIR", "/elsewhere", 1);
  // Changing the variable after the first read has no effect, because the directories keep the
  // value read first. The variable is restored afterwards so that later children inherit the test
  // directory.
  EXPECT_EQ(expected, vyk::companion::ProgramDataDirectory());
  EXPECT_EQ(expected, vyk::companion::PrivateDataDirectory());
  ::setenv("VYKSMS_DATA_DIR", vyk::test::CompanionDataDirectory().c_str(), 1);
}

TEST(Directories, RealProgramDirectoryIsTheExecutablesOwnEvenThroughALink) {
  EXPECT_EQ(vyk::test::TestProgramDirectory(), vyk::companion::RealProgramDirectory());

  vyk::test::TempDir elsewhere;
  std::string link = elsewhere / "linked-helper";
  ASSERT_EQ(0, ::symlink(Helper().c_str(), link.c_str()));
  // The helper is started through the link, yet its third line must still name the directory of
  // the real file.
  auto dirs = HelperDirectories(link, {});
  EXPECT_EQ(vyk::test::TestProgramDirectory(), dirs[2]);
}

TEST(Directories, ARelativeDataDirectoryBecomesAFullPath) {
  vyk::test::TempDir cwd;
  ChildOptions options;
  options.workingDirectory = cwd.path();
  // The relative value is resolved against the child's working directory, here a fresh temporary
  // one; the expected path joins cwd.path() directly to it.
  options.setEnvironment = {{"VYKSMS_DATA_DIR", "data/here"}};
  auto dirs = HelperDirectories(Helper(), options);
  EXPECT_EQ(cwd.path() + "data/here/", dirs[0]);
  EXPECT_EQ(dirs[0], dirs[1]);
  struct stat st {};
  // The library creates the data directory when it is missing.
  EXPECT_EQ(0, ::stat((cwd.path() + "data/here").c_str(), &st)) << "created when missing";
}

TEST(Directories, WithoutTheVariableTheDataDirectoryIsVarLibVyksms) {
  // Recorded first, so that only a directory created by this test's child is removed; rmdir also
  // removes nothing that is not empty.
  const bool existed = std::filesystem::exists("/var/lib/vyksms");
  ChildOptions options;
  options.unsetEnvironment = {"VYKSMS_DATA_DIR"};
  auto dirs = HelperDirectories(Helper(), options);
  EXPECT_EQ("/var/lib/vyksms/", dirs[0]);
  EXPECT_EQ("/var/lib/vyksms/", dirs[1]);
  if (!existed) ::rmdir("/var/lib/vyksms");  // leave the machine as it was
}

}  // namespace
