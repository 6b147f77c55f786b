// The Debug Logs page: the three switches read and written against reference files, and the
// View buttons following the logs' existence.
#include "pages/debug_logs_page.h"

#include <unistd.h>

#include <QCheckBox>
#include <QPushButton>

#include "config/paths.h"
#include "support/process_data_dir.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"
#include "support/ui_support.h"

namespace vyk::ui {
namespace {

using test::Find;

const std::string kData = VYK_UI_TEST_DATA;

TEST(DebugLogsPage, RoundTripAgainstReferenceFiles) {
  test::ScriptedInteraction port;
  ScopedUi scoped(port);
  const std::string& dir = test::ProcessDataDir();
  // Both INI paths are pointed at the process data directory before the copies are written, so
  // Initialise reads the reference contents and Apply rewrites these same copies for comparison.
  config::SetConfigPaths(dir + "SMSGW.INI", dir + "MMSC.INI");
  test::WriteFile(dir + "SMSGW.INI", test::ReadFile(kData + "debug_smsgw.ini"));
  test::WriteFile(dir + "MMSC.INI", test::ReadFile(kData + "debug_mmsc.ini"));
  ::unlink((dir + "MMSWAP.INI").c_str());
  for (const char* log : {"SMSDEBUG.LOG", "MMSCDEBUG.LOG", "MMSWAPDEBUG.LOG"})
    ::unlink((dir + log).c_str());

  DebugLogsPage page;
  page.Initialise();
  QCheckBox* gateway = Find<QCheckBox>(&page, "gatewayDebugCheck");
  QCheckBox* mmsc = Find<QCheckBox>(&page, "mmscDebugCheck");
  QCheckBox* link = Find<QCheckBox>(&page, "mmsWapDebugCheck");
  // Both reference spellings count as on, so reading accepts more than one form of true.
  EXPECT_TRUE(gateway->isChecked());  // "1"
  EXPECT_TRUE(mmsc->isChecked());     // "TRUE"
  EXPECT_FALSE(link->isChecked());
  for (const char* view :
       {"viewGatewayDebugButton", "viewMmscDebugButton", "viewMmsWapDebugButton"})
    EXPECT_FALSE(Find<QPushButton>(&page, view)->isEnabled());

  // One switch is turned off, one turned on and one left alone, so each expected file shows a
  // different kind of change.
  gateway->setChecked(false);
  link->setChecked(true);
  ASSERT_TRUE(page.Apply());
  EXPECT_EQ(test::ReadFile(dir + "SMSGW.INI"), test::ReadFile(kData + "debug_smsgw.expected.ini"));
  EXPECT_EQ(test::ReadFile(dir + "MMSC.INI"), test::ReadFile(kData + "debug_mmsc.expected.ini"));
  EXPECT_EQ(test::ReadFile(dir + "MMSWAP.INI"),
            test::ReadFile(kData + "debug_mmswap.expected.ini"));

  // The log appears after the page was built, and the buttons are re-evaluated by the explicit
  // UpdateViewButtons call; only the MMSC button turns on.
  test::WriteFile(dir + "MMSCDEBUG.LOG", "started\n");
  page.UpdateViewButtons();
  EXPECT_FALSE(Find<QPushButton>(&page, "viewGatewayDebugButton")->isEnabled());
  QPushButton* view = Find<QPushButton>(&page, "viewMmscDebugButton");
  EXPECT_TRUE(view->isEnabled());
  // The scripted interaction records the path that View asked the viewer to open.
  view->click();
  EXPECT_EQ(port.viewerPaths, std::vector<std::string>{dir + "MMSCDEBUG.LOG"});
}

// The services write the lower-case names their check boxes show: found ignoring letter
// case, and View opens the file as it is named.
TEST(DebugLogsPage, LogsInAnyLetterCaseEnableViewAndOpen) {
  test::ScriptedInteraction port;
  ScopedUi scoped(port);
  const std::string& dir = test::ProcessDataDir();
  config::SetConfigPaths(dir + "SMSGW.INI", dir + "MMSC.INI");
  // Each spelling is cleared first, since a copy left in the shared directory would change which
  // buttons start enabled.
  for (const char* log :
       {"SMSDEBUG.LOG", "MMSCDEBUG.LOG", "MMSWAPDEBUG.LOG", "smsdebug.log", "MmsWapDebug.Log"})
    ::unlink((dir + log).c_str());
  test::WriteFile(dir + "smsdebug.log", "debug\n");
  test::WriteFile(dir + "MmsWapDebug.Log", "debug\n");
  // A name that only begins with the log's name does not count, so the MMSC View button stays
  // disabled.
  test::WriteFile(dir + "mmscdebug.log.1", "an older log, another name\n");

  DebugLogsPage page;
  page.Initialise();
  EXPECT_TRUE(Find<QPushButton>(&page, "viewGatewayDebugButton")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>(&page, "viewMmscDebugButton")->isEnabled());
  EXPECT_TRUE(Find<QPushButton>(&page, "viewMmsWapDebugButton")->isEnabled());
  Find<QPushButton>(&page, "viewGatewayDebugButton")->click();
  Find<QPushButton>(&page, "viewMmsWapDebugButton")->click();
  // The paths come back in click order, with the letter case found on disk.
  EXPECT_EQ(port.viewerPaths,
            (std::vector<std::string>{dir + "smsdebug.log", dir + "MmsWapDebug.Log"}));
  // Removed afterwards so these spellings do not reach later tests that share the directory.
  for (const char* log : {"smsdebug.log", "MmsWapDebug.Log", "mmscdebug.log.1"})
    ::unlink((dir + log).c_str());
}

}  // namespace
}  // namespace vyk::ui
