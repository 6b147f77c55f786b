// The file layer against what another member of the group can put into a shared directory:
// links, FIFOs, hard links, devices, huge sparse files and held locks. Real files in a
// temporary directory; real processes for the locks.
#include "config/safe_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "config/atomic_file.h"
#include "config/fileops.h"
#include "config/profile.h"
#include "support/temp_dir.h"

namespace vyk::config {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

constexpr off_t k64GiB = off_t{64} << 30;

// What the layer says, collected for the life of the object.
class Said {
 public:
  Said() {
    SetFileProblemSink([this](const std::string& text) {
      std::lock_guard lock(mutex_);
      lines_.push_back(text);
    });
  }
  ~Said() { SetFileProblemSink(nullptr); }
  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // How many lines name `path` and hold `words`.
  int Count(const std::string& path, const std::string& words) {
    int n = 0;
    for (const std::string& l : Lines())
      if (l.find(path) != std::string::npos && l.find(words) != std::string::npos) ++n;
    return n;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Forgets the anchor when the test ends, however it ends.
struct AnchorScope {
  ~AnchorScope() { ReleaseDataDirectoryAnchor(); }
};

void Sparse(const std::string& path, off_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
}

bool IsLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

TEST(SafeFiles, ReadsOnlyPlainFilesWithinTheirCap) {
  TempDir dir;
  Said said;
  const std::string outside = WriteFile(dir / "outside", "outside");
  WriteFile(dir / "plain", "ok");
  ASSERT_EQ(::symlink(outside.c_str(), (dir / "link").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/zero", (dir / "zero").c_str()), 0);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(::link(outside.c_str(), (dir / "hard").c_str()), 0);
  Sparse(dir / "huge", k64GiB);
  WriteFile(dir / "over", std::string(1025, 'x'));
  WriteFile(dir / "atcap", std::string(1024, 'x'));
  ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0700), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::mknod((dir / "device").c_str(), S_IFCHR | 0600, makedev(1, 5)), 0);
  }

  struct Case {
    std::string name;
    bool read;
    int code;
    std::string said;  // what the refusal says after the file's path
  };
  std::vector<Case> cases = {
      {"plain", true, 0, ""},
      {"atcap", true, 0, ""},
      {"link", false, ELOOP, " is a symbolic link; it is not followed"},
      {"zero", false, ELOOP, " is a symbolic link; it is not followed"},
      {"fifo", false, EINVAL, " is a FIFO, not a regular file"},
      {"hard", false, EMLINK, " has 2 links; a file with more than one link is not used"},
      {"huge", false, EFBIG, " is larger than 1024 bytes; it is not read"},
      {"over", false, EFBIG, " is larger than 1024 bytes; it is not read"},
      {"sub", false, EINVAL, " is a directory, not a regular file"},
      {"absent", false, ENOENT, ""},
  };
  if (root) cases.push_back({"device", false, EINVAL, " is a device, not a regular file"});
  for (const Case& c : cases) {
    const std::string path = dir / c.name;
    for (int time = 0; time < 2; ++time) {  // said once, however often it is met
      std::string out = "stale";
      FileError error;
      EXPECT_EQ(ReadFileBounded(path, 1024, out, &error), c.read) << c.name;
      EXPECT_EQ(error.code, c.code) << c.name;
      if (!c.read) {
        EXPECT_EQ(out, "") << c.name;
      }
    }
    if (c.said.empty()) {
      EXPECT_EQ(said.Count(path, ""), 0) << c.name;
    } else {
      EXPECT_EQ(said.Count(path + c.said, ""), 1) << c.name;
    }
  }
  std::string out;
  ASSERT_TRUE(ReadFileBounded(dir / "plain", 1024, out));
  EXPECT_EQ(out, "ok");
  EXPECT_EQ(ReadFile(outside), "outside");
}

TEST(SafeFiles, BelowTheAnchorNoComponentIsALinkAndNothingLeavesIt) {
  TempDir dir;
  AnchorScope scope;
  Said said;
  const std::string data = dir / "data/";
  ASSERT_EQ(::mkdir(data.c_str(), 0770), 0);
  ASSERT_EQ(::mkdir((data + "Q").c_str(), 0770), 0);
  ASSERT_EQ(::mkdir((dir / "elsewhere").c_str(), 0770), 0);
  WriteFile(dir / "elsewhere/SMSGW.INI", "[SMSGW]\nModem1=elsewhere\n");
  WriteFile(data + "Q/A.REQ", "inside");
  ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), (data + "via").c_str()), 0);

  // Without the anchor only the last component is guarded.
  std::string out;
  EXPECT_TRUE(ReadFileBounded(data + "via/SMSGW.INI", 1024, out));

  std::string error;
  ASSERT_TRUE(AnchorDataDirectory(data, false, error)) << error;
  EXPECT_EQ(AnchoredDataDirectory(), data);
  FileError e;
  EXPECT_FALSE(ReadFileBounded(data + "via/SMSGW.INI", 1024, out, &e));
  EXPECT_EQ(e.code, ELOOP);
  EXPECT_EQ(said.Count(data + "via/SMSGW.INI leads through the symbolic link via", ""), 1);
  EXPECT_EQ(ReadProfileString(data + "via/SMSGW.INI", "SMSGW", "Modem1", "none"), "none");
  EXPECT_LT(OpenDirectory(data + "via/"), 0);
  EXPECT_FALSE(ReadFileBounded(data + "Q/../../elsewhere/SMSGW.INI", 1024, out, &e));
  EXPECT_EQ(e.code, EXDEV);
  EXPECT_FALSE(WriteProfileString(data + "via/SMSGW.INI", "SMSGW", "Modem1", "changed"));
  EXPECT_FALSE(RemoveFile(data + "via/SMSGW.INI"));
  RemoveTree(data + "via/");  // a tree named through the link: not removed
  EXPECT_EQ(ReadFile(dir / "elsewhere/SMSGW.INI"), "[SMSGW]\nModem1=elsewhere\n");
  EXPECT_FALSE(Exists(dir / "elsewhere/.SMSGW.INI.lock"));

  // The anchored directory itself and what lies plainly below it.
  ASSERT_TRUE(ReadFileBounded(data + "Q/A.REQ", 1024, out));
  EXPECT_EQ(out, "inside");
  int fd = OpenDirectory(data);
  EXPECT_GE(fd, 0);
  if (fd >= 0) ::close(fd);
  ASSERT_TRUE(WriteProfileString(data + "Q/X.INI", "S", "k", "v"));
  EXPECT_EQ(ReadFile(data + "Q/X.INI"), "[S]\nk=v\n");
}

