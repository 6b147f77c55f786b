// Existence tests, the shared access of what the Console creates, and recursive removal,
// on real files in a temporary directory.
#include "config/fileops.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "config/atomic_file.h"
#include "support/temp_dir.h"

namespace vyk::config {
namespace {

using test::TempDir;
using test::WriteFile;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}
bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

TEST(FileOps, ExistenceOfFilesDirectoriesAndLinks) {
  TempDir dir;
  WriteFile(dir / "file", "x");
  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0700), 0);
  ASSERT_EQ(symlink("sub", (dir / "link").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (dir / "dangling").c_str()), 0);
  EXPECT_TRUE(FileExists(dir / "file"));
  EXPECT_TRUE(IsPlainFile(dir / "file"));
  EXPECT_TRUE(FileExists(dir / "sub"));
  EXPECT_FALSE(IsPlainFile(dir / "sub"));
  EXPECT_TRUE(FileExists(dir / "sub/"));
  EXPECT_TRUE(FileExists(dir / "link"));
  EXPECT_FALSE(IsPlainFile(dir / "link"));
  EXPECT_TRUE(IsDirectory(dir / "link"));
  EXPECT_FALSE(IsDirectory(dir / "file"));
  EXPECT_FALSE(FileExists(dir / "dangling"));
  EXPECT_FALSE(FileExists(dir / "absent"));
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(IsPlainFile(""));
}

