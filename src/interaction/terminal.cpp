// The user-interaction port for runs without a display.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "interaction/interaction.h"

namespace vyk {

namespace {

// Null for Icon::None, which Show uses to leave the word and its colon out of the title line.
const char* IconWord(Icon icon) {
  switch (icon) {
    case Icon::Error: return "Error";
    case Icon::Warning: return "Warning";
    case Icon::Information: return "Information";
    case Icon::Question: return "Question";
    case Icon::None: break;
  }
  return nullptr;
}

struct Choice {
  const char* label;
  char key;
  Answer answer;
};

// Each choice is picked by its lower-case first letter; the return after the switch gives a lone
// OK for a value outside the listed enumerators.
std::vector<Choice> ChoicesFor(Buttons b) {
  switch (b) {
    case Buttons::Ok: return {{"OK", 'o', Answer::Ok}};
    case Buttons::OkCancel: return {{"OK", 'o', Answer::Ok}, {"Cancel", 'c', Answer::Cancel}};
    case Buttons::YesNo: return {{"Yes", 'y', Answer::Yes}, {"No", 'n', Answer::No}};
    case Buttons::YesNoCancel:
      return {{"Yes", 'y', Answer::Yes}, {"No", 'n', Answer::No}, {"Cancel", 'c', Answer::Cancel}};
    case Buttons::RetryCancel:
      return {{"Retry", 'r', Answer::Retry}, {"Cancel", 'c', Answer::Cancel}};
  }
  return {{"OK", 'o', Answer::Ok}};
}

// Windows-style "\r\n" line breaks become plain newlines on the terminal.
std::string ForTerminal(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A lone '\r' becomes a newline and the '\r' of a pair is dropped: "a\r\nb\rc" gives
    // "a\nb\nc".
    if (text[i] == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') continue;
      out += '\n';
    } else {
      out += text[i];
    }
  }
  return out;
}

class TerminalInteraction final : public Interaction {
 public:
  Answer Show(const Message& m) override {
    const char* word = IconWord(m.icon);
    std::cerr << "[" << m.title << "]" << (word ? std::string(" ") + word + ":" : "") << "\n"
              << ForTerminal(m.text) << "\n";
    auto choices = ChoicesFor(m.buttons);
    // A single button needs no question, so an OK-only message never reads standard input.
    if (choices.size() == 1) return choices.front().answer;
    // No terminal to ask on: the safe answer, said aloud.
    Answer fallback = Answer::Cancel;
    // No wins over Cancel when both are offered: YesNoCancel falls back to No, while OkCancel and
    // RetryCancel fall back to Cancel.
    const char* fallbackLabel = "Cancel";
    for (auto& c : choices)
      if (c.answer == Answer::No) {
        fallback = Answer::No;
        fallbackLabel = "No";
      }
    // Standard input that is not a terminal, such as a pipe, is not read at all.
    if (!::isatty(STDIN_FILENO)) {
      std::cerr << "(no terminal to ask on: answered " << fallbackLabel << ")\n";
      return fallback;
    }
    for (;;) {
      std::cerr << "[";
      for (std::size_t i = 0; i < choices.size(); ++i)
        std::cerr << (i ? "/" : "") << choices[i].label;
      std::cerr << "]? " << std::flush;
      std::string line;
      // End of input or a read error ends the loop with the fallback instead of asking forever.
      if (!std::getline(std::cin, line)) {
        std::cerr << "\n(no answer: " << fallbackLabel << ")\n";
        return fallback;
      }
      if (line.empty()) continue;
      // Only the first character counts, case-folded: "YES", "y" and "yellow" all answer Yes; an
      // unknown key or an empty line asks again.
      char k = static_cast<char>(std::tolower(static_cast<unsigned char>(line[0])));
      for (auto& c : choices)
        if (c.key == k) return c.answer;
    }
  }

  // With no cursor on the terminal, the wait-cursor calls do nothing.
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}

  void ShowWaitDialog(std::string_view caption, std::string_view text) override {
    std::cerr << "[" << caption << "] " << ForTerminal(std::string(text)) << "\n";
  }
  void CloseWaitDialog() override {}

  // Without windows there is no viewer, and the desktop's program for the file's name may
  // be anything but a text viewer: the path is said instead.
  bool OpenInViewer(const std::string& path) override {
    std::cerr << path << ": not opened: there is no text viewer without the windows\n";
    return false;
  }
  bool OpenWithSystem(const std::string& path, const std::string& workingDirectory) override {
    // Started detached, so the caller does not wait for the program xdg-open picks.
    return StartDetached("xdg-open", path, workingDirectory);
  }
  void ShowMmsDetails(const std::string& headerPath) override {
    std::cerr << "MMS message details: " << headerPath << "\n";
  }
};

}  // namespace

std::unique_ptr<Interaction> MakeTerminalInteraction() {
  return std::make_unique<TerminalInteraction>();
}

}  // namespace vyk
