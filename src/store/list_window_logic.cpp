/*
 * Holds one list per message kind in process-wide state guarded by a recursive lock, fills it by
 * scanning the kind's store directory, and drives a ListControl from it. OpenListWindow scans and
 * sorts afresh, RefreshList rescans while at most one row is selected, SortList reorders in place,
 * and DeleteSelected removes files and rows together. Row i of the control stands for entry i of
 * the list, so each step that changes entries also updates the control's rows. Deletions that may
 * succeed later are retried on detached threads counted in a global.
 */
#include "store/list_window_logic.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <thread>

#include "config/directories.h"
#include "config/fileops.h"
#include "config/safe_files.h"
#include "config/text.h"
#include "interaction/interaction.h"
#include "store/scan.h"

namespace vyk::store {

namespace {

// The list and its sort state share one lock. It is recursive, so a thread that already holds it,
// like the model reading a cell, can lock it again.
struct ListState {
  std::recursive_mutex lock;
  StoreList list;
  // Sort state: +n is ascending and -n descending by column n; 0 keeps the scan order.
  int sortState = 0;
};

// Four states are indexed by the kind's value. call_once sets their initial sort states exactly
// once, even when threads ask for them together.
ListState& State(ListKind kind) {
  static ListState states[4];
  static std::once_flag once;
  std::call_once(once, [] {
    for (int k = 0; k < 4; ++k)
      states[k].sortState = Parameters(static_cast<ListKind>(k)).initialSortState;
  });
  return states[static_cast<int>(kind)];
}

// The retry timing, in milliseconds: give up after 120000 and pause 5000 between attempts;
// SetDeleteRetryTiming changes both.
std::atomic<long long> g_boundMs{120000};
std::atomic<long long> g_retryPauseMs{5000};
std::atomic<int> g_retryThreads{0};

int ColumnCount(ListKind kind) { return static_cast<int>(Parameters(kind).columns.size()); }

// The relative path of the first selected row, if there is one within the list.
std::optional<std::string> SelectedPath(const ListState& s, const ListControl& c) {
  // The row is checked against Count, since the control's selection may name a row the list does
  // not have.
  int row = c.FirstSelected();
  if (row < 0 || static_cast<std::size_t>(row) >= s.list.Count()) return std::nullopt;
  return std::string(s.list.entries[static_cast<std::size_t>(row)].RelativePath());
}

// Selects the row of a remembered path again, or nothing with the first row in view.
void RestoreSelection(const ListState& s, ListControl& c, const std::optional<std::string>& path) {
  c.ClearSelection();
  if (path) {
    for (std::size_t i = 0; i < s.list.Count(); ++i) {
      // Paths are compared without letter case, so an entry still matches when only its case
      // differs between scans.
      if (config::EqualNoCase(s.list.entries[i].RelativePath(), *path)) {
        c.SelectRow(static_cast<int>(i));
        c.EnsureVisible(static_cast<int>(i));
        return;
      }
    }
  }
  // With no match, the selection stays cleared and the list scrolls to its top.
  c.EnsureVisible(0);
}

// A state of 0, or one beyond the column count (6 with five columns), keeps the scan order; -4
// sorts by column 4, descending.
void SortByState(ListKind kind, std::vector<StoreEntry>& entries, int state) {
  int column = std::abs(state);
  if (state == 0 || column > ColumnCount(kind)) return;
  SortEntries(entries, column, state > 0);
}

void SetLabel(ListKind kind, ListControl& c) {
  std::string text = LabelText(kind);
  // The label is only written when its text differs, ignoring case, so a refresh that changes
  // nothing leaves it alone.
  if (!config::EqualNoCase(c.LabelText(), text)) c.SetLabelText(text);
}

// Runs on a detached thread with its own copy of the path. It removes the file until it is gone or
// the bound has passed, pausing only when an attempt left the file in place. The thread count is
// lowered on either outcome.
void RetryDelete(std::string path) {
  auto start = std::chrono::steady_clock::now();
  auto bound = std::chrono::milliseconds(g_boundMs.load());
  auto pause = std::chrono::milliseconds(g_retryPauseMs.load());
  while (config::FileExists(path) && std::chrono::steady_clock::now() - start < bound) {
    config::RemoveFile(path);
    if (config::FileExists(path)) std::this_thread::sleep_for(pause);
  }
  --g_retryThreads;
}

// True when a file carries the immutable or append-only attribute, which keeps it from being
// deleted until the attribute is cleared (the file is opened without following a link and
// without blocking, and only its attributes are read).
bool Immutable(const std::string& path) {
  // O_NOFOLLOW makes a symbolic link fail to open, which counts as not immutable; O_NONBLOCK keeps
  // the open from waiting, for example on a FIFO.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  int flags = 0;
  bool held =
      ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
  ::close(fd);
  return held;
}

enum class Deletion { Deleted, Retrying, Failed };

// Deletes one file. What may pass (the file busy, or immutable) is left to a thread of its
// own that keeps trying; what cannot (no right to delete, a read-only file system) is added
// to `failures` at once.
Deletion DeleteWithRetry(const std::string& path, std::vector<DeleteFailure>& failures) {
  if (config::RemoveFile(path)) return Deletion::Deleted;
  // errno is saved right after the failed removal, before Immutable's calls can change it.
  int error = errno;
  // Only a busy file, or one refused because of the immutable or append-only attribute, is
  // retried; any other error fails at once.
  if (error == EBUSY || (error == EPERM && Immutable(path))) {
    // The count is raised before the thread starts, so the thread's decrement can never come
    // first. If the thread cannot be created, the count is lowered again and the saved error is
    // reported as a failure.
    ++g_retryThreads;
    try {
      std::thread(RetryDelete, path).detach();
      return Deletion::Retrying;
    } catch (const std::exception&) {
      --g_retryThreads;
    }
  }
  failures.push_back({path, std::strerror(error)});
  return Deletion::Failed;
}

// The content directory of a received MMS: the header path without its extension, only
// when that leaves a name of its own (a header named ".HDR" has none).
std::optional<std::string> ContentDirectory(const std::string& headerPath) {
  // Example: "/s/123.HDR" gives "/s/123"; "/s/.HDR" gives nothing, as its dot follows the slash;
  // "a.b/c" gives nothing, as its last dot comes before the slash.
  std::size_t dot = headerPath.rfind('.');
  std::size_t slash = headerPath.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot <= slash + 1))
    return std::nullopt;
  // Covers a bare ".HDR" that has no slash at all.
  if (dot == 0) return std::nullopt;
  return headerPath.substr(0, dot);
}