// Files 0660, directories 2770, whatever the umask; the shared group when it exists.
TEST(FileOps, SharedAccessIgnoresTheUmaskAndSetsTheGroup) {
  TempDir dir;
  for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}, mode_t{0777}}) {
    std::string tag = std::to_string(mask);
    mode_t old = umask(mask);
    EXPECT_TRUE(CreateSharedFileIfMissing(dir / ("f" + tag)));
    EXPECT_TRUE(CreateSharedDirectory(dir / ("d" + tag + "/")));
    int fd = OpenShared(dir / ("o" + tag), O_RDWR | O_CREAT);
    umask(old);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(ModeOf(dir / ("f" + tag)) & 07777, 0660u) << tag;
    EXPECT_EQ(ModeOf(dir / ("o" + tag)) & 07777, 0660u) << tag;
    EXPECT_EQ(ModeOf(dir / ("d" + tag)) & 07777, 02770u) << tag;
  }
  // An existing file is neither opened nor changed.
  std::string existing = WriteFile(dir / "existing", "keep");
  ASSERT_EQ(chmod(existing.c_str(), 0400), 0);
  EXPECT_TRUE(CreateSharedFileIfMissing(existing));
  EXPECT_EQ(ModeOf(existing) & 07777, 0400u);
  EXPECT_EQ(test::ReadFile(existing), "keep");
  EXPECT_FALSE(CreateSharedFileIfMissing(dir / "absent/file"));
  EXPECT_FALSE(CreateSharedDirectory(dir / "absent/sub"));

  // The group: only root can give a file any group it likes.
  if (geteuid() != 0) GTEST_SKIP() << "the group change needs root";
  struct group* g = getgrnam("daemon");
  ASSERT_NE(g, nullptr);
  SetSharedGroupName("daemon");
  EXPECT_TRUE(CreateSharedFileIfMissing(dir / "grouped"));
  EXPECT_TRUE(CreateSharedDirectory(dir / "groupdir"));
  SetSharedGroupName("vyksms");
  struct stat st {};
  ASSERT_EQ(stat((dir / "grouped").c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, g->gr_gid);
  ASSERT_EQ(stat((dir / "groupdir").c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, g->gr_gid);
}

TEST(FileOps, RemoveTreeRemovesFilesAndSubdirectoriesButSkipsDotDirectories) {
  TempDir dir;
  std::string top = dir / "data/";
  ASSERT_TRUE(CreateSharedDirectory(top));
  ASSERT_TRUE(CreateSharedDirectory(top + "STATS"));
  ASSERT_TRUE(CreateSharedDirectory(top + "STATS/deep"));
  WriteFile(top + "SMSGW.INI", "x");
  WriteFile(top + ".hidden-file", "x");
  WriteFile(top + "STATS/deep/a.CTR", "x");
  ASSERT_EQ(chmod((top + "SMSGW.INI").c_str(), 0400), 0);  // read-only files go too
  RemoveTree(top);
  EXPECT_FALSE(Exists(top));

  // A dot-directory stays, and so does the directory that holds it.
  ASSERT_TRUE(CreateSharedDirectory(top));
  ASSERT_TRUE(CreateSharedDirectory(top + ".cache"));
  WriteFile(top + ".cache/kept", "x");
  WriteFile(top + "gone", "x");
  RemoveTree(top);
  EXPECT_TRUE(Exists(top + ".cache/kept"));
  EXPECT_FALSE(Exists(top + "gone"));

  RemoveTree("");  // nothing
  WriteFile(dir / "plain", "x");
  RemoveTree(dir / "plain");  // not a directory: left alone
  EXPECT_TRUE(Exists(dir / "plain"));
}

TEST(FileOps, RemoveTreeNeverFollowsLinksOutOfTheTree) {
  TempDir dir;
  std::string outside = dir / "outside/";
  ASSERT_TRUE(CreateSharedDirectory(outside));
  WriteFile(outside + "precious", "x");
  std::string top = dir / "data/";
  ASSERT_TRUE(CreateSharedDirectory(top));
  ASSERT_TRUE(CreateSharedDirectory(top + "sub"));
  ASSERT_EQ(symlink(outside.c_str(), (top + "sub/to-outside").c_str()), 0);
  ASSERT_EQ(symlink((outside + "precious").c_str(), (top + "to-file").c_str()), 0);
  ASSERT_EQ(symlink("..", (top + "up").c_str()), 0);
  RemoveTree(top);
  EXPECT_FALSE(Exists(top));
  ASSERT_TRUE(Exists(outside + "precious"));
  ASSERT_TRUE(Exists(dir / "outside"));

  // Only once links are known not to be followed: a link to / must cost nothing.
  ASSERT_TRUE(CreateSharedDirectory(top));
  ASSERT_EQ(symlink("/", (top + "to-root").c_str()), 0);
  RemoveTree(top);
  EXPECT_FALSE(Exists(top));
  EXPECT_TRUE(Exists("/etc/passwd"));

  // A link given as the tree itself is removed as a link; with a trailing '/' the tree is
  // the directory it names, whose own links are again not followed.
  ASSERT_TRUE(CreateSharedDirectory(top));
  ASSERT_TRUE(CreateSharedDirectory(top + "inner"));
  ASSERT_EQ(symlink(outside.c_str(), (top + "inner/out").c_str()), 0);
  ASSERT_EQ(symlink(top.c_str(), (dir / "data-link").c_str()), 0);
  RemoveTree(dir / "data-link");
  EXPECT_FALSE(Exists(dir / "data-link"));
  EXPECT_TRUE(Exists(top + "inner/out"));
  ASSERT_EQ(symlink(top.c_str(), (dir / "data-link").c_str()), 0);
  RemoveTree(dir / "data-link/");
  EXPECT_FALSE(Exists(top + "inner"));
  EXPECT_TRUE(Exists(outside + "precious"));
}

}  // namespace
}  // namespace vyk::config

namespace vyk::config {
namespace {

// A file outside the data directory (a system rule file) gets the mode asked for and no
// shared group; an existing one keeps its mode; the shared form still applies the group.
TEST(AtomicFile, NewFileModeGivenForSystemFiles) {
  test::TempDir dir;
  if (geteuid() == 0) SetSharedGroupName("daemon");
  const std::string file = dir / "70-x.rules";
  ASSERT_TRUE(ReplaceFileContent(file, "one\n", 0644));
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(st.st_gid, getegid());
  ASSERT_EQ(chmod(file.c_str(), 0600), 0);
  ASSERT_TRUE(ReplaceFileContent(file, "two\n", 0644));
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u) << "an existing file keeps its mode";
  EXPECT_EQ(test::ReadFile(file), "two\n");
  if (geteuid() == 0) {
    struct group* g = getgrnam("daemon");
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(ReplaceFileContent(dir / "shared", "x"));
    ASSERT_EQ(stat((dir / "shared").c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, g->gr_gid);
    SetSharedGroupName("vyksms");
  }
  EXPECT_FALSE(ReplaceFileContent(dir / "absent/file", "x", 0644));
}

}  // namespace
}  // namespace vyk::config
