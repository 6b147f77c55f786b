// User store reads as the Users page makes them: one record by index for every visible row,
// a prefix search on every keystroke; and the writes of the user editor. Runs in a temporary
// data directory of its own with 1 000 users.
#include <stdlib.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "companion/vykaccounts.h"

namespace {

constexpr int kUsers = 1000;
constexpr uint32_t kReadWrite = VYK_GENERIC_READ | VYK_GENERIC_WRITE;

UserRecord User(int i) {
  UserRecord r{};
  std::snprintf(r.UserName, sizeof r.UserName, "user%04d", i);
  std::snprintf(r.FullName, sizeof r.FullName, "Benchmark user %d", i);
  return r;
}

uint32_t Populated() {
  static uint32_t handle = [] {
    uint32_t h = 0;
    SMSOpenUserFile(&h, kReadWrite);
    for (int i = SMSGetRecordCount(h); i < kUsers; ++i) {
      UserRecord r = User(i);
      SMSAddUser(h, &r);
    }
    return h;
  }();
  return handle;
}

void GetUserRecordByIndex(benchmark::State& state) {
  uint32_t h = Populated();
  UserRecord r;
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(SMSGetUserRecord(h, i, &r));
    i = (i + 37) % kUsers;
  }
}
BENCHMARK(GetUserRecordByIndex);

void FindFirstUserRecordByPrefix(benchmark::State& state) {
  uint32_t h = Populated();
  UserRecord r;
  for (auto _ : state) benchmark::DoNotOptimize(SMSFindFirstUserRecord(h, "user09", &r));
}
BENCHMARK(FindFirstUserRecordByPrefix);

// The first read after another handle (another process alike) changed the store: the
// handle reads the store again.
void GetUserRecordAfterAnotherHandleWrote(benchmark::State& state) {
  uint32_t h = Populated();
  uint32_t other = 0;
  SMSOpenUserFile(&other, kReadWrite);
  UserRecord r = User(kUsers - 1);
  for (auto _ : state) {
    state.PauseTiming();
    r.WebMenuOption = static_cast<uint8_t>(0xB0 + state.iterations() % 5);
    SMSAddUser(other, &r);
    state.ResumeTiming();
    benchmark::DoNotOptimize(SMSGetUserRecord(h, 0, &r));
  }
  SMSCloseUserFile(other);
}
BENCHMARK(GetUserRecordAfterAnotherHandleWrote);

void AddUserReplacingOne(benchmark::State& state) {
  uint32_t h = Populated();
  UserRecord r = User(kUsers / 2);
  for (auto _ : state) {
    r.WebLoginDisabled ^= 1;
    benchmark::DoNotOptimize(SMSAddUser(h, &r));
  }
}
BENCHMARK(AddUserReplacingOne);

}  // namespace

int main(int argc, char** argv) {
  std::string dir = (std::filesystem::temp_directory_path() / "vykbench.XXXXXX").string();
  if (!::mkdtemp(dir.data())) return 1;
  ::setenv("VYKSMS_DATA_DIR", dir.c_str(), 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(dir);
  return 0;
}
