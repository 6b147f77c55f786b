// The Debug Logs page: the three switches read and written against reference files, and the
// View buttons following the logs' existence.
#include "pages/debug_logs_page.h"

#include <QCheckBox>
#include <QPushButton>

#include <unistd.h>

#include "config/paths.h"
#include "support/process_data_dir.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"
#include "ui_support.h"

namespace vyk::ui {
namespace {

using test::Find;

const std::string kData = VYK_UI_TEST_DATA;

TEST(DebugLogsPage, RoundTripAgainstReferenceFiles) {
  test::ScriptedInteraction port;
  ScopedUi scoped(port);
  const std::string& dir = test::ProcessDataDir();
  // Both paths are set before the page exists, so Initialise and Apply read and write these copies
  // in the process data directory.
  config::SetConfigPaths(dir + "SMSGW.INI", dir + "MMSC.INI");
  test::WriteFile(dir + "SMSGW.INI", test::ReadFile(kData + "debug_smsgw.ini"));
  test::WriteFile(dir + "MMSC.INI", test::ReadFile(kData + "debug_mmsc.ini"));
  ::unlink((dir + "MMSWAP.INI").c_str());
  // MMSWAP.INI and all three logs are removed, so Apply has to create MMSWAP.INI itself and every
  // View button starts disabled.
  for (const char* log : {"SMSDEBUG.LOG", "MMSCDEBUG.LOG", "MMSWAPDEBUG.LOG"}) ::unlink((dir + log).c_str());

  DebugLogsPage page;
  page.Initialise();
  QCheckBox* gateway = Find<QCheckBox>(&page, "gatewayDebugCheck");
  QCheckBox* mmsc = Find<QCheckBox>(&page, "mmscDebugCheck");
  QCheckBox* link = Find<QCheckBox>(&page, "mmsWapDebugCheck");
  EXPECT_TRUE(gateway->isChecked());  // "1"
  EXPECT_TRUE(mmsc->isChecked());     // "TRUE"
  // With no MMSWAP.INI present, this switch reads as off.
  EXPECT_FALSE(link->isChecked());
  for (const char* view : {"viewGatewayDebugButton", "viewMmscDebugButton", "viewMmsWapDebugButton"})
    EXPECT_FALSE(Find<QPushButton>(&page, view)->isEnabled());

  // Each file gets a different case: the gateway switch turns off, the link switch turns on, and
  // the MMSC switch is written back unchanged.
  gateway->setChecked(false);
  link->setChecked(true);
  // ASSERT stops the test here if Apply fails, so the file comparisons never run against stale
  // files.
  ASSERT_TRUE(page.Apply());
  EXPECT_EQ(test::ReadFile(dir + "SMSGW.INI"), test::ReadFile(kData + "debug_smsgw.expected.ini"));
  EXPECT_EQ(test::ReadFile(dir + "MMSC.INI"), test::ReadFile(kData + "debug_mmsc.expected.ini"));
  EXPECT_EQ(test::ReadFile(dir + "MMSWAP.INI"), test::ReadFile(kData + "debug_mmswap.expected.ini"));

  // Only the MMSC log is created, so UpdateViewButtons should enable that one button alone.
  test::WriteFile(dir + "MMSCDEBUG.LOG", "started\n");
  page.UpdateViewButtons();
  EXPECT_FALSE(Find<QPushButton>(&page, "viewGatewayDebugButton")->isEnabled());
  QPushButton* view = Find<QPushButton>(&page, "viewMmscDebugButton");
  EXPECT_TRUE(view->isEnabled());
  // The scripted port records the path the click asks it to open.
  view->click();
  EXPECT_EQ(port.viewerPaths, std::vector<std::string>{dir + "MMSCDEBUG.LOG"});
}

}  // namespace
}  // namespace vyk::ui