// The unprivileged Console pointed at its data directory through a link: that one link is
// followed, and a link a member plants inside the directory is still never followed.
TEST(SafeFiles, ADataDirectoryConfiguredAsALinkIsAnchoredThroughIt) {
  TempDir dir;
  AnchorScope scope;
  const std::string real = dir / "real";
  ASSERT_EQ(::mkdir(real.c_str(), 02770), 0);
  ASSERT_EQ(::mkdir((real + "/Q").c_str(), 0770), 0);
  ASSERT_EQ(::mkdir((dir / "elsewhere").c_str(), 0770), 0);
  WriteFile(real + "/Q/A.REQ", "inside");
  WriteFile(dir / "elsewhere/B.REQ", "outside");
  ASSERT_EQ(::symlink(real.c_str(), (dir / "data").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), (real + "/via").c_str()), 0);
  const std::string data = dir / "data/";

  std::string error;
  ASSERT_TRUE(AnchorConfiguredDataDirectory(dir / "data", error)) << error;
  EXPECT_EQ(AnchoredDataDirectory(), data);
  std::string out;
  ASSERT_TRUE(ReadFileBounded(data + "Q/A.REQ", 1024, out));
  EXPECT_EQ(out, "inside");
  FileError e;
  EXPECT_FALSE(ReadFileBounded(data + "via/B.REQ", 1024, out, &e));
  EXPECT_EQ(e.code, ELOOP);
  EXPECT_LT(OpenDirectory(data + "via/"), 0);
  EXPECT_FALSE(RemoveFile(data + "via/B.REQ"));
  EXPECT_EQ(ReadFile(dir / "elsewhere/B.REQ"), "outside");
}

