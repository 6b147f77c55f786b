// One row of a store list as a packed block of strings, and the list of such rows.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vyk::store {

// A block of consecutive NUL-terminated strings closed by one more NUL, allocated at its
// exact size; a leading byte holds the number of strings, so that positions past the last
// string read as empty instead of running off the block. String 0 is the file's path relative to
// its store ('/' between a sub-directory and the name), string 1 the file name (the ID column),
// then the remaining columns of the row. Strings are found by position; any of them may be empty.
class StoreEntry {
 public:
  StoreEntry() = default;
  // Packs the strings (each is cut at a NUL byte it may hold). Empty on allocation failure.
  static StoreEntry Pack(std::initializer_list<std::string_view> strings);

  explicit operator bool() const { return block_ != nullptr; }
  // String k, or an empty text when the block has fewer strings.
  std::string_view Field(std::size_t k) const;
  std::string_view RelativePath() const { return Field(0); }
  // Bytes of the block, closing NUL included.
  std::size_t BlockSize() const;
  const char* Block() const { return block_.get(); }

 private:
  std::unique_ptr<char[]> block_;
};

// Room for this many entries; files beyond it are only counted.
inline constexpr std::size_t kStoreListCapacity = 5000;

struct StoreList {
  std::vector<StoreEntry> entries;  // the listed files (Count = entries.size())
  unsigned Total = 0;               // every matching file found, listed or not

  std::size_t Count() const { return entries.size(); }
  bool Full() const { return entries.size() >= kStoreListCapacity; }
  void Clear() {
    entries.clear();
    Total = 0;
  }
};

// Compares string `column` (1 = ID, 2.. the following columns) of two entries ignoring
// case, in the locale's collation order (LC_COLLATE); descending negates the result.
int CompareEntryColumn(const StoreEntry& a, const StoreEntry& b, int column, bool ascending);

// Sorts entries by a column with the order of CompareEntryColumn. Equal entries keep their
// relative order.
void SortEntries(std::vector<StoreEntry>& entries, int column, bool ascending);

}  // namespace vyk::store
