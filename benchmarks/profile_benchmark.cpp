// Cost of one profile read and one profile write on a realistic SMSGW.INI of 200 keys.
// The pages read keys every second, so a read must cost microseconds.
#include <stdlib.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "config/profile.h"

namespace {

// A throwaway data directory holding one SMSGW.INI, written in the constructor and removed in the
// destructor, so each benchmark function works on its own fresh copy.
struct IniFile {
  std::string dir, path;
  IniFile() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vykbench.XXXXXX").string();
    // Without the directory there is nowhere to write the file, so the run stops.
    if (!mkdtemp(tmpl.data())) abort();
    dir = tmpl;
    path = dir + "/SMSGW.INI";
    // Binary mode keeps the \r\n line ends exactly as written.
    std::ofstream out(path, std::ios::binary);
    out << "; Gateway configuration\r\n[SMSGW]\r\nModem1=Huawei E173 USB Modem\r\nWebPort=8800\r\n";
    for (int i = 0; i < 60; ++i) out << "Setting" << i << "=value number " << i << "\r\n";
    out << "\r\n[Huawei E173 USB Modem]\r\nPIN=1234\r\nAPN=internet\r\n";
    for (int i = 0; i < 60; ++i) out << "ModemSetting" << i << "=modem value " << i << "\r\n";
    out << "\r\n[Inbound SMS Routing]\r\n";
    for (int i = 0; i < 74; ++i) out << "user" << i << "=Yes\r\n";
    // LastKey is the final line of the file and of its section, the opposite end from Modem1 in
    // the first section.
    out << "LastKey=found at the end\r\n";
  }
  ~IniFile() {
    std::error_code ec;
    // The error_code overload reports a failure instead of throwing from a destructor.
    std::filesystem::remove_all(dir, ec);
  }
};

void BM_ReadFirstKey(benchmark::State& state) {
  IniFile ini;
  for (auto _ : state)
    benchmark::DoNotOptimize(vyk::config::ReadProfileString(ini.path, "SMSGW", "Modem1", "", 261));
}
BENCHMARK(BM_ReadFirstKey);

void BM_ReadLastKey(benchmark::State& state) {
  IniFile ini;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        vyk::config::ReadProfileString(ini.path, "Inbound SMS Routing", "LastKey", "", 500));
}
BENCHMARK(BM_ReadLastKey);

// Absent is never written to the fixture, so this times a lookup that finds no key.
void BM_ReadMissingKey(benchmark::State& state) {
  IniFile ini;
  for (auto _ : state)
    benchmark::DoNotOptimize(vyk::config::ReadProfileString(ini.path, "SMSGW", "Absent", "d", 500));
}
BENCHMARK(BM_ReadMissingKey);

void BM_WriteOneKey(benchmark::State& state) {
  IniFile ini;
  // n alternates the value between 8800 and 8801, so every write after the first changes the
  // stored port.
  unsigned n = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        vyk::config::WriteProfileUInt(ini.path, "SMSGW", "WebPort", 8800 + (n++ % 2)));
}
BENCHMARK(BM_WriteOneKey)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