TEST(SafeFiles, TheElevatedAnchorWantsARootDirectoryNotWritableByOthers) {
  TempDir dir;
  AnchorScope scope;
  const std::string data = dir / "data";
  ASSERT_EQ(::mkdir(data.c_str(), 02770), 0);
  ASSERT_EQ(::chmod(data.c_str(), 02770), 0);
  ASSERT_EQ(::symlink(data.c_str(), (dir / "link").c_str()), 0);
  std::string error;
  for (bool elevated : {false, true}) {
    EXPECT_FALSE(AnchorDataDirectory(dir / "link", elevated, error));
    EXPECT_EQ(error,
              "the data directory " + dir / "link/" + " is a symbolic link; it is not followed");
    EXPECT_FALSE(AnchorDataDirectory(dir / "absent", elevated, error));
    EXPECT_NE(error.find(dir / "absent/"), std::string::npos) << error;
  }
  EXPECT_EQ(AnchoredDataDirectory(), "");
  // Another user's directory is fine for a Console of that group, not for root.
  if (::geteuid() != 0) {
    EXPECT_TRUE(AnchorDataDirectory(data, false, error)) << error;
    EXPECT_FALSE(AnchorDataDirectory(data, true, error));
    EXPECT_EQ(error, "the data directory " + data +
                         "/ is not owned by root; the elevated copy does not use it");
    GTEST_SKIP() << "the rest needs root: a directory owned by root";
  }
  EXPECT_TRUE(AnchorDataDirectory(data, true, error)) << error;
  ASSERT_EQ(::chmod(data.c_str(), 02777), 0);
  EXPECT_FALSE(AnchorDataDirectory(data, true, error));
  EXPECT_EQ(error, "the data directory " + data +
                       "/ is writable by other users; the elevated copy does not use it");
  ASSERT_EQ(::chmod(data.c_str(), 02770), 0);
  ASSERT_EQ(::chown(data.c_str(), 65534, 65534), 0);
  EXPECT_FALSE(AnchorDataDirectory(data, true, error));
  EXPECT_EQ(error, "the data directory " + data +
                       "/ is not owned by root; the elevated copy does not use it");
  EXPECT_TRUE(AnchorDataDirectory(data, false, error)) << error;
}

// A link planted at the name, at the temporary name or at the lock's name is never written
// through, and nothing is created where it points.
TEST(SafeFiles, WritesReplaceAPlantedLinkAndCreateNothingWhereALinkPoints) {
  TempDir dir;
  Said said;
  const std::string precious = WriteFile(dir / "precious", "precious\n");
  ASSERT_EQ(::symlink(precious.c_str(), (dir / "A.INI").c_str()), 0);
  ASSERT_TRUE(ReplaceFileContent(dir / "A.INI", "[S]\nk=v\n"));
  EXPECT_FALSE(IsLink(dir / "A.INI"));
  EXPECT_EQ(ReadFile(dir / "A.INI"), "[S]\nk=v\n");
  EXPECT_EQ(ReadFile(precious), "precious\n");

  ASSERT_EQ(::symlink((dir / "made-by-tmp").c_str(), (dir / ".B.INI.tmp").c_str()), 0);
  ASSERT_TRUE(ReplaceFileContent(dir / "B.INI", "b"));
  EXPECT_EQ(ReadFile(dir / "B.INI"), "b");
  EXPECT_FALSE(Exists(dir / "made-by-tmp"));
  EXPECT_FALSE(Exists(dir / ".B.INI.tmp"));

  // The profile writer does not change what it may not read: the link stays as it was.
  ASSERT_EQ(::symlink(precious.c_str(), (dir / "C.INI").c_str()), 0);
  EXPECT_FALSE(WriteProfileString(dir / "C.INI", "S", "k", "v"));
  EXPECT_EQ(TakeWriteProblem(), dir / "C.INI is a symbolic link; it is not followed");
  EXPECT_TRUE(IsLink(dir / "C.INI"));
  EXPECT_EQ(ReadFile(precious), "precious\n");

  ASSERT_EQ(::symlink((dir / "made-by-lock").c_str(), (dir / ".D.INI.lock").c_str()), 0);
  EXPECT_FALSE(WriteProfileString(dir / "D.INI", "S", "k", "v"));
  EXPECT_EQ(TakeWriteProblem(), dir / ".D.INI.lock is a symbolic link; it is not followed");
  EXPECT_FALSE(Exists(dir / "made-by-lock"));
  EXPECT_FALSE(Exists(dir / "D.INI"));
  ASSERT_EQ(::mkfifo((dir / ".E.INI.lock").c_str(), 0600), 0);
  EXPECT_FALSE(WriteProfileString(dir / "E.INI", "S", "k", "v"));
  EXPECT_EQ(TakeWriteProblem(), dir / ".E.INI.lock is a FIFO, not a regular file; it is not used");
  EXPECT_EQ(said.Count(dir / ".E.INI.lock", "FIFO"), 1);
}

