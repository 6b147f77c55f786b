/*
 * Tests how a received MMS header is loaded into a list of content objects, and how each object is
 * opened or refused. The fixture builds a store directory holding an M1 folder with five small
 * files. It installs a RecordingOpen port, which keeps each message box and each open request as a
 * string, so tests can compare exactly what would have been started. Tests write header files
 * beside M1, load them with LoadMmsDetails and pass the objects to ViewContentObject. Location
 * resolution is checked case by case against plain files, links inside and outside the store, and
 * paths that climb out of it.
 */
#include "store/mms_details.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "support/scripted_interaction.h"
#include "support/temp_dir.h"

namespace vyk::store {
namespace {

namespace fs = std::filesystem;

// Records where the desktop "open" would start in (the scripted port keeps only the path).
class RecordingOpen final : public Interaction {
 public:
  // Every box is answered with Ok and kept, so a test can check its text, icon, title and
  // ownership afterwards.
  Answer Show(const Message& m) override {
    shown.push_back(m);
    return Answer::Ok;
  }
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
  void ShowWaitDialog(std::string_view, std::string_view) override {}
  void CloseWaitDialog() override {}
  // Each start is recorded as a single string, so the tests see both the order of starts and the
  // directory a system open starts in. Both calls report success, so ViewContentObject treats the
  // start as done.
  bool OpenInViewer(const std::string& p) override {
    started.push_back("viewer " + p);
    return true;
  }
  bool OpenWithSystem(const std::string& p, const std::string& d) override {
    started.push_back("open " + p + " in " + d);
    return true;
  }
  void ShowMmsDetails(const std::string&) override {}
  std::vector<std::string> started;
  std::vector<Message> shown;
};

class MmsDetailsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The five files cover an image, a SMIL presentation, a part without an extension, a .txt file
    // and an untyped part, so that each opening choice is reached.
    fs::create_directories(mms + "M1");
    for (const char* f : {"M1/image.jpg", "M1/pres.smil", "M1/part1", "M1/notes.txt", "M1/plain"})
      test::WriteFile(mms + f, "x");
  }
  test::TempDir root;
  // Members are initialised in declaration order, so root must stand above mms, which is built
  // from it. The trailing slash lets mms + "M1" and mms + "M1.HDR" form paths directly.
  std::string mms = root / "MMS-IN/";
  RecordingOpen port;
  // Declared after port, so it is built after the port it is given and destroyed before it.
  ScopedUi scoped{port};
};

TEST_F(MmsDetailsTest, EntriesInHeaderOrderAndTheViewerChoice) {
  // The lower-case header name with extra spaces shows that matching ignores case and leading
  // blanks. The "; charset" parameter shows that the type ends at the next ';'. The From line
  // yields no entry.
  std::string header =
      "From: +1\r\n"
      "X-VykMMS-Content-Location: M1\\image.jpg;image/jpeg\r\n"
      "X-VykMMS-Content-Location: M1\\pres.smil;application/smil\r\n"
      "x-vykmms-content-location:   M1\\part1;text/plain; charset=utf-8\r\n"
      "X-VykMMS-Content-Location: M1\\notes.txt;text/plain\r\n"
      "X-VykMMS-Content-Location: M1\\plain\r\n";
  test::WriteFile(mms + "M1.HDR", header);
  MmsDetails d = LoadMmsDetails(mms + "M1.HDR");
  EXPECT_EQ(d.headerText, header);
  // With at least one object the first is selected; with none, selected is -1, as the next test
  // shows.
  EXPECT_EQ(d.selected, 0);
  std::vector<std::string> texts;
  for (const ContentObject& o : d.objects) texts.push_back(o.text);
  // Each text is the name after the last backslash, then the type in parentheses when one is
  // given, then a tab and the location exactly as written.
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "image.jpg (image/jpeg)\tM1\\image.jpg",
                       "pres.smil (application/smil)\tM1\\pres.smil",
                       "part1 (text/plain)\tM1\\part1",
                       "notes.txt (text/plain)\tM1\\notes.txt",
                       "plain\tM1\\plain",
                   }));

  std::vector<ViewResult> results;
  for (const ContentObject& o : d.objects) results.push_back(ViewContentObject(o, mms));
  // By these expectations, the SMIL file and the extension-less text part go to the viewer, while
  // the image, the .txt file and the untyped part are opened by the system.
  EXPECT_EQ(results, (std::vector<ViewResult>{ViewResult::SystemOpen, ViewResult::TextViewer,
                                              ViewResult::TextViewer, ViewResult::SystemOpen,
                                              ViewResult::SystemOpen}));
  // Backslashes in the location become slashes under the store. A system open starts in the
  // object's own directory, written without a trailing slash.
  EXPECT_EQ(port.started, (std::vector<std::string>{
                              "open " + mms + "M1/image.jpg in " + mms + "M1",
                              "viewer " + mms + "M1/pres.smil",
                              "viewer " + mms + "M1/part1",
                              "open " + mms + "M1/notes.txt in " + mms + "M1",
                              "open " + mms + "M1/plain in " + mms + "M1",
                          }));
}

