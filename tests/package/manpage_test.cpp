// The manual page packaging/vyksms-console.1 documents every switch and command that the
// built vyksms-console prints with --help, and names no option the program lacks. Options
// are compared by name, so the two texts may word their descriptions as they like.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace vyk {
namespace {

namespace fs = std::filesystem;

// Option names in plain text: "--word[-word]" and "-word" in lower case (commands and their
// options), "/WORD" and "-WORD" in upper case (the one-shot switches). An option stands
// after a line start, a blank, a comma or an opening bracket and before a blank, a comma, a
// closing bracket, a full stop or the end, so "one-shot" and "/var/lib/" are no options.
std::set<std::string> OptionNames(const std::string& text) {
  static const std::regex option(
      R"((^|[\s,\[(|])(--?[a-z][a-z0-9]*(?:-[a-z0-9]+)*|[-/][A-Z]+)(?=$|[\s,\])|.;]))");
  std::set<std::string> names;
  for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it)
    names.insert((*it)[2].str());
  return names;
}

// The text of roff source as a reader sees it, near enough to find option names: comment
// lines dropped, a request's name dropped and its quoted arguments unquoted, the escapes
// for a minus, a backslash and font changes resolved.
std::string RoffToText(const std::string& roff) {
  std::istringstream in(roff);
  std::string line, out;
  while (std::getline(in, line)) {
    if (line.rfind(".\\\"", 0) == 0 || line.rfind("'\\\"", 0) == 0) continue;
    if (!line.empty() && line[0] == '.') {
      std::size_t space = line.find(' ');
      line = space == std::string::npos ? "" : line.substr(space + 1);
      std::string unquoted;
      for (char c : line) unquoted += c == '"' ? ' ' : c;
      line = unquoted;
    }
    std::string text;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] != '\\' || i + 1 == line.size()) {
        text += line[i];
        continue;
      }
      char e = line[++i];
      if (e == '-') text += '-';
      else if (e == 'e') text += '\\';
      else if (e == 'f' && i + 1 < line.size()) ++i;     // \fB \fI \fR \fP
      else if (e == '(' && i + 2 < line.size()) i += 2;  // \(em and the like
      else if (e == '&') continue;
      else text += e;
    }
    out += text + "\n";
  }
  return out;
}

// The tag lines of the manual's .TP items: where it documents an option.
std::string TaggedLines(const std::string& roff) {
  std::istringstream in(roff);
  std::string line, tags;
  bool next = false;
  while (std::getline(in, line)) {
    if (next) tags += line + "\n";
    next = line == ".TP" || line.rfind(".TP ", 0) == 0;
  }
  return RoffToText(tags);
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Output {
  int code = -1;
  std::string out;
};

// Runs a shell command line and collects its standard output.
Output Capture(const std::string& command) {
  Output r;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int status = ::pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

std::string Console() {
  return (fs::read_symlink("/proc/self/exe").parent_path() / "vyksms-console").string();
}

std::string Joined(const std::set<std::string>& names) {
  std::string s;
  for (const auto& n : names) s += (s.empty() ? "" : " ") + n;
  return s;
}

TEST(OptionNames, FindsSwitchesCommandsAndTheirOptionsOnly) {
  struct Case {
    const char* text;
    std::set<std::string> names;
  } cases[] = {
      {"  /STOPSERVICE, -STOPSERVICE        stop both services\n",
       {"/STOPSERVICE", "-STOPSERVICE"}},
      {"  /INSTALLSERVICE, -INSTALLSERVICE, /I, -I\n",
       {"/INSTALLSERVICE", "-INSTALLSERVICE", "/I", "-I"}},
      {"  --status [--json]            print\n", {"--status", "--json"}},
      {"  --test-modem NAME [--pin PIN] test\n", {"--test-modem", "--pin"}},
      {"see --list-modems.", {"--list-modems"}},
      {"a one-shot switch; re-configure it", {}},
      {"The data directory is /var/lib/vyksms/ unless VYKSMS_DATA_DIR names another.", {}},
      {"Usage: vyksms-console [SWITCH]...", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(OptionNames(c.text), c.names) << c.text;
}

// Runs of blanks and line ends as one space, none at the ends.
std::string Squeezed(const std::string& text) {
  std::istringstream in(text);
  std::string word, out;
  while (in >> word) out += (out.empty() ? "" : " ") + word;
  return out;
}

TEST(RoffToText, ResolvesRequestsQuotesAndEscapes) {
  struct Case {
    const char* roff;
    const char* text;
  } cases[] = {
      {".BR /QUIET \", \" \\-QUIET \", \" /Q", "/QUIET , -QUIET , /Q"},
      {".B \\-\\-list\\-modems", "--list-modems"},
      {".BI \\-\\-test\\-modem \" name\" \" \\fR[\\fB\\-\\-pin\\fI pin\\fR]\"",
       "--test-modem name [--pin pin]"},
      {".\\\" --hidden in a comment", ""},
      {"text with \\e and \\(em dash", "text with \\ and dash"},
  };
  for (const Case& c : cases) EXPECT_EQ(Squeezed(RoffToText(c.roff)), c.text) << c.roff;
}

class ManualPage : public ::testing::Test {
 protected:
  void SetUp() override {
    roff_ = ReadWhole(VYK_MANPAGE_SOURCE);
    ASSERT_FALSE(roff_.empty()) << "cannot read " << VYK_MANPAGE_SOURCE;
    Output help = Capture(Quoted(Console()) + " --help");
    ASSERT_EQ(help.code, 0) << help.out;
    help_ = OptionNames(help.out);
    // A help text whose options the reader misses would make every comparison pass.
    ASSERT_TRUE(help_.count("--help") && help_.count("/MODEMTEST") && help_.count("-I"))
        << "options read from --help: " << Joined(help_);
  }

  std::string roff_;
  std::set<std::string> help_;
};

TEST_F(ManualPage, DocumentsEveryOptionOfHelp) {
  std::set<std::string> documented = OptionNames(RoffToText(roff_));
  std::set<std::string> missing;
  for (const auto& name : help_)
    if (!documented.count(name)) missing.insert(name);
  EXPECT_TRUE(missing.empty()) << "--help prints, the manual page lacks: " << Joined(missing);
}

TEST_F(ManualPage, DocumentsNoOptionTheProgramLacks) {
  std::set<std::string> tagged = OptionNames(TaggedLines(roff_));
  ASSERT_FALSE(tagged.empty());
  std::set<std::string> extra;
  for (const auto& name : tagged)
    if (!help_.count(name)) extra.insert(name);
  EXPECT_TRUE(extra.empty()) << "the manual page documents, --help lacks: " << Joined(extra);
}

TEST(ManualPageSource, FormatsWithoutWarnings) {
  if (Capture("command -v groff >/dev/null").code != 0) GTEST_SKIP() << "groff is not installed";
  Output r = Capture("groff -man -Tutf8 -ww -z " + Quoted(VYK_MANPAGE_SOURCE) + " 2>&1");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace vyk