// Deletes the files of one message; true when its row is to go (its message file is gone or
// being retried), false when the message file stays for good.
bool DeleteMessageFiles(ListKind kind, const std::string& full,
                        std::vector<DeleteFailure>& failures) {
  switch (kind) {
    case ListKind::OutboundSms:
    case ListKind::ReceivedSms: return DeleteWithRetry(full, failures) != Deletion::Failed;
    case ListKind::OutboundMms: {
      // Whether the control file is deleted does not decide the row; a failure there only adds to
      // the failures.
      bool goes = DeleteWithRetry(full, failures) != Deletion::Failed;
      DeleteWithRetry(ControlFilePath(full), failures);
      return goes;
    }
    case ListKind::ReceivedMms:
      // No retry here: a header that stays is reported, and its content stays with it.
      if (!config::RemoveFile(full)) {
        failures.push_back({full, std::strerror(errno)});
        return false;
      }
      // The content tree goes only once its header is gone, and the result of removing it is not
      // checked.
      if (auto dir = ContentDirectory(full)) config::RemoveTree(*dir);
      return true;
  }
  return true;
}

}  // namespace

// Indexed by the kind's value, so the order must follow ListKind. Each entry holds the title, the
// column titles, the scan, the base directory, the initial sort state, the label prefix and the
// label shown for an empty list. The initial state 4 is the time column: ascending for the queues,
// descending (-4) for received messages.
const ListParameters& Parameters(ListKind kind) {
  static const ListParameters params[4] = {
      {"Outbound SMS Queue",
       {"ID", "Submit User", "Recipient", "Submit Time", "Status"},
       [](StoreList& l) { ScanOutboundSmsQueue(l); },
       [] { return config::OutboundSmsQueueDir(); },
       4,
       "Outbound SMS Message Queue:  ",
       "Empty"},
      {"Outbound MMS Queue",
       {"ID", "Sender", "Recipient", "Submit Time", "Status"},
       [](StoreList& l) { ScanOutboundMmsQueue(l); },
       [] { return config::OutboundMmsQueueDir(); },
       4,
       "Outbound MMS Message Queue:  ",
       "Empty"},
      {"Received SMS Messages",
       {"ID", "Sender", "Recipient", "Receive Time", "Status", "Text"},
       [](StoreList& l) { ScanReceivedSms(l); },
       [] { return config::ReceivedSmsDir(); },
       -4,
       "Received SMS Messages:  ",
       "None"},
      {"Received MMS Messages",
       {"ID", "Sender", "Recipient", "Receive Time", "Subject"},
       [](StoreList& l) { ScanReceivedMms(l); },
       [] { return config::ReceivedMmsDir(); },
       -4,
       "Received MMS Messages:  ",
       "None"},
  };
  return params[static_cast<int>(kind)];
}

