/*
 * Turns message boxes into single text lines and back. RelayLine writes the fields separated by
 * tabs, escaping title and text with Escape. ParseRelayed splits output into whole lines and
 * checks each with ParseLine, which uses Fields and Unescape, keeping only lines that pass.
 * RelayInteraction writes each box as a line to its descriptor and returns SafeAnswer for its
 * buttons.
 */
#include "service/relay.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace vyk::service {

namespace {

constexpr std::string_view kTag = "vyksms-box";
constexpr std::size_t kMaxLine = 64 * 1024;  // a longer line is not one of ours

void Escape(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
}

// Fails on a trailing lone backslash or any escape other than the four Escape writes, e.g. "a\x",
// so a damaged title or text rejects the whole line.
bool Unescape(std::string_view in, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '\\') {
      out += in[i];
      continue;
    }
    if (++i == in.size()) return false;
    switch (in[i]) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      default: return false;
    }
  }
  return true;
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = line.find('\t', start);
    // With no tab left, substr with npos takes the rest: "a\tb" gives two fields, and an empty
    // line gives one empty field.
    fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

bool ParseLine(std::string_view line, Message& m) {
  if (line.size() > kMaxLine) return false;
  std::vector<std::string_view> f = Fields(line);
  // Escaped title and text hold no raw tab, so any count other than five means the line is damaged
  // or foreign.
  if (f.size() != 5 || f[0] != kTag || f[1].size() != 1 || f[2].size() != 2) return false;
  if (f[1][0] < '0' || f[1][0] > '4') return false;
  for (char c : f[2])
    if (c != '0' && c != '1') return false;
  // Reset first, so members the line does not carry keep Message's defaults.
  m = Message{};
  m.icon = static_cast<Icon>(f[1][0] - '0');
  m.foreground = f[2][0] == '1';
  m.taskModal = f[2][1] == '1';
  return Unescape(f[3], m.title) && Unescape(f[4], m.text);
}

Answer SafeAnswer(Buttons b) {
  switch (b) {
    case Buttons::YesNo:
    case Buttons::YesNoCancel: return Answer::No;
    case Buttons::OkCancel:
    case Buttons::RetryCancel: return Answer::Cancel;
    case Buttons::Ok: break;
  }
  return Answer::Ok;
}

}  // namespace

std::string RelayLine(const Message& message) {
  std::string line(kTag);
  line += '\t';
  line += static_cast<char>('0' + static_cast<int>(message.icon));
  line += '\t';
  line += message.foreground ? '1' : '0';
  line += message.taskModal ? '1' : '0';
  line += '\t';
  Escape(line, message.title);
  line += '\t';
  Escape(line, message.text);
  line += '\n';
  return line;
}

std::vector<Message> ParseRelayed(std::string_view output) {
  std::vector<Message> boxes;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    // A final piece with no '\n', such as output cut at the capture limit, is dropped.
    if (end == std::string_view::npos) break;  // a line cut short is not a whole box
    Message m;
    if (ParseLine(output.substr(start, end - start), m)) boxes.push_back(std::move(m));
    start = end + 1;
  }
  return boxes;
}

RelayInteraction::RelayInteraction(int fd) : fd_(fd) {
  // A Console that stopped waiting has closed its end; writing must not end this copy.
  ::signal(SIGPIPE, SIG_IGN);
}

Answer RelayInteraction::Show(const Message& message) {
  const std::string line = RelayLine(message);
  std::string_view rest = line;
  while (!rest.empty()) {
    ssize_t n = ::write(fd_, rest.data(), rest.size());
    // EINTR retries; any other error drops the rest of the line.
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  // The answer is the same whether or not the line was written.
  return SafeAnswer(message.buttons);
}

}  // namespace vyk::service
