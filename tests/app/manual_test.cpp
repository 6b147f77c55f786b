// The user manual as the build places it beside the Console: a PDF of many pages, every
// screenshot it names embedded, and text that reads back (with pdftotext) with what a
// user looks for in it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace {

// Reads the whole file as bytes; a path that cannot be opened gives an empty string, which
// IsAPdfOfManyPages asserts against.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Counts the non-overlapping matches of pattern in text by walking a regex iterator from the start
// to the end.
std::size_t Count(const std::string& text, const std::regex& pattern) {
  return static_cast<std::size_t>(std::distance(
      std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()));
}

// The text of the PDF (pages `first` to `last`, 0 for all), or nothing without pdftotext.
std::string PdfText(int first = 0, int last = 0) {
  // -layout keeps each line's columns together, so a footer's title and page number stay on one
  // line for NumbersItsPages; -q silences pdftotext's own warnings.
  std::string command = "pdftotext -q -layout";
  // last is only used when first is positive, so PdfText() extracts every page and PdfText(3, 3)
  // extracts just page 3.
  if (first > 0) command += " -f " + std::to_string(first) + " -l " + std::to_string(last);
  // The manual's path is single-quoted for the shell; "-" sends the text to standard output, and
  // standard error is discarded.
  command += " '" + std::string(VYK_MANUAL_FILE) + "' - 2>/dev/null";
  std::string text;
  // If popen itself fails, text stays empty.
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) text.append(buffer, n);
    // A nonzero exit status, as when pdftotext is absent or rejects the file, discards any partial
    // output, so callers see an empty string rather than part of a document.
    if (::pclose(p) != 0) text.clear();
  }
  return text;
}

// Asks the shell whether pdftotext is on the PATH, so the tests that need it skip instead of
// failing.
bool HavePdfToText() { return std::system("command -v pdftotext >/dev/null 2>&1") == 0; }

// Matches each page object's "/Type /Page" but not the page tree's "/Type /Pages", because the
// character after "Page" must not be 's'.
const std::regex kPage("/Type /Page[^s]");

TEST(Manual, IsAPdfOfManyPages) {
  const std::string pdf = ReadAll(VYK_MANUAL_FILE);
  ASSERT_FALSE(pdf.empty()) << VYK_MANUAL_FILE;
  // rfind from position 0 can only match at the very start, so this requires the file to begin
  // with the PDF header.
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
  EXPECT_GT(Count(pdf, kPage), 20u);
}

// Every image the source names and the screenshot program made is in the PDF.
TEST(Manual, EmbedsTheScreenshots) {
  const std::string source = ReadAll(VYK_MANUAL_SOURCE);
  // Captures the path inside Markdown image syntax ![alt](path); group 1 is the referenced path.
  const std::regex image(R"(!\[[^\]]*\]\(([^)]+)\))");
  std::size_t present = 0;
  for (auto i = std::sregex_iterator(source.begin(), source.end(), image);
       i != std::sregex_iterator(); ++i) {
    // Only the file name is kept, because each image is looked up in the screenshots directory
    // whatever directory the source names.
    const std::string name = std::filesystem::path((*i)[1].str()).filename();
    // Images the source names but that were not produced are not counted, so the PDF is compared
    // only with screenshots that exist.
    if (std::filesystem::exists(std::filesystem::path(VYK_MANUAL_SHOTS) / name)) ++present;
  }
  EXPECT_GE(present, 10u) << "the screenshots the manual shows are not made any more";
  const std::string pdf = ReadAll(VYK_MANUAL_FILE);
  // An image with transparency brings its mask as an image object of its own.
  EXPECT_EQ(Count(pdf, std::regex("/Subtype /Image")) - Count(pdf, std::regex(R"(/SMask \d)")),
            present);
}

TEST(Manual, ReadsBackWithItsKeyTexts) {
  if (!HavePdfToText()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  const std::string text = PdfText();
  // With pdftotext known to be present, an empty result means it failed on this file.
  ASSERT_FALSE(text.empty());
  // Each phrase is searched for as a plain substring of the whole text, so a phrase the layout
  // breaks across two lines is not found.
  for (const char* wanted : {"User Manual",
                             "Contents",
                             "never sends a message itself",
                             "VykSMS.service",
                             "VykMMSC.service",
                             "vyksms",
                             "dialout",
                             "systemd-journal",
                             "pkexec",
                             "Select Modem",
                             "Modem Settings",
                             "Server Settings",
                             "Configuration Complete",
                             "Send Test Message",
                             "Status page",
                             "Modem page",
                             "Server page",
                             "Users page",
                             "2-Way page",
                             "Test Message page",
                             "Debug Logs page",
                             "Received SMS Messages",
                             "MMS Message Details",
                             "Event Log",
                             "30-day chart",
                             "Command editor",
                             "MM7 receiver settings",
                             "--status",
                             "--list KIND",
                             "--test-modem",
                             "--list-modems",
                             "--data-dir",
                             "--user-services",
                             "/INSTALLSERVICE",
                             "/dev/serial/by-id/",
                             "ID_MM_DEVICE_IGNORE",
                             "/etc/udev/rules.d/",
                             "Another application is already",
                             "systemctl status VykSMS.service",
                             "journalctl -t VykSMS",
                             "/var/log/journal/"})
    EXPECT_NE(text.find(wanted), std::string::npos) << wanted;
}

// Each page but the title page carries its number in the footer.
TEST(Manual, NumbersItsPages) {
  if (!HavePdfToText()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  // The count comes from the raw PDF's page objects, so the largest page checked below is the
  // document's last page.
  const std::size_t pages = Count(ReadAll(VYK_MANUAL_FILE), kPage);
  ASSERT_GT(pages, 3u);
  // The second, third and last pages are checked; page 1, the title page, is not.
  for (int page : {2, 3, static_cast<int>(pages)}) {
    const std::string text = PdfText(page, page);
    // "User Manual", one or more spaces, then the page number, with only whitespace after it;
    // without a multiline flag $ is the end of the text, so for page 3 the page must end with
    // something like "User Manual   3".
    const std::regex footer("User Manual +" + std::to_string(page) + R"(\s*$)");
    // On failure the last 200 characters of the page are printed, or the whole page when it is
    // shorter.
    EXPECT_TRUE(std::regex_search(text, footer))
        << "page " << page << ":\n"
        << text.substr(text.size() > 200 ? text.size() - 200 : 0);
  }
}

}  // namespace