const char* KindName(ListKind kind) {
  // Same order as Parameters.
  static const char* names[4] = {"outbound-sms", "outbound-mms", "received-sms", "received-mms"};
  return names[static_cast<int>(kind)];
}

// The match ignores case; on failure, kind is left unchanged.
bool KindFromName(const std::string& name, ListKind& kind) {
  for (int k = 0; k < 4; ++k) {
    if (config::EqualNoCase(name, KindName(static_cast<ListKind>(k)))) {
      kind = static_cast<ListKind>(k);
      return true;
    }
  }
  return false;
}

int ColumnWidth(ListKind kind, int column, int clientWidth) {
  // Every column but the last gets a sixth of the client width, and the last gets the whole width.
  // With a client width of 600 and five columns, that is 100 each, then 600.
  return column == ColumnCount(kind) - 1 ? clientWidth : clientWidth / 6;
}

std::string LabelText(ListKind kind) {
  const ListParameters& p = Parameters(kind);
  unsigned total = ListTotal(kind);
  if (total == 0) return std::string(p.labelPrefix) + p.emptyLabel;
  char count[64];
  // Example: a total of 1 gives "1 message", 3 gives "3 messages".
  std::snprintf(count, sizeof count, "%u message%s", total, total > 1 ? "s" : "");
  return std::string(p.labelPrefix) + count;
}

void OpenListWindow(ListKind kind, ListControl& c) {
  ListState& s = State(kind);
  {
    std::lock_guard lock(s.lock);
    // Cleared first, so the list stays empty if the scan throws bad_alloc.
    s.list.Clear();
    try {
      StoreList fresh;
      Parameters(kind).scan(fresh);
      // Sorts by column 4 in the direction of the kind's initial sort state, whatever the current
      // sortState is.
      SortEntries(fresh.entries, 4, Parameters(kind).initialSortState > 0);
      s.list = std::move(fresh);
    } catch (const std::bad_alloc&) {
      s.list.Clear();
    }
    // The row count is set while the lock is held, so a cell read cannot meet a control that
    // disagrees with the list.
    c.SetRowCount(static_cast<int>(s.list.Count()));
    c.ClearSelection();
    c.EnsureVisible(0);
  }
  SetLabel(kind, c);
}

void RefreshList(ListKind kind, ListControl& c) {
  ListState& s = State(kind);
  // With several rows selected, the refresh is skipped so the selection survives. The count is
  // checked again under the lock, because the scan runs unlocked and the selection may change
  // meanwhile.
  if (c.SelectedCount() > 1) return;
  StoreList fresh;
  try {
    // The scan and sort run without the lock, so cell reads are not held up by disk access.
    Parameters(kind).scan(fresh);
    SortByState(kind, fresh.entries, SortState(kind));
  } catch (const std::bad_alloc&) {
    return;
  }
  {
    std::lock_guard lock(s.lock);
    // Total is updated even when the entries are kept.
    s.list.Total = fresh.Total;
    if (c.SelectedCount() <= 1) {
      // The path is read before the swap, while the selected row still refers to the old entries.
      std::optional<std::string> path = SelectedPath(s, c);
      s.list.entries.swap(fresh.entries);
      c.SetRowCount(static_cast<int>(s.list.Count()));
      // Passes Count, one past the last row; the controls ignore rows out of range.
      c.RedrawRows(0, static_cast<int>(s.list.Count()));
      RestoreSelection(s, c, path);
    }
  }
  SetLabel(kind, c);
}

void SortList(ListKind kind, ListControl& c, int column) {
  ListState& s = State(kind);
  std::lock_guard lock(s.lock);
  std::optional<std::string> path = SelectedPath(s, c);
  if (s.list.Count() > 0 && column >= 0 && column < ColumnCount(kind)) {
    // Clicking the column that is sorted ascending flips it to descending, and any other click
    // sorts ascending. From state 2, a click on index 1 gives -2, and another click gives 2.
    s.sortState = s.sortState == column + 1 ? -(column + 1) : column + 1;
    SortEntries(s.list.entries, column + 1, s.sortState > 0);
  }
  // The redraw and reselection happen even when nothing was sorted.
  c.RedrawRows(0, static_cast<int>(s.list.Count()));
  RestoreSelection(s, c, path);
}

void OpenSelected(ListKind kind, ListControl& c) {
  // The focus is given first, so the list gets it even when no row is selected.
  c.Focus();
  ListState& s = State(kind);
  std::lock_guard lock(s.lock);
  std::optional<std::string> path = SelectedPath(s, c);
  if (!path) return;
  std::string full = Parameters(kind).baseDirectory() + *path;
  switch (kind) {
    // An outbound MMS opens its control file rather than the message file.
    case ListKind::OutboundMms: Ui().OpenInViewer(ControlFilePath(full)); break;
    case ListKind::ReceivedMms: Ui().ShowMmsDetails(full); break;
    default: Ui().OpenInViewer(full); break;
  }
}

