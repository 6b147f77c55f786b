// Store scanning, sorting and entry memory, measured in one run on stores built in a
// temporary directory:
//   - ScanReceivedSms and ScanOutboundSmsQueue against a bare loop that lists the same
//     directories and opens, reads and closes the same files (the physical limit here);
//   - sorting 5000 entries by each column;
//   - the memory 5000 entries hold against the text they carry.
// Usage: store_bench [FILES] [--keep] [--locale NAME] (default 50000 files per store, locale
// C.UTF-8). Prints one line per figure.
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "measure.h"
#include "store/entry.h"
#include "store/scan.h"
#include "store/walker.h"
#include "store_fixture.h"

namespace fs = std::filesystem;
using vyk::bench::BuildOutboundQueue;
using vyk::bench::BuildReceivedStore;
using vyk::bench::Median;
using vyk::bench::Millis;
using vyk::store::StoreEntry;
using vyk::store::StoreList;

namespace {

// The bare loop: list every directory of the store once, then open, read and close the
// files the scanner lists (the first 5000 in the scanner's pattern order).
std::size_t BareLoop(const std::string& base, const std::vector<const char*>& patterns) {
  std::vector<std::vector<std::string>> byPattern(patterns.size());
  std::vector<std::string> dirs = {""};
  if (DIR* d = ::opendir(base.c_str())) {
    while (dirent* e = ::readdir(d))
      if (e->d_type == DT_DIR && e->d_name[0] != '.') dirs.push_back(std::string(e->d_name) + "/");
    ::closedir(d);
  }
  std::size_t total = 0;
  for (const std::string& sub : dirs) {
    DIR* d = ::opendir((base + sub).c_str());
    if (!d) continue;
    while (dirent* e = ::readdir(d)) {
      if (e->d_type == DT_DIR) continue;
      for (std::size_t p = 0; p < patterns.size(); ++p) {
        if (vyk::store::MatchesPattern(e->d_name, patterns[p])) {
          ++total;
          if (byPattern[p].size() < vyk::store::kStoreListCapacity)
            byPattern[p].push_back(sub + e->d_name);
          break;
        }
      }
    }
    ::closedir(d);
  }
  char buffer[8192];
  std::size_t opened = 0, bytes = 0;
  for (const auto& names : byPattern) {
    for (const std::string& name : names) {
      if (opened >= vyk::store::kStoreListCapacity) break;
      int fd = ::open((base + name).c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      ssize_t n;
      while ((n = ::read(fd, buffer, sizeof buffer)) > 0) bytes += static_cast<std::size_t>(n);
      ::close(fd);
      ++opened;
    }
  }
  return total + (bytes == 0 ? 0 : 0);
}

// Times a scan against the bare loop, alternating them, and prints the medians and ratio.
void CompareScan(const char* label, const std::string& base,
                 const std::vector<const char*>& patterns,
                 void (*scan)(const std::string&, StoreList&), StoreList& keep) {
  std::vector<double> scanMs, bareMs;
  for (int round = 0; round < 11; ++round) {
    StoreList list;
    scanMs.push_back(Millis([&] { scan(base, list); }));
    bareMs.push_back(Millis([&] { BareLoop(base, patterns); }));
    if (round == 0) keep = std::move(list);
  }
  double s = Median(scanMs), b = Median(bareMs);
  std::printf("%-28s scan %8.1f ms   bare loop %8.1f ms   ratio %.2f   (%zu listed, Total %u)\n",
              label, s, b, s / b, keep.Count(), keep.Total);
}

void SortColumns(const char* label, const StoreList& list, int columns) {
  for (int column = 1; column <= columns; ++column) {
    std::vector<double> times;
    for (int round = 0; round < 5; ++round) {
      // Start every round from the scan order.
      std::vector<StoreEntry> entries;
      entries.reserve(list.Count());
      for (const StoreEntry& e : list.entries)
        entries.push_back(StoreEntry::Pack(
            {e.Field(0), e.Field(1), e.Field(2), e.Field(3), e.Field(4), e.Field(5), e.Field(6)}));
      bool ascending = round % 2 == 0;
      times.push_back(Millis([&] { vyk::store::SortEntries(entries, column, ascending); }));
    }
    std::printf("%-28s sort %zu entries by column %d: %6.2f ms (median of 5)\n", label,
                list.Count(), column, Median(times));
  }
}

void Memory(const char* label, const StoreList& list, int strings) {
  std::size_t text = 0, blocks = 0, heap = 0;
  for (const StoreEntry& e : list.entries) {
    for (int k = 0; k < strings; ++k) text += e.Field(static_cast<std::size_t>(k)).size();
    blocks += e.BlockSize();
    heap += malloc_usable_size(const_cast<char*>(e.Block())) + sizeof(std::size_t);
  }
  std::size_t array = list.entries.capacity() * sizeof(StoreEntry);
  std::printf(
      "%-28s memory of %zu entries: text %zu B, blocks %zu B (%.2fx), heap with allocator overhead "
      "%zu B (%.2fx), pointer array %zu B\n",
      label, list.Count(), text, blocks, double(blocks) / double(text), heap,
      double(heap) / double(text), array);
}

}  // namespace

int main(int argc, char** argv) {
  int files = 50000;
  bool keep = false;               // leave the stores for profiling
  const char* locale = "C.UTF-8";  // the collation the sorts run under
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--keep") keep = true;
    else if (arg == "--locale" && i + 1 < argc) locale = argv[++i];
    else files = std::atoi(argv[i]);
  }
  if (!std::setlocale(LC_ALL, locale)) {
    std::fprintf(stderr, "store_bench: locale %s is not available\n", locale);
    return 1;
  }
  std::printf("collation locale: %s\n", locale);
  std::string root =
      (fs::temp_directory_path() / ("vyk-store-bench-" + std::to_string(::getpid()))).string() +
      "/";
  std::string received = root + "SMS-IN/", queue = root + "Q/";
  std::printf("building %d received SMS files and %d queued .REQ files in %s\n", files, files,
              root.c_str());
  BuildReceivedStore(received, files);
  BuildOutboundQueue(queue, files);
  // Small stores that the list holds whole (every file is read).
  std::string smallReceived = root + "SMS-IN-5000/", smallQueue = root + "Q-5000/";
  BuildReceivedStore(smallReceived, 5000);
  BuildOutboundQueue(smallQueue, 5000);

  StoreList receivedList, queueList, smallList, smallQueueList;
  CompareScan("ScanReceivedSms (50000)", received, {"*.IN", "*.REC", "*.SMS"},
              vyk::store::ScanReceivedSms, receivedList);
  CompareScan("ScanOutboundSmsQueue (50000)", queue, {"*.REQ"}, vyk::store::ScanOutboundSmsQueue,
              queueList);
  CompareScan("ScanReceivedSms (5000)", smallReceived, {"*.IN", "*.REC", "*.SMS"},
              vyk::store::ScanReceivedSms, smallList);
  CompareScan("ScanOutboundSmsQueue (5000)", smallQueue, {"*.REQ"},
              vyk::store::ScanOutboundSmsQueue, smallQueueList);

  SortColumns("received SMS", receivedList, 6);
  SortColumns("outbound SMS", queueList, 5);
  Memory("received SMS", receivedList, 7);
  Memory("outbound SMS", queueList, 6);

  std::error_code ec;
  if (!keep) fs::remove_all(root, ec);
  return 0;
}
