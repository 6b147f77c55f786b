// Unit file text and its atomic writing.
#include "service/unit_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace vyk::service {
namespace {

// The description goes in as given and the executable path is wrapped in quotes because it holds a
// space; with no options the unit is wanted by multi-user.target.
TEST(UnitFile, TextOfAService) {
  EXPECT_EQ(ServiceUnitText("Vyk SMS Gateway Lite Edition", "/opt/vyk sms/bin/gatesvc"),
            "[Unit]\n"
            "Description=Vyk SMS Gateway Lite Edition\n"
            "\n"
            "[Service]\n"
            "Type=simple\n"
            "ExecStart=\"/opt/vyk sms/bin/gatesvc\"\n"
            "\n"
            "[Install]\n"
            "WantedBy=multi-user.target\n");
}

// Each path comes back in double quotes, with '"' and '\' given a backslash and '%' and '$'
// doubled, so systemd reads them literally; "/100%/x" becomes "/100%%/x" in quotes.
TEST(UnitFile, ExecutablePathIsQuotedAndEscaped) {
  struct Case {
    const char* path;
    const char* quoted;
  } cases[] = {
      {"/a b/gatesvc", "\"/a b/gatesvc\""}, {"/a\"b/x", "\"/a\\\"b/x\""},
      {"/a\\b/x", "\"/a\\\\b/x\""},         {"/100%/x", "\"/100%%/x\""},
      {"/$HOME/x", "\"/$$HOME/x\""},
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteExecArgument(c.path), c.quoted) << c.path;
  // A line break would end the line and let the rest become unit settings.
  EXPECT_EQ(QuoteExecArgument("/a\nExecStartPre=/bin/evil"), "");
  // An empty string is the refusal, and it applies to both arguments: a carriage return in the
  // path or a line break in the description makes the whole text empty.
  EXPECT_EQ(ServiceUnitText("x", "/a\rb"), "");
  EXPECT_EQ(ServiceUnitText("x\nUser=nobody", "/a"), "");
  // The description is not quoted, but its '%' is still doubled.
  EXPECT_NE(ServiceUnitText("50% name", "/a").find("Description=50%% name\n"), std::string::npos);
}

TEST(UnitFile, WriteReplacesWholeAndDeleteIsQuietWhenGone) {
  test::TempDir dir;
  ASSERT_EQ(WriteUnitFile(dir.path(), "VykSMS.service", "old\n"), 0);
  // A second write under the same name replaces the content outright rather than appending.
  ASSERT_EQ(WriteUnitFile(dir.path(), "VykSMS.service", "new\n"), 0);
  EXPECT_EQ(test::ReadFile(dir / "VykSMS.service"), "new\n");
  struct stat st {};
  ASSERT_EQ(::stat((dir / "VykSMS.service").c_str(), &st), 0);
  // The mask keeps the setuid, setgid and sticky bits, so the file must be exactly 0644.
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(DeleteUnitFile(dir.path(), "VykSMS.service"), 0);
  // Deleting a file that is already gone still returns 0.
  EXPECT_EQ(DeleteUnitFile(dir.path(), "VykSMS.service"), 0);
  EXPECT_NE(WriteUnitFile(dir / "missing", "VykSMS.service", "x"), 0);
  // Nothing but the files written is left behind (no temporary files).
  EXPECT_EQ(WriteUnitFile(dir.path(), "a.service", "a"), 0);
  int entries = 0;
  // Each entry adds one; after the delete only a.service may remain.
  for (auto& e : std::filesystem::directory_iterator(dir.path())) entries += !e.path().empty();
  EXPECT_EQ(entries, 1);
}

}  // namespace
}  // namespace vyk::service
