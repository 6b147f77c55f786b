// Queue and store directory resolution against a data directory of this test program's own
// (VYKSMS_DATA_DIR is set before anything reads it).
#include "config/directories.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "companion/directories.h"
#include "config/keys.h"
#include "config/paths.h"
#include "config/profile.h"
#include "support/process_data_dir.h"
#include "support/temp_dir.h"

namespace vyk::config {
namespace {

const std::string& DataDir() { return test::ProcessDataDir(); }
const bool kDataDirSet = !DataDir().empty();

bool IsDir(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class Directories : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kDataDirSet);
    ASSERT_EQ(companion::ProgramDataDirectory(), DataDir());
    // Each test starts from an empty data directory with empty configuration files.
    for (const auto& e : std::filesystem::directory_iterator(DataDir()))
      std::filesystem::remove_all(e.path());
    SetConfigPaths(DataDir() + "SMSGW.INI", DataDir() + "MMSC.INI");
    test::WriteFile(GatewayIniPath(), "");
    test::WriteFile(MmscIniPath(), "");
  }
  void SetGateway(const char* key, const std::string& value) {
    ASSERT_TRUE(WriteProfileString(GatewayIniPath(), keys::kSectionGateway, key, value));
  }
  test::TempDir other_;
};

TEST_F(Directories, DefaultsLieInTheDataDirectoryAndAreCreatedAsStated) {
  EXPECT_EQ(OutboundSmsQueueDir(), DataDir() + "Q/");
  EXPECT_TRUE(IsDir(DataDir() + "Q"));
  EXPECT_EQ(ReceivedSmsDir(), DataDir() + "SMS-IN/");
  EXPECT_FALSE(IsDir(DataDir() + "SMS-IN"));  // the gateway makes it
  EXPECT_EQ(ReceivedMmsDir(), DataDir() + "MMS-IN/");
  EXPECT_TRUE(IsDir(DataDir() + "MMS-IN"));
  EXPECT_EQ(OutboundMmsQueueDir(), DataDir() + "VASPQ/");
  EXPECT_TRUE(IsDir(DataDir() + "VASPQ"));
  struct stat st {};
  ASSERT_EQ(stat((DataDir() + "Q").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 02770u);
}

TEST_F(Directories, ConfiguredDirectoriesEndInASlash) {
  SetGateway(keys::kQueueDir, other_ / "Queue");
  SetGateway(keys::kSmsInDir, other_ / "In/");
  SetGateway(keys::kMmsDir, other_ / "Mms");
  ASSERT_TRUE(
      WriteProfileString(MmscIniPath(), keys::kSectionMmsc, keys::kVaspQueueDir, other_ / "Vasp"));
  EXPECT_EQ(OutboundSmsQueueDir(), other_ / "Queue/");
  EXPECT_EQ(ReceivedSmsDir(), other_ / "In/");
  EXPECT_EQ(ReceivedMmsDir(), other_ / "Mms/");
  EXPECT_EQ(OutboundMmsQueueDir(), other_ / "Vasp/");
  // A configured directory is the gateway's to make.
  EXPECT_FALSE(IsDir(other_ / "Mms"));
  EXPECT_FALSE(IsDir(DataDir() + "Q"));
  // Directory keys are read through a buffer of 260 characters.
  std::string longDir = "/" + std::string(300, 'd');
  SetGateway(keys::kSmsInDir, longDir);
  EXPECT_EQ(ReceivedSmsDir(), longDir.substr(0, 259) + "/");
}

TEST_F(Directories, QueueSubdirectoryNamesAreMadeSafeAndCreated) {
  SetGateway(keys::kQueueDir, other_ / "Queue");
  ASSERT_EQ(mkdir((other_ / "Queue").c_str(), 0700), 0);
  EXPECT_EQ(OutboundSmsQueueDir("COM1:"), other_ / "Queue/COM1-/");
  EXPECT_TRUE(IsDir(other_ / "Queue/COM1-"));
  EXPECT_EQ(OutboundSmsQueueDir("/dev/ttyUSB0"), other_ / "Queue/-dev-ttyUSB0/");
  EXPECT_EQ(OutboundSmsQueueDir("a\\b:c/d"), other_ / "Queue/a-b-c-d/");
  EXPECT_TRUE(IsDir(other_ / "Queue/a-b-c-d"));
  struct stat st {};
  ASSERT_EQ(stat((other_ / "Queue/COM1-").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 02770u);
  // Without a configured queue the default queue holds the sub-directory.
  SetGateway(keys::kQueueDir, "");
  EXPECT_EQ(OutboundSmsQueueDir("Modem 2"), DataDir() + "Q/Modem 2/");
  EXPECT_TRUE(IsDir(DataDir() + "Q/Modem 2"));
}

TEST_F(Directories, QueueSubdirectoryFallsBackToTheBaseQueue) {
  // The base queue does not exist, so nothing can be made below it.
  SetGateway(keys::kQueueDir, other_ / "missing/Queue");
  EXPECT_EQ(OutboundSmsQueueDir("COM1:"), other_ / "missing/Queue/");
  EXPECT_FALSE(IsDir(other_ / "missing"));
  // A file where the sub-directory would be, a name too long, a name that climbs.
  SetGateway(keys::kQueueDir, other_.path());
  test::WriteFile(other_ / "COM2-", "not a directory");
  EXPECT_EQ(OutboundSmsQueueDir("COM2:"), other_.path());
  EXPECT_EQ(OutboundSmsQueueDir(std::string(300, 'n')), other_.path());
  EXPECT_EQ(OutboundSmsQueueDir(".."), other_.path());
  EXPECT_EQ(OutboundSmsQueueDir("."), other_.path());
}

}  // namespace
}  // namespace vyk::config
