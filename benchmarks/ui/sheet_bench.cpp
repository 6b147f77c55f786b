// sheet_bench: what the main sheet costs, measured in one run so the figures compare.
//
//   sheet_bench [RUNS]      runs everything and prints the report
//
// 1. Start-up: this program re-runs itself as a child that either opens the Console's main
//    sheet (the Status page first) or a minimal Qt dialog with seven tabs, and exits at the
//    first paint. Wall time from fork to exit, median of RUNS alternating runs, as a ratio.
// 2. CPU per Status tick with the sheet shown (thread CPU time over 300 ticks).
// 3. CPU of the open, idle sheet over 10 s (the page timers run), as a share of one core.
// 4. Resident memory of the process with the sheet shown.
// Everything runs offscreen over a data directory of its own with queue and counter files.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/main_sheet_dialog.h"
#include "app/page_catalog_qt.h"
#include "app/startup.h"
#include "measure.h"
#include "monitor/counters.h"
#include "pages/status_page.h"
#include "service/services.h"

using vyk::bench::Median;
using vyk::bench::ResidentKiB;

namespace {

namespace fs = std::filesystem;

void Fill(const std::string& dir) {
  auto write = [&](const std::string& name, const std::string& data) {
    fs::create_directories(fs::path(dir + name).parent_path());
    std::ofstream(dir + name, std::ios::binary) << data;
  };
  write("SMSGW.INI", "[SMSGW]\r\nModem1=/dev/ttyUSB0\r\nWebPort=8800\r\n");
  for (int i = 0; i < 200; ++i) write("Q/T" + std::to_string(i) + ".REQ", "[SMS]\r\n");
  for (const char* c : {"SMSSUBMIT", "SMSSENT", "SMSRECEIVED", "SMSFAILED", "SMSRETRY",
                        "MMSIN-VASP", "MMSIN-USER", "MMSOUT-VASP", "MMSOUT-MMSC", "MMSIN-MODEM"}) {
    int year = vyk::monitor::LocalToday().year;
    write("STATS/" + std::string(c) + "-" + std::to_string(year) + ".CTR",
          std::string(vyk::monitor::kCounterFileBytes, '\x03'));
  }
}

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double ProcessCpuSeconds() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  auto s = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return s(ru.ru_utime) + s(ru.ru_stime);
}

// Quits the application at the first paint of `w`.
class QuitOnPaint : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) QTimer::singleShot(0, qApp, &QApplication::quit);
    return false;
  }
};

int ChildSheet(int argc, char** argv) {
  vyk::app::PrepareConfiguration();
  QApplication app(argc, argv);
  vyk::ui::MainSheet sheet(vyk::ui::MainSheetPages(), QString());
  QuitOnPaint quit;
  if (auto* page = sheet.Page("statusPage")) page->installEventFilter(&quit);
  sheet.show();
  return app.exec();
}

int ChildMinimal(int argc, char** argv) {
  QApplication app(argc, argv);
  QDialog dialog;
  auto* tabs = new QTabWidget(&dialog);
  for (const char* t :
       {"Status", "Modem", "Server", "Users", "2-Way", "Test Message", "Debug Logs"}) {
    auto* page = new QWidget();
    auto* l = new QVBoxLayout(page);
    for (int i = 0; i < 12; ++i) l->addWidget(new QLabel(QString("Label %1").arg(i)));
    tabs->addTab(page, t);
  }
  (new QVBoxLayout(&dialog))->addWidget(tabs);
  QuitOnPaint quit;
  tabs->widget(0)->installEventFilter(&quit);
  dialog.show();
  return app.exec();
}

double RunChild(const char* self, const char* mode) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    execl(self, self, mode, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "sheet_bench: child %s failed\n", mode);
    std::exit(1);
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (!std::getenv("VYKSMS_DATA_DIR")) {
    char tmpl[] = "/tmp/vyksheetbench.XXXXXX";
    std::string dir = std::string(::mkdtemp(tmpl)) + "/";
    ::setenv("VYKSMS_DATA_DIR", dir.c_str(), 1);
    Fill(dir);
  }
  if (argc > 1 && std::strcmp(argv[1], "--child-sheet") == 0) return ChildSheet(argc, argv);
  if (argc > 1 && std::strcmp(argv[1], "--child-minimal") == 0) return ChildMinimal(argc, argv);
  int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 11;

  std::vector<double> sheetMs, minimalMs;
  for (int i = 0; i < runs; ++i) {
    minimalMs.push_back(RunChild(argv[0], "--child-minimal"));
    sheetMs.push_back(RunChild(argv[0], "--child-sheet"));
  }
  double sheet = Median(sheetMs), minimal = Median(minimalMs);
  std::printf(
      "start to painted: main sheet %.1f ms, minimal 7-tab dialog %.1f ms (medians of %d), ratio "
      "%.2f (goal <= 3)\n",
      sheet, minimal, runs, sheet / minimal);

  vyk::app::PrepareConfiguration();
  long rssBefore = ResidentKiB();
  QApplication app(argc, argv);
  vyk::ui::MainSheet sheetWindow(vyk::ui::MainSheetPages(), QString());
  sheetWindow.show();
  QApplication::processEvents();
  auto* status = static_cast<vyk::ui::StatusPage*>(sheetWindow.Page("statusPage"));
  const int ticks = 300;
  double cpu0 = ThreadCpuSeconds();
  for (int i = 0; i < ticks; ++i) {
    status->Tick();
    QApplication::processEvents();
  }
  double perTick = (ThreadCpuSeconds() - cpu0) / ticks * 1000.0;
  std::printf(
      "Status tick with the sheet shown: %.3f ms CPU per tick (goal <= 2 ms; service manager %s)\n",
      perTick,
      vyk::service::ServiceManagerProblem().empty() ? "answering"
                                                    : "not answering: its queries fail fast");

  double idle0 = ProcessCpuSeconds();
  QElapsedTimer wall;
  wall.start();
  QTimer::singleShot(10000, &app, &QApplication::quit);
  app.exec();
  double idleCpu = ProcessCpuSeconds() - idle0;
  std::printf("idle open sheet: %.3f s CPU over %.1f s = %.2f%% of one core (goal < 1%%)\n",
              idleCpu, static_cast<double>(wall.elapsed()) / 1000.0,
              100.0 * idleCpu * 1000.0 / static_cast<double>(wall.elapsed()));
  std::printf("resident memory: %ld KiB before the windows, %ld KiB with the sheet shown\n",
              rssBefore, ResidentKiB());
  return 0;
}
