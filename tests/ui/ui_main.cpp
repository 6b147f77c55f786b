// main() of the window tests: an offscreen QApplication around GoogleTest, and a data
// directory of the test program's own.
#include <QApplication>

#include <gtest/gtest.h>
#include <stdlib.h>

#include "support/process_data_dir.h"

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  vyk::test::ProcessDataDir();
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
