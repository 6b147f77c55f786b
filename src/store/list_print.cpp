/*
 * Opens the list of a kind on an in-memory control, which scans and sorts it as a window would. It
 * then writes the label and every row's escaped cells to the stream.
 */
#include "store/list_print.h"

#include "store/list_window_logic.h"

namespace vyk::store {

// The backslash is doubled, so an escaped tab "\t" cannot be confused with a backslash followed by
// a t.
std::string EscapedCell(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

int PrintStoreList(const std::string& kindName, std::FILE* out) {
  ListKind kind;
  if (!KindFromName(kindName, kind)) {
    std::fprintf(stderr,
                 "vyksms-console: --list needs one of outbound-sms, outbound-mms, received-sms, "
                 "received-mms\n");
    return 2;
  }
  MemoryListControl control;
  OpenListWindow(kind, control);
  std::fprintf(out, "%s\n", control.LabelText().c_str());
  int columns = static_cast<int>(Parameters(kind).columns.size());
  // Prints CellText, which is cut at the cell limit, so long fields come out shortened as the
  // window shows them.
  for (int row = 0; row < control.RowCount(); ++row) {
    std::string line;
    for (int column = 0; column < columns; ++column) {
      if (column) line += '\t';
      line += EscapedCell(CellText(kind, row, column));
    }
    std::fprintf(out, "%s\n", line.c_str());
  }
  // Returns exit code 1 when the final flush fails, such as on a full disk.
  return std::fflush(out) == 0 ? 0 : 1;
}

}  // namespace vyk::store
