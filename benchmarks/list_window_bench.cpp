// Opening a message list window against the scan alone, and the memory a window with 5000
// rows holds, on stores built in a temporary data directory:
//   - resident memory of the process before any window, then with the received SMS window
//     open, shown and painted (5000 rows of a 50000-file store);
//   - for the received SMS store and the outbound SMS queue: the scan alone (the scanner
//     into a fresh list) against opening the window (the opening scan and sort, the dialog,
//     its first paint), medians of alternating rounds, and their ratio.
// Usage: list_window_bench [FILES] [--rounds N] (default 50000 files per store, 7 rounds).
// Runs offscreen unless QT_QPA_PLATFORM names a platform.
#include <unistd.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "config/paths.h"
#include "measure.h"
#include "store/list_window_dialog.h"
#include "store/list_window_logic.h"
#include "store/scan.h"
#include "store_fixture.h"

namespace fs = std::filesystem;
using vyk::store::ListKind;

using vyk::bench::Median;
using vyk::bench::Millis;
using vyk::bench::ResidentKiB;

namespace {

// Opens the window the way the Status page does, up to its first paint, then closes it.
void OpenPaintClose(ListKind kind) {
  vyk::ui::ListWindowDialog window(kind);
  window.show();
  window.repaint();
  QApplication::processEvents();
}

void CompareOpening(const char* label, ListKind kind, int rounds) {
  std::vector<double> scanMs, openMs;
  vyk::store::StoreList probe;
  for (int round = 0; round < rounds; ++round) {
    vyk::store::StoreList list;
    scanMs.push_back(Millis([&] { vyk::store::Parameters(kind).scan(list); }));
    if (round == 0) probe = std::move(list);
    openMs.push_back(Millis([&] { OpenPaintClose(kind); }));
  }
  double s = Median(scanMs), o = Median(openMs);
  std::printf(
      "%-22s scan alone %8.1f ms   opening the window %8.1f ms   ratio %.2f   (%zu rows, Total "
      "%u)\n",
      label, s, o, o / s, probe.Count(), probe.Total);
}

}  // namespace

int main(int argc, char** argv) {
  int files = 50000;
  int rounds = 7;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--rounds" && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
    else files = std::atoi(argv[i]);
  }
  std::string root =
      (fs::temp_directory_path() / ("vyk-list-bench-" + std::to_string(::getpid()))).string() + "/";
  fs::create_directories(root);
  ::setenv("VYKSMS_DATA_DIR", root.c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::ofstream(root + "SMSGW.INI") << "[SMSGW]\nQDir=" << root << "Q\nSmsInDir=" << root
                                    << "SMS-IN\nMMSDir=" << root << "MMS-IN\n";
  std::ofstream(root + "MMSC.INI") << "[MMSC]\nVASPQDir=" << root << "VASPQ\n";
  vyk::config::SetConfigPaths(root + "SMSGW.INI", root + "MMSC.INI");
  std::printf("building %d received SMS files and %d queued .REQ files in %s\n", files, files,
              root.c_str());
  vyk::bench::BuildReceivedStore(root + "SMS-IN/", files);
  vyk::bench::BuildOutboundQueue(root + "Q/", files);

  QApplication app(argc, argv);
  long before = ResidentKiB();
  {
    vyk::ui::ListWindowDialog window(ListKind::ReceivedSms);
    window.show();
    window.repaint();
    QApplication::processEvents();
    long with = ResidentKiB();
    std::printf(
        "resident memory: %.1f MiB without a window, %.1f MiB with the received SMS window open "
        "(%zu rows, Total %u): +%.1f MiB\n",
        before / 1024.0, with / 1024.0, vyk::store::ListCount(ListKind::ReceivedSms),
        vyk::store::ListTotal(ListKind::ReceivedSms), (with - before) / 1024.0);
  }
  // The same again: what a second opening adds once Qt's widgets, fonts and styles are
  // loaded.
  {
    long warm = ResidentKiB();
    vyk::ui::ListWindowDialog window(ListKind::OutboundSms);
    window.show();
    window.repaint();
    QApplication::processEvents();
    long with = ResidentKiB();
    std::printf(
        "resident memory: %.1f MiB before the outbound SMS window, %.1f MiB with it open (%zu "
        "rows): +%.1f MiB\n",
        warm / 1024.0, with / 1024.0, vyk::store::ListCount(ListKind::OutboundSms),
        (with - warm) / 1024.0);
  }

  CompareOpening("received SMS", ListKind::ReceivedSms, rounds);
  CompareOpening("outbound SMS queue", ListKind::OutboundSms, rounds);

  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}
