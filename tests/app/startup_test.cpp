// Start-up against a data directory of this test program's own.
#include "app/startup.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "companion/vykaccounts.h"
#include "companion/vykmediaacct.h"
#include "config/fileops.h"
#include "config/keys.h"
#include "config/paths.h"
#include "config/profile.h"
#include "support/process_data_dir.h"
#include "support/temp_dir.h"

namespace vyk::app {
namespace {

// The data directory test support gives this process; empty means it was not set up, which each
// test asserts first.
const std::string& DataDir() { return test::ProcessDataDir(); }
// Evaluated once, when the program's globals are initialized.
const bool kDataDirSet = !DataDir().empty();

// Permission bits with setuid, setgid and sticky, or 0 when stat fails, so a missing file matches
// no expected mode.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(Startup, CreatesMissingFilesSharedAndHandsThePathsOver) {
  ASSERT_TRUE(kDataDirSet);
  ::unlink((DataDir() + "SMSGW.INI").c_str());
  test::WriteFile(DataDir() + "MMSC.INI", "[MMSC]\nWebPort=8080\n");
  // A umask of 077 would remove group access from an ordinarily created file, so mode 0660 below
  // shows group access is set on the new file itself; the old umask is restored at once.
  mode_t old = umask(077);
  StartupState s = PrepareConfiguration();
  umask(old);
  EXPECT_EQ(s.gatewayIni, DataDir() + "SMSGW.INI");
  EXPECT_EQ(s.mmscIni, DataDir() + "MMSC.INI");
  EXPECT_EQ(test::ReadFile(s.gatewayIni), "");
  EXPECT_EQ(ModeOf(s.gatewayIni), 0660u);
  EXPECT_EQ(test::ReadFile(s.mmscIni), "[MMSC]\nWebPort=8080\n");  // an existing file is kept
  EXPECT_EQ(std::string(SMSIniGetFilename()), s.gatewayIni);
  EXPECT_EQ(std::string(MMSCIniGetFilename()), s.mmscIni);
  EXPECT_EQ(config::GatewayIniPath(), s.gatewayIni);
  EXPECT_EQ(config::MmscIniPath(), s.mmscIni);
  EXPECT_EQ(s.manualPath.substr(s.manualPath.rfind('/') + 1), "VykSMS Lite.pdf");
  // helpAvailable must match whether the manual actually exists at manualPath.
  EXPECT_EQ(s.helpAvailable, config::FileExists(s.manualPath));  // the build puts the manual there
}

TEST(Startup, SelectedModemIsTheFirst249CharactersOfModem1) {
  ASSERT_TRUE(kDataDirSet);
  PrepareConfiguration();
  const std::string& ini = config::GatewayIniPath();
  EXPECT_EQ(SelectedModem(), "");
  ASSERT_TRUE(config::WriteProfileString(ini, "SMSGW", "Modem1", std::string(300, 'm')));
  // Of the 300 characters stored, the first 249 are returned.
  EXPECT_EQ(SelectedModem(), std::string(249, 'm'));
  // The section and key are found despite differing case, and the surrounding quotes are removed
  // from the value.
  ASSERT_TRUE(config::WriteProfileString(ini, "smsgw", "MODEM1", "\"/dev/ttyUSB0\""));
  EXPECT_EQ(SelectedModem(), "/dev/ttyUSB0");
}

}  // namespace
}  // namespace vyk::app