// A child process holds the lock of `file` for `holdMs` (0: until killed); returns its id
// once the lock is held.
pid_t HoldLock(const std::string& file, int holdMs) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    int fd = ::open(LockPathFor(file).c_str(), O_RDWR | O_CREAT, 0660);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) _exit(1);
    if (::write(ready[1], "x", 1) != 1) _exit(1);
    if (holdMs > 0) {
      ::usleep(static_cast<useconds_t>(holdMs) * 1000);
      _exit(0);
    }
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char c;
  bool held = ::read(ready[0], &c, 1) == 1;
  ::close(ready[0]);
  return held ? child : -1;
}

TEST(SafeFiles, AWriterWaitsForALockAWhileThenGivesUpChangingNothing) {
  TempDir dir;
  Said said;
  const std::string file = WriteFile(dir / "SMSGW.INI", "[SMSGW]\nModem1=a\n");

  // A lock let go within the wait: the write goes through.
  pid_t brief = HoldLock(file, 300);
  ASSERT_GT(brief, 0);
  EXPECT_TRUE(WriteProfileString(file, "SMSGW", "Modem1", "b"));
  EXPECT_EQ(ReadFile(file), "[SMSGW]\nModem1=b\n");
  ::waitpid(brief, nullptr, 0);

  // A lock held on: the write gives up after the wait, says why and changes nothing.
  pid_t holder = HoldLock(file, 0);
  ASSERT_GT(holder, 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(WriteProfileStrings(file, {{"SMSGW", "Modem1", "c"}, {"New", "k", "v"}}));
  EXPECT_GE(std::chrono::steady_clock::now() - start, kLockWait);
  EXPECT_EQ(TakeWriteProblem(), file + " is being changed by another program; try again");
  EXPECT_EQ(said.Count(file + " is being changed by another program; try again", ""), 1);
  EXPECT_EQ(ReadFile(file), "[SMSGW]\nModem1=b\n");
  EXPECT_FALSE(Exists(dir / ".SMSGW.INI.tmp"));
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_TRUE(WriteProfileString(file, "SMSGW", "Modem1", "d"));
  EXPECT_EQ(ReadFile(file), "[SMSGW]\nModem1=d\n");
}

// The readers of the configuration never block, never run out of memory and never read
// past the cap: such a file reads as all defaults and a write to it is refused.
TEST(SafeFiles, ProfileFilesThatAreNoFilesReadAsDefaults) {
  TempDir dir;
  Said said;
  ASSERT_EQ(::mkfifo((dir / "FIFO.INI").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", (dir / "ZERO.INI").c_str()), 0);
  Sparse(dir / "HUGE.INI", k64GiB);
  const std::string head = "[SMSGW]\nModem1=m\n;";
  WriteFile(dir / "ATCAP.INI", head + std::string(kIniFileCap - head.size() - 1, 'x') + "\n");
  WriteFile(dir / "OVER.INI", head + std::string(kIniFileCap - head.size(), 'x') + "\n");
  struct Case {
    const char* name;
    const char* value;
  };
  for (const Case& c :
       {Case{"FIFO.INI", "default"}, Case{"ZERO.INI", "default"}, Case{"HUGE.INI", "default"},
        Case{"OVER.INI", "default"}, Case{"ATCAP.INI", "m"}}) {
    const std::string file = dir / c.name;
    EXPECT_EQ(ReadProfileString(file, "SMSGW", "Modem1", "default"), c.value) << c.name;
    EXPECT_EQ(ReadProfileSection(file, "SMSGW").empty(), std::string(c.value) == "default")
        << c.name;
    EXPECT_EQ(WriteProfileString(file, "SMSGW", "Debug", "Yes"), std::string(c.value) == "m")
        << c.name;
  }
  EXPECT_EQ(said.Lines().size(), 4u);
  EXPECT_EQ(said.Count(dir / "HUGE.INI is larger than " + std::to_string(kIniFileCap), ""), 1);
  struct stat st {};
  ASSERT_EQ(::lstat((dir / "FIFO.INI").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
}  // namespace vyk::config
