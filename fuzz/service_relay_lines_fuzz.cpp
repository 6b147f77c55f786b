// The relay lines that the elevated copy writes and the Console reads back: whatever bytes
// come through the pipe, and the round trip of a box built from the input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "service/relay.h"

namespace {

bool SameBox(const vyk::Message& a, const vyk::Message& b) {
  return a.icon == b.icon && a.foreground == b.foreground && a.taskModal == b.taskModal &&
         a.title == b.title && a.text == b.text;
}

bool SameBoxes(const std::vector<vyk::Message>& a, const std::vector<vyk::Message>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!SameBox(a[i], b[i])) return false;
  return true;
}

// A relayed box is always a plain OK box of no owner.
bool Plain(const vyk::Message& m) {
  return m.buttons == vyk::Buttons::Ok && !m.owned && m.defaultButton == 1 &&
         static_cast<int>(m.icon) >= 0 && static_cast<int>(m.icon) <= 4;
}

constexpr std::size_t kLongestLine = 64 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view output(reinterpret_cast<const char*>(data), size);

  // Any bytes: the boxes found are plain, and written again they read back the same.
  const std::vector<vyk::Message> found = vyk::service::ParseRelayed(output);
  std::string again;
  for (const vyk::Message& m : found) {
    if (!Plain(m)) __builtin_trap();
    again += vyk::service::RelayLine(m);
  }
  if (!SameBoxes(vyk::service::ParseRelayed(again), found)) __builtin_trap();
  // Lines are read one by one: what follows a line end does not change the boxes before it.
  const std::size_t lastEnd = output.rfind('\n');
  if (lastEnd != std::string_view::npos) {
    const std::vector<vyk::Message> head =
        vyk::service::ParseRelayed(output.substr(0, lastEnd + 1));
    std::vector<vyk::Message> joined = head;
    for (vyk::Message& m : vyk::service::ParseRelayed(output.substr(lastEnd + 1)))
      joined.push_back(m);
    if (!SameBoxes(joined, found)) __builtin_trap();
  }

  // A box made from the input: byte 0 the icon, byte 1 the flags, then the title and the
  // text separated by the first 0x1F byte.
  if (size < 2) return 0;
  vyk::Message box;
  box.icon = static_cast<vyk::Icon>(data[0] % 5);
  box.foreground = data[1] & 1;
  box.taskModal = data[1] & 2;
  const std::string_view words = output.substr(2);
  const std::size_t cut = words.find('\x1f');
  box.title = std::string(words.substr(0, cut));
  box.text = cut == std::string_view::npos ? std::string() : std::string(words.substr(cut + 1));
  const std::string line = vyk::service::RelayLine(box);
  // One line, that reads back as the box, also after whatever the copy wrote before it.
  if (line.empty() || line.back() != '\n' || line.find('\n') != line.size() - 1) __builtin_trap();
  if (line.size() - 1 > kLongestLine) return 0;
  const std::vector<vyk::Message> alone = vyk::service::ParseRelayed(line);
  if (alone.size() != 1 || !SameBox(alone[0], box)) __builtin_trap();
  const std::vector<vyk::Message> after =
      vyk::service::ParseRelayed(std::string(output) + "\n" + line);
  if (after.empty() || !SameBox(after.back(), box)) __builtin_trap();
  return 0;
}
