// The logic of the four message list windows (outbound SMS queue, outbound MMS queue,
// received SMS, received MMS): one design with four parameter sets. Each window kind keeps
// its entry list, its sort state and its lock for the life of the process. The lock is
// re-entrant: the delete question and the MMS details dialog run nested event loops in
// which the same window's timer and cell requests come back on the same thread.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "store/entry.h"
#include "store/list_control.h"

namespace vyk::store {

enum class ListKind { OutboundSms, OutboundMms, ReceivedSms, ReceivedMms };

// The window refreshes itself with this period (its timer is the window's business).
inline constexpr int kListRefreshPeriodMs = 60000;
// A cell shows at most this many bytes (cut at a character boundary).
inline constexpr std::size_t kCellTextLimit = 499;

struct ListParameters {
  const char* title;
  std::vector<const char*> columns;
  void (*scan)(StoreList&);
  std::string (*baseDirectory)();  // ends in '/'
  int initialSortState;            // +n ascending, -n descending by column n (1-based)
  const char* labelPrefix;
  const char* emptyLabel;
};

const ListParameters& Parameters(ListKind kind);
// The names of the headless listing: "outbound-sms", "outbound-mms", "received-sms",
// "received-mms".
const char* KindName(ListKind kind);
bool KindFromName(const std::string& name, ListKind& kind);

// Column widths: every column but the last is a sixth of the client width, the last as
// wide as the whole client area.
int ColumnWidth(ListKind kind, int column, int clientWidth);

// Opening: a fresh scan sorted by time (ascending for the queues, descending for the
// received stores; the remembered sort state is not consulted), no selection, first row in
// view, the label.
void OpenListWindow(ListKind kind, ListControl& control);
// The timer refresh: rescans and sorts by the remembered state, keeping the selected
// message selected; does nothing while two or more rows are selected.
void RefreshList(ListKind kind, ListControl& control);
// A click on column `column` (0-based): ascending, or descending when it already was.
void SortList(ListKind kind, ListControl& control, int column);
// Opens the first selected message (viewer, or the MMS details for a received MMS).
void OpenSelected(ListKind kind, ListControl& control);
// Asks, then deletes the selected messages. A file that may still go (busy, or immutable
// until whoever set the flag clears it) is retried in the background and its row goes; a
// file that cannot be deleted (no right to, a read-only file system) keeps its row, leaves
// the selection, and is reported at once in one box with the others, each with its reason.
void DeleteSelected(ListKind kind, ListControl& control);
// The text of a cell: string column + 1 of the row's entry, or empty beyond the list.
std::string CellText(ListKind kind, int row, int column);
// The same, whole (not cut): for a cell's tooltip, the filter and copying.
std::string WholeCellText(ListKind kind, int row, int column);

// A file a delete left behind for good, and why (the system's words).
struct DeleteFailure {
  std::string path;
  std::string reason;
};
// The text of the box that reports them: one line per file, at most kListedFailures of them.
inline constexpr std::size_t kListedFailures = 10;
std::string DeleteFailuresText(const std::vector<DeleteFailure>& failures);
// The label text from the kind's Total.
std::string LabelText(ListKind kind);

// State of a kind (for the window and for tests).
int SortState(ListKind kind);
void SetSortState(ListKind kind, int state);
std::size_t ListCount(ListKind kind);
unsigned ListTotal(ListKind kind);
std::recursive_mutex& ListLock(ListKind kind);

// Bound and pause of the deletion retries. The delete loop itself never waits for them.
struct DeleteRetryTiming {
  std::chrono::milliseconds bound{120000};     // a retry thread gives up after this
  std::chrono::milliseconds retryPause{5000};  // between two attempts of a thread
};
void SetDeleteRetryTiming(const DeleteRetryTiming& timing);
// Retry threads still running.
int RunningRetryThreads();

}  // namespace vyk::store
