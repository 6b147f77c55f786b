// Writers that die half way and writers that run at the same time: the file stays whole
// and no write is lost. Real processes (fork) on real files.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "config/profile.h"
#include "support/temp_dir.h"

namespace vyk::config {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Generation n of the file: the counter and a filler whose length depends on n, so that a
// torn or mixed file cannot pass for a whole one.
std::string Filler(unsigned n) {
  return std::string(500 + (n % 7) * 3000, static_cast<char>('a' + n % 26));
}
std::string Generation(unsigned n) {
  return "; kept comment\n[Counter]\nN=" + std::to_string(n) + "\nFiller=" + Filler(n) + "\n";
}

// The generation the file holds, or -1 when it is not exactly one of them.
long WholeGeneration(const std::string& text) {
  const std::string head = "; kept comment\n[Counter]\nN=";
  if (text.compare(0, head.size(), head) != 0) return -1;
  std::size_t end = text.find('\n', head.size());
  if (end == std::string::npos) return -1;
  unsigned long n = std::stoul(text.substr(head.size(), end - head.size()));
  return text == Generation(static_cast<unsigned>(n)) ? static_cast<long>(n) : -1;
}

TEST(ProfileAtomic, WriterKilledAtRandomMomentsLeavesOldOrNewFile) {
  TempDir dir;
  std::string file = WriteFile(dir / "SMSGW.INI", Generation(0));
  std::mt19937 rng(12345);
  long last = 0;
  for (int round = 0; round < 200; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Writes generation after generation (two writes each) until killed.
      for (unsigned n = static_cast<unsigned>(last) + 1;; ++n) {
        WriteProfileString(file, "Counter", "Filler", Filler(n));
        WriteProfileString(file, "Counter", "N", std::to_string(n));
      }
    }
    usleep(std::uniform_int_distribution<useconds_t>(0, 4000)(rng));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::string text = ReadFile(file);
    // Between the two writes of a generation the file holds the new filler with the old
    // counter: whole, but not a generation. Finish it as the writer would have.
    if (WholeGeneration(text) < 0) {
      ASSERT_EQ(text.find("; kept comment\n[Counter]\nN="), 0u) << "round " << round;
      unsigned n = static_cast<unsigned>(std::stoul(text.substr(text.find("N=") + 2)));
      ASSERT_EQ(text, "; kept comment\n[Counter]\nN=" + std::to_string(n) +
                          "\nFiller=" + Filler(n + 1) + "\n")
          << "round " << round;
      ASSERT_TRUE(WriteProfileString(file, "Counter", "N", std::to_string(n + 1)));
      text = ReadFile(file);
    }
    long now = WholeGeneration(text);
    ASSERT_GE(now, last) << "round " << round;
    last = now;
  }
  RecordProperty("generations", static_cast<int>(last));
  EXPECT_GT(last, 0);  // the writers did get somewhere
}

// The changes of one batch go in together: a writer killed at any moment leaves the file
// of one whole batch or the next, never one key changed without the others.
TEST(ProfileAtomic, BatchWriterKilledAtRandomMomentsLeavesOldOrNewFile) {
  TempDir dir;
  std::string file = WriteFile(dir / "SMSGW.INI", Generation(0));
  std::mt19937 rng(54321);
  long last = 0;
  for (int round = 0; round < 200; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (unsigned n = static_cast<unsigned>(last) + 1;; ++n)
        WriteProfileStrings(
            file, {{"Counter", "Filler", Filler(n)}, {"Counter", "N", std::to_string(n)}});
    }
    usleep(std::uniform_int_distribution<useconds_t>(0, 4000)(rng));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    long now = WholeGeneration(ReadFile(file));
    ASSERT_GE(now, last) << "round " << round;  // -1 (torn or half a batch) fails here too
    last = now;
  }
  EXPECT_GT(last, 0);
}

TEST(ProfileAtomic, TwoProcessesWritingDifferentKeysLoseNone) {
  TempDir dir;
  std::string file = WriteFile(dir / "SMSGW.INI", "[SMSGW]\nModem1=kept\n");
  constexpr int kWrites = 1000;
  pid_t writers[2];
  for (int w = 0; w < 2; ++w) {
    writers[w] = fork();
    ASSERT_GE(writers[w], 0);
    if (writers[w] == 0) {
      bool ok = true;
      for (int i = 0; i < kWrites; ++i) {
        std::string section = i % 2 ? "SMSGW" : "Writer" + std::to_string(w);
        ok = WriteProfileString(file, section, "W" + std::to_string(w) + "K" + std::to_string(i),
                                std::to_string(i)) &&
             ok;
      }
      _exit(ok ? 0 : 1);
    }
  }
  // Meanwhile a reader always finds a whole file: every line complete.
  int reads = 0, running = 2;
  while (running > 0) {
    std::string text = ReadFile(file);
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(text.back(), '\n');
    ASSERT_EQ(ReadProfileString(file, "SMSGW", "Modem1"), "kept");
    ++reads;
    for (pid_t& p : writers) {
      int status = 0;
      if (p > 0 && waitpid(p, &status, WNOHANG) == p) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        p = -1;
        --running;
      }
    }
  }
  for (int w = 0; w < 2; ++w) {
    for (int i = 0; i < kWrites; ++i) {
      std::string section = i % 2 ? "SMSGW" : "Writer" + std::to_string(w);
      ASSERT_EQ(ReadProfileString(file, section, "W" + std::to_string(w) + "K" + std::to_string(i)),
                std::to_string(i));
    }
  }
  EXPECT_GT(reads, 0);
}

}  // namespace
}  // namespace vyk::config
