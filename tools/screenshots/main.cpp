// vyk-screenshots: renders the Console's windows offscreen into PNG files, over a demo data
// directory it fills itself.
//
//   vyk-screenshots OUTPUT_DIR [NAME...]     (VYKSMS_DATA_DIR must name an empty directory)
#include <stdlib.h>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/startup.h"
#include "interaction/interaction.h"
#include "shots.h"

int main(int argc, char** argv) {
  if (argc < 2 || !std::getenv("VYKSMS_DATA_DIR")) {
    std::fprintf(stderr, "usage: VYKSMS_DATA_DIR=DIR vyk-screenshots OUTPUT_DIR [NAME...]\n");
    return 2;
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // A configuration folder of its own: the windows are shown as at their first opening, and
  // nothing the user arranged is read or changed.
  std::string config = (std::filesystem::temp_directory_path() / "vykshots.XXXXXX").string();
  if (!::mkdtemp(config.data())) {
    std::fprintf(stderr, "vyk-screenshots: cannot make a temporary directory\n");
    return 1;
  }
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  vyk::shots::FillDemoData();
  vyk::app::PrepareConfiguration();
  QApplication app(argc, argv);
  QDir out(argv[1]);
  out.mkpath(".");
  QStringList wanted;
  for (int i = 2; i < argc; ++i) wanted << argv[i];

  std::vector<vyk::shots::Shot> shots = vyk::shots::ShellShots();
  for (vyk::shots::Shot& s : vyk::shots::ModemShots()) shots.push_back(std::move(s));
  for (vyk::shots::Shot& s : vyk::shots::UsersShots()) shots.push_back(std::move(s));
  for (vyk::shots::Shot& shot : vyk::shots::ViewShots()) shots.push_back(std::move(shot));
  for (auto& s : vyk::shots::TestMessageShots()) shots.push_back(std::move(s));
  int failed = 0;
  for (const vyk::shots::Shot& shot : shots) {
    if (!wanted.isEmpty() && !wanted.contains(shot.name)) continue;
    QWidget* w = shot.make();
    w->show();
    QApplication::processEvents();
    if (shot.prepare) shot.prepare(w);
    for (int i = 0; i < 20; ++i) {
      QApplication::processEvents();
      QThread::msleep(10);
    }
    QString path = out.filePath(shot.name + ".png");
    if (!w->grab().save(path)) {
      std::fprintf(stderr, "vyk-screenshots: cannot write %s\n", qPrintable(path));
      ++failed;
    } else {
      std::printf("%s\n", qPrintable(path));
    }
    w->hide();
    delete w;
  }
  std::error_code ec;
  std::filesystem::remove_all(config, ec);
  return failed ? 1 : 0;
}
