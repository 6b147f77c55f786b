// The 2-way command entries: conversion of old entries, the editor's checks in order, the
// program path test relative to the current directory with the ".EXE" retry, and the keys.
#include "pages/commands.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "config/paths.h"
#include "config/profile.h"
#include "support/process_data_dir.h"
#include "support/temp_dir.h"

namespace vyk::pages {
namespace {

// The comma expression runs ProcessDataDir while the namespace-scope constant is initialized,
// ahead of the tests in this file.
const bool kDataDir = (test::ProcessDataDir(), true);

// Space-separated entries get their tabs back: "ECHO run.exe Yes" becomes tab-separated. An entry
// that already has a tab is left as it is, and a single word stays unchanged.
TEST(CommandEntries, OldEntriesGetTheirTabs) {
  struct Case {
    const char* stored;
    const char* loaded;
  } cases[] = {
      {"ECHO run.exe Yes", "ECHO\trun.exe\tYes"},
      {"ECHO\trun.exe \"@@SMS@@\"", "ECHO\trun.exe\t\"@@SMS@@\""},
      {"ECHO\trun.exe\tNo", "ECHO\trun.exe\tNo"},
      {"LONELY", "LONELY"},
      {"TWO words", "TWO\twords"},
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertCommandEntry(c.stored), c.loaded) << c.stored;
  // Parsing that converted entry gives the command "run.exe" and no response.
  CommandFields f = ParseCommandEntry(ConvertCommandEntry("ECHO\trun.exe \"@@SMS@@\""));
  EXPECT_EQ(f.command, "run.exe");
  EXPECT_FALSE(f.response);
  f = ParseCommandEntry("ONLY");
  EXPECT_EQ(f.prefix, "ONLY");
  EXPECT_EQ(f.command, "");
  // An empty prefix shows as "*", and a long prefix is cut to 99 characters.
  EXPECT_EQ(CommandPrefix("\tx\tNo"), "*");
  EXPECT_EQ(CommandPrefix(std::string(120, 'p') + "\tx"), std::string(99, 'p'));
}

class CommandCheckTest : public ::testing::Test {
 protected:
  // The program check looks for files relative to the current directory, so the test changes into
  // the temporary directory that holds tool.EXE, run.sh, "my prog" and a directory. TearDown
  // restores the old directory for later tests.
  void SetUp() override {
    char buf[4096];
    ASSERT_NE(::getcwd(buf, sizeof buf), nullptr);
    cwd_ = buf;
    ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
    test::WriteFile(dir_ / "tool.EXE", "#!/bin/sh\n");
    test::WriteFile(dir_ / "run.sh", "#!/bin/sh\n");
    test::WriteFile(dir_ / "my prog", "#!/bin/sh\n");
    ::mkdir((dir_ / "folder").c_str(), 0700);
  }
  void TearDown() override { (void)::chdir(cwd_.c_str()); }
  test::TempDir dir_;
  std::string cwd_;
};

// An empty command fails first. mailto: in any letter case is refused before the
// replacement-string check. An http(s) URL without a response needs a @@...@@ string. A program
// name without a dot is retried with ".EXE", which is how "tool" finds tool.EXE. A directory is
// not a program.
TEST_F(CommandCheckTest, ChecksRunInOrder) {
  auto locate = [](const std::string& p) {
    return "Cannot locate program file:  " + p +
           "\r\n\r\nPlease specify an http://url, or a valid executable file name.";
  };
  struct Case {
    const char* command;
    bool response;
    std::string message;  // "" when accepted
  } cases[] = {
      {"", true, kCommandRequired},
      {"mailto:me@example.com", false, kMailtoNotSupported},  // before the replacement check
      {"MailTo:me", true, kMailtoNotSupported},
      {"http://x/y", false, kReplacementStringsRequired},
      {"http://x/y", true, ""},
      {"HTTPS://x/?t=@@sms@@", false, ""},
      {"tool @@SENDER@@", false, ""},                      // tool.EXE found by the retry
      {"tool.exe @@SENDER@@", false, locate("tool.exe")},  // a dotted name is tried once
      {"run.sh @@FULLSMS@@", false, ""},
      {"\"my prog\" @@SMS@@", false, ""},
      {"\"run.sh @@SMS@@", false, ""},  // a lone leading quote is ignored
      {"folder @@SMS@@", false, locate("folder.EXE")},
      {"missing @@SMS@@", false, locate("missing.EXE")},
      {"./sub.dir/missing @@SMS@@", false, locate("./sub.dir/missing.EXE")},
  };
  for (const Case& c : cases) {
    CommandCheck r = CheckCommand({"P", c.command, c.response});
    EXPECT_EQ(r.ok, c.message.empty()) << c.command;
    EXPECT_EQ(r.message, c.message) << c.command;
  }
  // The entry is built as prefix, tab, command, tab, "Yes" or "No", and an empty prefix is stored
  // as "*".
  CommandCheck r = CheckCommand({"", "http://x/@@SMS@@", false});
  EXPECT_EQ(r.entry, "*\thttp://x/@@SMS@@\tNo");
  r = CheckCommand({"Go", "tool @@SMS@@", true});
  EXPECT_EQ(r.entry, "Go\ttool @@SMS@@\tYes");
  // 7 + 1100 characters go over the length limit.
  r = CheckCommand({"Go", "http://" + std::string(1100, 'x'), true});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, kCommandTooLong);
}

// Keys 1, 5, 201 and 202 are read across the gaps. Key 250 follows the missing 203 above 201, so
// it is never read. Writing the two entries stores them as keys 1 and 2, removes 5, 201 and 202,
// leaves 250 alone and appends key 2 at the end of the section.
TEST(CommandKeys, KeysOneAndFiveBecomeOneAndTwoAndKeysPastAGapStay) {
  const std::string& dir = test::ProcessDataDir();
  config::SetConfigPaths(dir + "SMSGW.INI", dir + "MMSC.INI");
  test::WriteFile(dir + "SMSGW.INI",
                  "[SMSGW]\nReceiveSMSCommand1=A\tx\tNo\nReceiveSMSCommand5=B\ty\tNo\n"
                  "ReceiveSMSCommand201=C\tz\tNo\nReceiveSMSCommand202=D\tw\tNo\n"
                  "ReceiveSMSCommand250=E\tv\tNo\n");
  std::vector<std::string> entries = ReadCommandKeys();
  ASSERT_EQ(entries, (std::vector<std::string>{"A\tx\tNo", "B\ty\tNo", "C\tz\tNo", "D\tw\tNo"}));
  ASSERT_TRUE(WriteCommandKeys({"A\tx\tNo", "B\ty\tNo"}));
  EXPECT_EQ(test::ReadFile(dir + "SMSGW.INI"),
            "[SMSGW]\nReceiveSMSCommand1=A\tx\tNo\nReceiveSMSCommand250="
            "E\tv\tNo\nReceiveSMSCommand2=B\ty\tNo\n");
}

// Insert keeps the entries sorted without regard to letter case. FindPrefix("B", 1) gives -1 even
// though entry 1 holds that prefix. RemoveCommand returns the index to select next: from A,b,C,
// removing 1 gives 1 (C); from A,C, removing 1 gives 0; removing the last entry, or removing from
// an empty table, gives -1.
TEST(CommandTableOps, SortedIgnoringCaseAndRemoveSelectsTheNext) {
  CommandTable t;
  t.Insert("b\t1\tNo");
  t.Insert("A\t2\tNo");
  t.Insert("C\t3\tNo");
  EXPECT_EQ(t.Entries(), (std::vector<std::string>{"A\t2\tNo", "b\t1\tNo", "C\t3\tNo"}));
  EXPECT_EQ(t.FindPrefix("B"), 1);
  EXPECT_EQ(t.FindPrefix("B", 1), -1);
  EXPECT_EQ(RemoveCommand(t, 1), 1);
  EXPECT_EQ(RemoveCommand(t, 1), 0);
  EXPECT_EQ(RemoveCommand(t, 0), -1);
  EXPECT_EQ(RemoveCommand(t, 0), -1);
}

}  // namespace
}  // namespace vyk::pages
