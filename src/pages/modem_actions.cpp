#include "pages/modem_actions.h"

#include "modem/error_codes.h"
#include "modem/modem_test.h"

namespace vyk::pages {

modem::TestOutcome TestModemForPage(const std::string& modemName, const std::string& pin,
                                    const modem::TranscriptSink& transcript,
                                    const modem::CancelToken* cancel) {
  modem::ModemTestOptions options;
  options.owned = true;
  options.transcript = transcript;
  options.cancel = cancel;
  return modem::RunModemTest(modemName, pin, options);
}

bool TestConnectionForPage(const modem::GprsTestInput& input, const modem::GprsTestHooks& hooks) {
  return modem::StartGprsTest(input, hooks) == modem::TestOutcome::Passed;
}

namespace {

// Control characters other than line ends shown as "<ESC>", "<1A>"...
std::string Printable(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c == 27) {
      out += "<ESC>";
    } else if (c < 32 || c == 127) {
      out += '<';
      out += kHex[c >> 4];
      out += kHex[c & 15];
      out += '>';
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace

std::vector<TranscriptLine> TranscriptLines(modem::TranscriptKind kind, std::string_view text) {
  std::vector<TranscriptLine> lines;
  switch (kind) {
    case modem::TranscriptKind::Sent: {
      std::string_view command = text;
      while (!command.empty() && (command.back() == '\r' || command.back() == '\n')) command.remove_suffix(1);
      lines.push_back({TranscriptLine::Sent, Printable(command)});
      break;
    }
    case modem::TranscriptKind::Received:
    case modem::TranscriptKind::ReadFailed: {
      std::size_t start = 0;
      while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty()) {
          lines.push_back({TranscriptLine::Received, Printable(line)});
          std::string meaning = modem::DescribeModemError(line);
          if (!meaning.empty()) lines.push_back({TranscriptLine::Note, meaning});
        }
        start = end + 1;
      }
      if (kind == modem::TranscriptKind::ReadFailed)
        lines.push_back({TranscriptLine::Note, "(the line reported a read error)"});
      else if (lines.empty())
        lines.push_back({TranscriptLine::Note, "(no answer)"});
      break;
    }
  }
  return lines;
}

}  // namespace vyk::pages
