// One Status-page tick's reads: both service states, both port problems, the connection
// summary over 205 modem keys, the ten counter files. The page does this every second, so
// it has to stay far below a millisecond or two.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "config/paths.h"
#include "monitor/counters.h"
#include "monitor/modem_errors.h"
#include "service/services.h"
#include "service/status_block.h"

namespace {

using namespace vyk;

// The data directory with a trailing slash and the SMSGW.INI inside it, set once by Prepare and
// then read by the benchmarks and by Cleanup.
std::string g_dir;
std::string g_ini;

void Write(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

void Prepare() {
  char tmpl[] = "/tmp/vykbench.XXXXXX";
  // The trailing slash lets every later path be built by plain concatenation.
  g_dir = std::string(::mkdtemp(tmpl)) + "/";
  g_ini = g_dir + "SMSGW.INI";
  std::string ini = "[SMSGW]\nWebPort=8800\nSMPPPort=2775\nDebug=Yes\n";
  // Keys Modem1 to Modem205, each naming its own serial device path, make the 205 entries
  // ConnectionSummary is timed over.
  for (int n = 1; n <= 205; ++n)
    ini += "Modem" + std::to_string(n) + "=/dev/serial/by-id/usb-Modem_" + std::to_string(n) +
           "-if00\n";
  ini += "[Modem settings]\nPIN=1234\nAPN=internet\n";
  Write(g_ini, ini);
  // Error files exist only for modems 7, 150 and 204, built from the same device strings as their
  // Modem keys.
  for (int n : {7, 150, 204})  // three modems with a problem
    Write(monitor::ModemErrorPath("/dev/serial/by-id/usb-Modem_" + std::to_string(n) + "-if00",
                                  g_dir),
          "No network registration");
  ::mkdir((g_dir + "STATS").c_str(), 0700);
  // The counter files are named for the current year, the same year BM_CounterRows and
  // BM_StatusTick later take from LocalToday.
  monitor::CivilDate today = monitor::LocalToday();
  for (const char* name : {"SMSSUBMIT", "SMSSENT", "SMSRECEIVED", "SMSFAILED", "SMSRETRY",
                           "MMSIN-VASP", "MMSIN-USER", "MMSOUT-VASP", "MMSOUT-MMSC", "MMSIN-MODEM"})
    Write(monitor::CounterPath(name, today.year, g_dir), std::string(1464, '\1'));
  // Registers the fixture's SMSGW.INI, and an MMSC.INI path in the same directory, as the
  // configuration paths.
  config::SetConfigPaths(g_ini, g_dir + "MMSC.INI");
  // Both status blocks, as running services would have them.
  service::SetStatusBlockPrefix("vykbench" + std::to_string(::getpid()) + "-");
  for (auto b : {service::Block::Gateway, service::Block::Mmsc}) {
    int fd = ::shm_open(service::StatusBlockName(b, false).c_str(), O_CREAT | O_RDWR, 0600);
    // The 64-byte shared-memory objects outlive the closed descriptor; Cleanup removes them with
    // shm_unlink.
    if (fd >= 0 && ::ftruncate(fd, 64) == 0) ::close(fd);
  }
}

void Cleanup() {
  for (auto b : {service::Block::Gateway, service::Block::Mmsc})
    ::shm_unlink(service::StatusBlockName(b, false).c_str());
  // One shell command removes the whole directory tree; a non-zero status is only reported.
  std::string cmd = "rm -rf '" + g_dir + "'";
  if (std::system(cmd.c_str()) != 0) std::perror("cleanup");
}

void BM_ServiceStates(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(service::QueryServiceStates());
}

void BM_PortProblems(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(service::PortProblem(service::Block::Gateway));
    benchmark::DoNotOptimize(service::PortProblem(service::Block::Mmsc));
  }
}

void BM_ConnectionSummary205(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(monitor::ConnectionSummary(g_ini, g_dir));
}

void BM_CounterRows(benchmark::State& state) {
  // The date is taken once, outside the timed loop, so its cost is not counted.
  monitor::CivilDate today = monitor::LocalToday();
  for (auto _ : state) benchmark::DoNotOptimize(monitor::ReadCounterRows(today, g_dir));
}

// The whole tick, the summary included as when the gateway runs.
void BM_StatusTick(benchmark::State& state) {
  monitor::CivilDate today = monitor::LocalToday();
  for (auto _ : state) {
    benchmark::DoNotOptimize(service::QueryServiceStates());
    benchmark::DoNotOptimize(service::PortProblem(service::Block::Gateway));
    benchmark::DoNotOptimize(service::PortProblem(service::Block::Mmsc));
    benchmark::DoNotOptimize(monitor::ConnectionSummary(g_ini, g_dir));
    benchmark::DoNotOptimize(monitor::ReadCounterRows(today, g_dir));
  }
}

// Results are reported in microseconds, the scale a once-a-second tick has to stay in.
BENCHMARK(BM_ServiceStates)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PortProblems)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConnectionSummary205)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CounterRows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StatusTick)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Prepare runs before Initialize so the files and status blocks exist before any benchmark, and
  // Cleanup runs after Shutdown once all have finished.
  Prepare();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Cleanup();
  return 0;
}