void DeleteSelected(ListKind kind, ListControl& c) {
  c.Focus();
  ListState& s = State(kind);
  std::lock_guard lock(s.lock);
  int selected = c.SelectedCount();
  if (selected <= 0) return;
  char question[64];
  if (selected == 1) std::snprintf(question, sizeof question, "Delete Message?");
  else
    std::snprintf(question, sizeof question, "Delete %u messages?",
                  static_cast<unsigned>(selected));
  if (Ask(question, Buttons::YesNo) != Answer::Yes) return;

  std::string base = Parameters(kind).baseDirectory();
  std::vector<DeleteFailure> failures;
  // Each pass takes the first selected row and removes it from the selection. A deleted row is
  // erased, moving later rows up; a kept row is deselected. So the loop ends once no row is
  // selected.
  for (;;) {
    int row = c.FirstSelected();
    if (row < 0 || static_cast<std::size_t>(row) >= s.list.Count()) break;
    auto it = s.list.entries.begin() + row;
    if (DeleteMessageFiles(kind, base + std::string(it->RelativePath()), failures)) {
      // The entry and the control's row go together, keeping row indexes in step.
      s.list.entries.erase(it);
      c.DeleteRow(row);
    } else {
      c.DeselectRow(row);  // stays listed, out of the loop's way
    }
  }
  // All failures are shown in one message after the loop.
  if (!failures.empty()) ShowOwned(DeleteFailuresText(failures), Icon::Error);
}

std::string DeleteFailuresText(const std::vector<DeleteFailure>& failures) {
  // Lines end in CRLF, and only the first kListedFailures are named. With a limit of 10, 13
  // failures give 10 lines, then "... and 3 more".
  std::string text = failures.size() == 1 ? "This file could not be deleted:"
                                          : "These files could not be deleted:";
  text += "\r\n";
  for (std::size_t i = 0; i < failures.size() && i < kListedFailures; ++i)
    text += "\r\n" + failures[i].path + ": " + failures[i].reason;
  if (failures.size() > kListedFailures) {
    char more[64];
    std::snprintf(more, sizeof more, "\r\n... and %zu more", failures.size() - kListedFailures);
    text += more;
  }
  return text;
}

std::string WholeCellText(ListKind kind, int row, int column) {
  ListState& s = State(kind);
  std::lock_guard lock(s.lock);
  if (row < 0 || static_cast<std::size_t>(row) >= s.list.Count() || column < 0 ||
      column >= ColumnCount(kind))
    return {};
  // Fields are numbered from 1, so column 0 reads Field(1).
  return std::string(
      s.list.entries[static_cast<std::size_t>(row)].Field(static_cast<std::size_t>(column) + 1));
}

std::string CellText(ListKind kind, int row, int column) {
  ListState& s = State(kind);
  std::lock_guard lock(s.lock);
  if (row < 0 || static_cast<std::size_t>(row) >= s.list.Count() || column < 0 ||
      column >= ColumnCount(kind))
    return {};
  std::string_view text =
      s.list.entries[static_cast<std::size_t>(row)].Field(static_cast<std::size_t>(column) + 1);
  // The text is cut at kCellTextLimit bytes, then backed off over continuation bytes (10xxxxxx) to
  // the lead byte of the character. If the byte at the limit continues a character that starts one
  // byte earlier, the cut moves back by one.
  if (text.size() > kCellTextLimit) {
    std::size_t cut = kCellTextLimit;
    // Never end in the middle of a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text = text.substr(0, cut);
  }
  return std::string(text);
}

int SortState(ListKind kind) {
  std::lock_guard lock(State(kind).lock);
  return State(kind).sortState;
}

void SetSortState(ListKind kind, int state) {
  std::lock_guard lock(State(kind).lock);
  State(kind).sortState = state;
}

std::size_t ListCount(ListKind kind) {
  std::lock_guard lock(State(kind).lock);
  return State(kind).list.Count();
}

unsigned ListTotal(ListKind kind) {
  std::lock_guard lock(State(kind).lock);
  return State(kind).list.Total;
}

// The model holds this lock across its CellText call, which locks it again on the same thread.
std::recursive_mutex& ListLock(ListKind kind) { return State(kind).lock; }

// Only retry threads started afterwards see the new values; running threads have already read
// theirs.
void SetDeleteRetryTiming(const DeleteRetryTiming& timing) {
  g_boundMs = timing.bound.count();
  g_retryPauseMs = timing.retryPause.count();
}

int RunningRetryThreads() { return g_retryThreads.load(); }

}  // namespace vyk::store
