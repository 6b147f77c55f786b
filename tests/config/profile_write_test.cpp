// Writing initialisation files: reference files before and after a sequence of writes,
// compared byte for byte, and the text a write refuses.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "config/profile.h"
#include "config/safe_files.h"
#include "support/temp_dir.h"

namespace vyk::config {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

const std::string kData = VYK_CONFIG_TEST_DATA;
constexpr std::nullopt_t kNull = std::nullopt;

struct Write {
  const char* section;
  std::optional<const char*> key;
  std::optional<const char*> value;
};

struct Reference {
  const char* name;  // data/NAME.ini (absent: the file does not exist) and NAME.expected.ini
  std::vector<Write> writes;
};

const std::vector<Reference>& References() {
  static const std::vector<Reference> refs = {
      {"crlf_edit",
       {{"SMSGW", "Modem1", "New Modem"},        // value replaced, " = " kept
        {"SMSGW", "Debug", "Yes"},               // after the section's last key, before the blank
        {"SMSGW", "SMPPPort", kNull},            // removed
        {"smsgw", "webport", "8800"},            // same value: untouched
        {"Inbound SMS Routing", "bob", "No"},    // at the end of the file
        {"MMSC", "WebPort", "8080"},             // new section at the end
        {"SMSGW", "Modem1", "  Spaced lead"}}},  // leading blanks of a value dropped
      {"lf_no_final_newline",
       {{"MMSC", "WebPort", "8080"}, {"SMSGW", "QDir", "/var/q"}, {"MMSWAP", "Debug", "Yes"}}},
      {"cr_only", {{"A", "b", "2"}, {"B", "c", "3"}, {"A", "a", kNull}}},
      {"duplicate_keys",
       {{"S", "k", "one"}, {"S", "other", kNull}, {"S", "k", kNull}}},  // every k of [S] goes
      {"duplicate_sections", {{"s", kNull, kNull}, {"T", "u", "2"}}},   // every [S] goes
      {"before_first_section", {{"A", "a", "2"}, {"A", "b", "3"}}},
      {"comments_in_section", {{"A", "n", "2"}, {"A", "bare", "now"}, {"B", "x", "1"}}},
      {"header_only", {{"A", "a", "1"}}},
      {"new_file",
       {{"App1", "key1", "string1"},
        {"App1", "key2", "string2"},
        {"App1", "key3", "string3"},
        {"App2", "key4", "string4"},
        {"App3", "key5", "string5"},
        {"App1", "key2", kNull},
        {"App1", "key2", kNull},
        {"App1", kNull, "string1"},
        {"App2", kNull, kNull},
        {"App3", "key5", kNull},
        {"App3", "key6", ""},
        {"Absent", kNull, kNull},
        {"App3", "absent", kNull}}},
  };
  return refs;
}

TEST(ProfileWrite, ReferenceFilesByteForByte) {
  for (const Reference& ref : References()) {
    TempDir dir;
    std::string file = dir / "test.ini";
    std::string input = kData + "/" + ref.name + ".ini";
    if (access(input.c_str(), F_OK) == 0) WriteFile(file, ReadFile(input));
    for (const Write& w : ref.writes) {
      std::optional<std::string_view> key, value;
      if (w.key) key = *w.key;
      if (w.value) value = *w.value;
      ASSERT_TRUE(WriteProfileString(file, w.section, key, value)) << ref.name;
    }
    EXPECT_EQ(ReadFile(file), ReadFile(kData + "/" + ref.name + ".expected.ini")) << ref.name;
  }
}

// The same writes as one batch: one lock, one replacement, the same bytes.
TEST(ProfileWrite, BatchGivesTheSameFileAsOneWriteAfterAnother) {
  for (const Reference& ref : References()) {
    TempDir dir;
    std::string file = dir / "test.ini";
    std::string input = kData + "/" + ref.name + ".ini";
    if (access(input.c_str(), F_OK) == 0) WriteFile(file, ReadFile(input));
    std::vector<ProfileEdit> edits;
    for (const Write& w : ref.writes) {
      ProfileEdit e{w.section, std::nullopt, std::nullopt};
      if (w.key) e.key = *w.key;
      if (w.value) e.value = *w.value;
      edits.push_back(e);
    }
    ASSERT_TRUE(WriteProfileStrings(file, edits)) << ref.name;
    EXPECT_EQ(ReadFile(file), ReadFile(kData + "/" + ref.name + ".expected.ini")) << ref.name;
  }
}

TEST(ProfileWrite, BatchWithOneRefusedTextWritesNothing) {
  TempDir dir;
  const std::string file = WriteFile(dir / "SMSGW.INI", "[SMSGW]\nModem1=a\n");
  struct stat before {};
  ASSERT_EQ(stat(file.c_str(), &before), 0);
  EXPECT_FALSE(WriteProfileStrings(
      file,
      {{"SMSGW", "Modem1", "b"}, {"SMSGW", "Debug", "Yes\n[Evil]"}, {"MMSC", "WebPort", "1"}}));
  EXPECT_FALSE(TakeWriteProblem().empty());
  EXPECT_EQ(ReadFile(file), "[SMSGW]\nModem1=a\n");
  struct stat after {};
  ASSERT_EQ(stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_TRUE(WriteProfileStrings(file, {}));
  EXPECT_EQ(ReadFile(file), "[SMSGW]\nModem1=a\n");
}

TEST(ProfileWrite, RemovedKeysAndSectionsReadAsAbsent) {
  TempDir dir;
  std::string file = WriteFile(dir / "dup.ini", ReadFile(kData + "/duplicate_keys.ini"));
  ASSERT_TRUE(WriteProfileString(file, "S", "k", std::nullopt));
  EXPECT_EQ(ReadProfileString(file, "S", "k", "gone"), "gone");

  file = WriteFile(dir / "dups.ini", ReadFile(kData + "/duplicate_sections.ini"));
  ASSERT_TRUE(WriteProfileString(file, "S", std::nullopt, std::nullopt));
  EXPECT_EQ(ReadProfileString(file, "S", "x", "gone"), "gone");
  EXPECT_EQ(ReadProfileString(file, "T", "t"), "1");
}

TEST(ProfileWrite, RefusesTextThatWouldChangeTheFileStructure) {
  using namespace std::string_literals;
  struct Case {
    std::string section, key, value;
  } cases[] = {
      {"SMSGW", "Modem1", "x\r\n[SMSGW]\r\nWebPort=1"},
      {"SMSGW", "Modem1", "x\ny=1"},
      {"SMSGW", "Modem1", "x\ry=1"},
      {"SMSGW", "Modem1", "x\0y"s},
      {"SMSGW", "Mo\ndem1", "x"},
      {"SMSGW", "Mo\rdem1", "x"},
      {"SMSGW", "Mo\0dem1"s, "x"},
      {"SMSGW", "Mo=dem1", "x"},
      {"SMSGW", "Modem]1", "x"},
      {"SMSGW", "[Modem1", "x]"},  // would read back as a section header
      {"SMSGW", ";Modem1", "x"},   // would read back as a comment
      {"SMSGW", " #Modem1", "x"},
      {"SMSGW", "  ", "x"},
      {"SM]SGW", "Modem1", "x"},
      {"SMS\nGW", "Modem1", "x"},
      {"SMS\0GW"s, "Modem1", "x"},
      {"", "Modem1", "x"},
  };
  TempDir dir;
  const std::string original = "[SMSGW]\r\nModem1=old\r\n";
  std::string file = WriteFile(dir / "SMSGW.INI", original);
  struct stat before {};
  ASSERT_EQ(stat(file.c_str(), &before), 0);
  for (const Case& c : cases) {
    EXPECT_FALSE(
        WriteProfileString(file, c.section, std::string_view(c.key), std::string_view(c.value)))
        << c.section << "/" << c.key << "=" << c.value;
  }
  // Removal with a refused name is refused too.
  EXPECT_FALSE(WriteProfileString(file, "SM]SGW", std::nullopt, std::nullopt));
  EXPECT_FALSE(WriteProfileString(file, "SMSGW", std::string_view("a\nb"), std::nullopt));
  struct stat after {};
  ASSERT_EQ(stat(file.c_str(), &after), 0);
  EXPECT_EQ(ReadFile(file), original);
  EXPECT_EQ(after.st_ino, before.st_ino);  // not even rewritten
  EXPECT_FALSE(WriteProfileString(dir / "no/such/dir.ini", "S", "k", "v"));
}

TEST(ProfileWrite, KeepsModeOwnerWritesNoLinkAndLeavesNoTemporaryFile) {
  TempDir dir;
  std::string file = WriteFile(dir / "SMSGW.INI", "[SMSGW]\nModem1=a\n");
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  ASSERT_TRUE(WriteProfileString(file, "SMSGW", "Modem1", "b"));
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // A new file is created with the shared access, whatever the umask.
  mode_t old = umask(0);
  ASSERT_TRUE(WriteProfileString(dir / "NEW.INI", "A", "k", "v"));
  umask(old);
  ASSERT_EQ(stat((dir / "NEW.INI").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0660u);

  // A link is never written through (another member of the group may have planted it):
  // the write is refused, the link stays and the file it names is unchanged.
  ASSERT_EQ(symlink("SMSGW.INI", (dir / "link.ini").c_str()), 0);
  EXPECT_FALSE(WriteProfileString(dir / "link.ini", "SMSGW", "Modem1", "c"));
  ASSERT_EQ(lstat((dir / "link.ini").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadFile(file), "[SMSGW]\nModem1=b\n");
  ASSERT_TRUE(WriteProfileString(file, "SMSGW", "Modem1", "c"));

  // A temporary file left by a writer that died is replaced, then gone.
  WriteFile(dir / ".SMSGW.INI.tmp", "half a fi");
  ASSERT_TRUE(WriteProfileString(file, "SMSGW", "Modem1", "d"));
  EXPECT_NE(access((dir / ".SMSGW.INI.tmp").c_str(), F_OK), 0);
  EXPECT_EQ(ReadFile(file), "[SMSGW]\nModem1=d\n");
}

}  // namespace
}  // namespace vyk::config
