// A page's changes to one file written together: the same result as the single writes one
// after another, a refused text changing nothing, and a writer killed at any moment leaving
// the file whole, old or new, never a mix.
#include "pages/profile_batch.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "config/paths.h"
#include "config/profile.h"
#include "pages/two_way.h"
#include "support/process_data_dir.h"
#include "support/temp_dir.h"

namespace vyk::pages {
namespace {

const std::string kOriginal =
    "; the gateway\r\n[SMSGW]\r\nWebPort = 8800\r\nOld=1\r\n\r\n[Gone]\r\nA=1\r\n[Modem - "
    "x]\r\nPIN=1\r\n";

TEST(ProfileBatch, SameFileAsTheWritesOneAfterAnother) {
  test::TempDir dir;
  const std::string batched = test::WriteFile(dir / "batched.ini", kOriginal);
  const std::string single = test::WriteFile(dir / "single.ini", kOriginal);
  ProfileBatch batch(batched);
  batch.Set("SMSGW", "WebPort", "9000");     // an existing key keeps its line
  batch.Set("smsgw", "New", "  two words");  // a new key, blanks before the value dropped
  batch.Set("SMSGW", "Old", std::nullopt);   // removed
  batch.RemoveSection("Gone");
  batch.SetOrRemove("Modem - x", "PIN", "");  // empty: removed
  batch.Set("Fresh", "Key", "v");             // a new section
  ASSERT_TRUE(batch.Commit());
  config::WriteProfileString(single, "SMSGW", "WebPort", "9000");
  config::WriteProfileString(single, "smsgw", "New", "  two words");
  config::WriteProfileString(single, "SMSGW", "Old", std::nullopt);
  config::WriteProfileString(single, "Gone", std::nullopt, std::nullopt);
  config::WriteProfileString(single, "Modem - x", "PIN", std::nullopt);
  config::WriteProfileString(single, "Fresh", "Key", "v");
  EXPECT_EQ(test::ReadFile(batched), test::ReadFile(single));
  EXPECT_EQ(config::ReadProfileString(batched, "SMSGW", "WebPort"), "9000");

  // Only removals on a file that is not there: it stays away.
  ProfileBatch none(dir / "missing.ini");
  none.Set("SMSGW", "Old", std::nullopt);
  EXPECT_TRUE(none.Commit());
  EXPECT_FALSE(std::filesystem::exists(dir / "missing.ini"));
}

TEST(ProfileBatch, ARefusedTextChangesNothing) {
  test::TempDir dir;
  const std::string file = test::WriteFile(dir / "a.ini", kOriginal);
  for (auto bad :
       {std::pair<std::string, std::string>{"Key=", "v"}, {"Key", "line\nbreak"}, {";Key", "v"}}) {
    ProfileBatch batch(file);
    batch.Set("SMSGW", "WebPort", "9000");
    batch.Set("SMSGW", bad.first, bad.second);
    EXPECT_FALSE(batch.Commit()) << bad.first;
    EXPECT_EQ(test::ReadFile(file), kOriginal) << bad.first;
  }
}

// The 2-Way page's apply, over and over in a child process killed at random moments: the
// renumbered command table (every key moves by one between the two versions) and the
// character set are always all of one version.
TEST(ProfileBatch, AWriterKilledHalfWayLeavesTheFileOldOrNew) {
  const std::string& dir = test::ProcessDataDir();
  test::TempDir scratch;
  config::SetConfigPaths(dir + "SMSGW.INI", dir + "MMSC.INI");
  TwoWayChoices a, b;
  a.charset = "utf-8";
  b.charset = "koi8-r";
  b.commands.push_back("AAA\thttp://first/@@SMS@@\tNo");  // sorts first: the rest move up one
  for (int i = 0; i < 150; ++i) {
    std::string entry = "CMD" + std::to_string(1000 + i) +
                        "\thttp://example/@@SMS@@?n=" + std::to_string(i) + "\tNo";
    a.commands.push_back(entry);
    b.commands.push_back(entry);
  }
  auto version = [&](const std::string& text) -> char {
    const std::string file = test::WriteFile(scratch / "seen.ini", text);
    auto read = [&](unsigned n) {
      return config::ReadProfileString(file, "SMSGW", "ReceiveSMSCommand" + std::to_string(n), "",
                                       1024);
    };
    const std::string charset = config::ReadProfileString(file, "SMSGW", "ReceiveSMSCharset");
    for (const auto* v : {&a, &b}) {
      bool all = charset == v->charset;
      for (unsigned n = 1; all && n <= 160; ++n)
        all = read(n) == (n <= v->commands.size() ? v->commands[n - 1] : std::string());
      if (all) return v == &a ? 'a' : 'b';
    }
    return '?';
  };
  test::WriteFile(dir + "SMSGW.INI", "[SMSGW]\r\nModem1=usb-Demo\r\n");
  ASSERT_TRUE(WriteTwoWay(a, ""));
  ASSERT_EQ(version(test::ReadFile(dir + "SMSGW.INI")), 'a');

  std::mt19937 random(20240611);
  std::string seen;
  for (int round = 0; round < 12; ++round) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
      for (int i = 0;; ++i) WriteTwoWay(i % 2 ? a : b, "");
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 60));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    const char v = version(test::ReadFile(dir + "SMSGW.INI"));
    seen += v;
    EXPECT_NE(v, '?') << "round " << round << ": a mix of both versions";
  }
  EXPECT_NE(seen.find('b'), std::string::npos) << seen << ": the writer never got through";
}

}  // namespace
}  // namespace vyk::pages
