// The message boxes of the elevated copy, carried back to the Console that started it.
//
// The elevated copy runs as another user under pkexec and may have no way to reach the
// user's display. Started with --relay-messages it therefore shows no box itself: each box
// becomes one line on its standard output, which the waiting Console reads through a pipe
// and shows through its own interaction port once the copy has ended. The user sees every
// box once, over the Console that asked for the operation, with or without a display for
// the copy.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "interaction/interaction.h"

namespace vyk::service {

// One box as a line: "vyksms-box", the icon, the style flags, the title and the text,
// separated by tabs, with backslash, tab, CR and LF escaped; ends in '\n'.
std::string RelayLine(const Message& message);

// The boxes found in what the copy wrote: lines that are not relay lines, or are damaged,
// are skipped. A relayed box always has the OK button alone (a question was answered by
// the copy with its safe default already). Never fails on any bytes.
std::vector<Message> ParseRelayed(std::string_view output);

// The port of a copy started with --relay-messages: every box is written to `fd` as a relay
// line; questions get their safe answer (No, else Cancel, else OK); the wait cursor and
// dialog do nothing; viewers are not started. A broken pipe (the Console gave up waiting)
// is ignored.
class RelayInteraction : public Interaction {
 public:
  explicit RelayInteraction(int fd = 1);
  Answer Show(const Message& message) override;
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
  void ShowWaitDialog(std::string_view, std::string_view) override {}
  void CloseWaitDialog() override {}
  bool OpenInViewer(const std::string&) override { return false; }
  bool OpenWithSystem(const std::string&, const std::string&) override { return false; }
  void ShowMmsDetails(const std::string&) override {}

 private:
  int fd_;
};

}  // namespace vyk::service