TEST_F(MmsDetailsTest, HeaderWindowAndMissingHeader) {
  // A header that does not exist gives empty text, no objects and no selection, rather than an
  // error.
  MmsDetails none = LoadMmsDetails(mms + "missing.HDR");
  EXPECT_EQ(none.headerText, "");
  EXPECT_TRUE(none.objects.empty());
  EXPECT_EQ(none.selected, -1);

  // The spaces and newline take 8181 bytes, and the 40-byte location line follows them. Only 8191
  // bytes are kept, so just 10 bytes of that line are read and no location is parsed.
  std::string big = std::string(8180, ' ') + "\nX-VykMMS-Content-Location: M1\\image.jpg\n";
  test::WriteFile(mms + "big.HDR", big);
  MmsDetails d = LoadMmsDetails(mms + "big.HDR");
  EXPECT_EQ(d.headerText.size(), 8191u);
  EXPECT_TRUE(d.objects.empty());  // the line lies beyond the 8191 bytes
}

TEST_F(MmsDetailsTest, LocationsOutsideTheStoreAreNeverOpenedAndTheUserIsTold) {
  fs::create_directories(root / "outside");
  test::WriteFile(root / "outside/secret", "x");
  // Four links: one to a file outside the store, one to a directory outside it, a relative one to
  // image.jpg that stays inside, and one whose target does not exist.
  ASSERT_EQ(::symlink((root / "outside/secret").c_str(), (mms + "M1/link").c_str()), 0);
  ASSERT_EQ(::symlink((root / "outside").c_str(), (mms + "M1/dirlink").c_str()), 0);
  ASSERT_EQ(::symlink("image.jpg", (mms + "M1/inner").c_str()), 0);
  ASSERT_EQ(::symlink("gone.jpg", (mms + "M1/dangling").c_str()), 0);

  const std::string outside =
      " is not opened: its location lies outside the received MMS directory.";
  struct Case {
    const char* location;
    LocationProblem problem;
    const char* box;
  };
  // Each case gives a location, the problem it must cause, and the name the box shows, which is
  // the part after the last slash or backslash. Absolute paths, drive letters, "..", "." and links
  // that leave the store count as outside. A location that stays inside but is not there counts as
  // missing.
  const Case cases[] = {
      {"../../etc/passwd", LocationProblem::Outside, "passwd"},
      {"/etc/passwd", LocationProblem::Outside, "passwd"},
      {"\\etc\\passwd", LocationProblem::Outside, "passwd"},
      {"..\\..\\etc\\passwd", LocationProblem::Outside, "passwd"},
      {"M1\\..\\..\\outside\\secret", LocationProblem::Outside, "secret"},
      {"M1/../../outside/secret", LocationProblem::Outside, "secret"},
      {"C:\\Windows\\win.ini", LocationProblem::Outside, "win.ini"},
      {"M1\\link", LocationProblem::Outside, "link"},
      {"M1\\dirlink\\secret", LocationProblem::Outside, "secret"},
      {"M1\\dirlink\\nothing", LocationProblem::Outside, "nothing"},  // leaves through the link
      {"..", LocationProblem::Outside, ".."},
      {".", LocationProblem::Outside, "."},
      {"M1\\missing.jpg", LocationProblem::Missing, "missing.jpg"},
      {"M9\\x.jpg", LocationProblem::Missing, "x.jpg"},
      {"M1\\dangling", LocationProblem::Missing, "dangling"},
  };
  for (const Case& c : cases) {
    LocationProblem problem = LocationProblem::None;
    EXPECT_FALSE(ResolveContentLocation(mms, c.location, &problem)) << c.location;
    EXPECT_EQ(problem, c.problem) << c.location;
    port.shown.clear();
    // The text/plain type is appended so that only the location can cause the refusal.
    ContentObject o = MakeContentObject(std::string(c.location) + ";text/plain");
    ViewResult expected =
        c.problem == LocationProblem::Missing ? ViewResult::Missing : ViewResult::Outside;
    EXPECT_EQ(ViewContentObject(o, mms), expected) << c.location;
    ASSERT_EQ(port.shown.size(), 1u) << c.location;
    std::string text =
        std::string(c.box) + (c.problem == LocationProblem::Missing ? " does not exist." : outside);
    EXPECT_EQ(port.shown[0].text, text);
    EXPECT_EQ(port.shown[0].icon, Icon::Error);
    EXPECT_EQ(port.shown[0].title, kProductTitle);
    EXPECT_TRUE(port.shown[0].owned);
  }
  // No refused location ever reached the viewer or a system open.
  EXPECT_TRUE(port.started.empty());

  // An empty location has no name: the box names the location, which is empty too.
  LocationProblem problem = LocationProblem::None;
  // An empty location is reported as outside, not as missing.
  EXPECT_FALSE(ResolveContentLocation(mms, "", &problem));
  EXPECT_EQ(problem, LocationProblem::Outside);

  // No store directory at all: nothing in it exists.
  EXPECT_FALSE(ResolveContentLocation(root / "nostore/", "M1\\image.jpg", &problem));
  EXPECT_EQ(problem, LocationProblem::Missing);

  // Inside the store, ".." steps and links that stay inside are fine.
  EXPECT_EQ(ResolveContentLocation(mms, "M1\\..\\M1\\.\\image.jpg", &problem),
            mms + "M1/image.jpg");
  EXPECT_EQ(problem, LocationProblem::None);
  // The doubled separator collapses. The path of the inner link is returned as the link itself,
  // not its image.jpg target, and the overload without a problem pointer is used.
  EXPECT_EQ(ResolveContentLocation(mms, "M1//inner"), mms + "M1/inner");
  // A location with no problem gives no text.
  EXPECT_EQ(LocationProblemText("a", LocationProblem::None), "");
}

TEST(ContentObject, NameTypeAndPath) {
  // Only the first field after the location is the type; the name= parameter after it plays no
  // part in the text.
  ContentObject o = MakeContentObject("dir\\sub\\a.gif;image/gif;name=a.gif");
  EXPECT_EQ(o.text, "a.gif (image/gif)\tdir\\sub\\a.gif");
  EXPECT_EQ(o.location, "dir\\sub\\a.gif");
  EXPECT_EQ(o.name, "a.gif");
  // Without a backslash, the whole location is the name. An empty type after ';' shows no
  // parentheses.
  EXPECT_EQ(MakeContentObject("noslash").text, "noslash\tnoslash");
  EXPECT_EQ(MakeContentObject("x;").text, "x\tx");
  std::string longType(200, 't');
  // A 200-character type is cut to 149 characters in the text.
  EXPECT_EQ(MakeContentObject("x;" + longType).text, "x (" + std::string(149, 't') + ")\tx");
}

}  // namespace
}  // namespace vyk::store
