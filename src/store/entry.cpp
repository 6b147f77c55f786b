/*
 * Packs a row's strings into one exact-size heap block, and compares or sorts rows by one string
 * column. Comparison folds the column to lowercase wide text and orders it with the locale's
 * wcscoll. In this folding, valid UTF-8 is decoded and stray bytes count as Latin-1. SortEntries
 * instead builds one wcsxfrm key per entry up front, so each comparison is a plain wcscmp. It then
 * moves the entries into a new vector in key order.
 */
#include "store/entry.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <new>

namespace vyk::store {

namespace {

// The case-folded text of a UTF-8 string as wide characters, ready for the locale's
// collation. Bytes that are not valid UTF-8 stand for themselves (Latin-1).
void FoldForCollation(std::string_view text, std::wstring& out) {
  out.clear();
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    char32_t cp = *p;
    std::size_t len = 1;
    // 0xC0, 0xC1 and bytes above 0xF4 never start a sequence. They, like truncated or malformed
    // sequences, advance one byte as Latin-1.
    if (cp >= 0xC2 && cp <= 0xF4) {
      std::size_t need = cp >= 0xF0 ? 4 : cp >= 0xE0 ? 3 : 2;
      if (static_cast<std::size_t>(end - p) >= need) {
        // 0x7F >> need keeps the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for
        // four.
        char32_t v = cp & (0x7F >> need);
        std::size_t i = 1;
        for (; i < need && (p[i] & 0xC0) == 0x80; ++i) v = (v << 6) | (p[i] & 0x3F);
        // Overlong forms are rejected: E0 80 80 decodes to 0, below 0x800, so its bytes are taken
        // one by one.
        bool shortest = (need == 2) || (need == 3 && v >= 0x800) || (need == 4 && v >= 0x10000);
        if (i == need && shortest && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
          cp = v;
          len = need;
        }
      }
    }
    p += len;
    if (cp < 0x80) {
      // ASCII is folded directly; towlower below follows the current LC_CTYPE locale.
      if (cp >= 'A' && cp <= 'Z') cp += 'a' - 'A';
      out += static_cast<wchar_t>(cp);
    } else {
      out += static_cast<wchar_t>(std::towlower(static_cast<wint_t>(cp)));
    }
  }
}

// A collation key of a folded text: comparing keys with wcscmp orders as wcscoll does.
void CollationKey(const std::wstring& folded, std::wstring& key) {
  // With a null target, wcsxfrm returns the key length without its terminator. The buffer gets one
  // extra slot for it, which is trimmed afterwards.
  std::size_t need = std::wcsxfrm(nullptr, folded.c_str(), 0);
  key.resize(need + 1);
  std::wcsxfrm(key.data(), folded.c_str(), need + 1);
  key.resize(need);
}

}  // namespace

StoreEntry StoreEntry::Pack(std::initializer_list<std::string_view> strings) {
  StoreEntry e;
  // The count must fit the single leading byte; more than 255 strings give an empty entry.
  if (strings.size() > 255) return e;
  std::size_t size = 2;  // the count byte and the closing NUL
  // Example: Pack({"a/b", "b"}) needs 2 + 4 + 2 = 8 bytes: the count, "a/b", NUL, "b", NUL and the
  // closing NUL.
  for (std::string_view s : strings) size += s.substr(0, s.find('\0')).size() + 1;
  e.block_.reset(new (std::nothrow) char[size]);
  if (!e.block_) return e;
  char* p = e.block_.get();
  *p++ = static_cast<char>(strings.size());
  for (std::string_view s : strings) {
    s = s.substr(0, s.find('\0'));
    std::memcpy(p, s.data(), s.size());
    p += s.size();
    *p++ = '\0';
  }
  *p = '\0';
  return e;
}

std::string_view StoreEntry::Field(std::size_t k) const {
  // An empty entry yields an empty view for every k.
  if (!block_ || k >= static_cast<unsigned char>(block_[0])) return {};
  const char* p = block_.get() + 1;
  for (std::size_t i = 0; i < k; ++i) p += std::strlen(p) + 1;
  return p;
}

std::size_t StoreEntry::BlockSize() const {
  if (!block_) return 0;
  std::size_t count = static_cast<unsigned char>(block_[0]);
  const char* p = block_.get() + 1;
  for (std::size_t i = 0; i < count; ++i) p += std::strlen(p) + 1;
  // The +1 counts the closing NUL after the last string.
  return static_cast<std::size_t>(p - block_.get()) + 1;
}

int CompareEntryColumn(const StoreEntry& a, const StoreEntry& b, int column, bool ascending) {
  std::wstring fa, fb;
  FoldForCollation(a.Field(static_cast<std::size_t>(column)), fa);
  FoldForCollation(b.Field(static_cast<std::size_t>(column)), fb);
  int r = std::wcscoll(fa.c_str(), fb.c_str());
  // The result is normalised to -1, 0 or 1 before a descending sort negates it.
  r = r < 0 ? -1 : r > 0 ? 1 : 0;
  return ascending ? r : -r;
}

void SortEntries(std::vector<StoreEntry>& entries, int column, bool ascending) {
  struct Keyed {
    std::wstring key;
    std::size_t index;
  };
  std::vector<Keyed> keyed(entries.size());
  std::wstring folded;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    FoldForCollation(entries[i].Field(static_cast<std::size_t>(column)), folded);
    CollationKey(folded, keyed[i].key);
    keyed[i].index = i;
  }
  std::stable_sort(keyed.begin(), keyed.end(), [ascending](const Keyed& x, const Keyed& y) {
    int r = std::wcscmp(x.key.c_str(), y.key.c_str());
    // Descending uses r > 0 rather than reversing the order, so stable_sort keeps equal keys in
    // their original order in both directions.
    return ascending ? r < 0 : r > 0;
  });
  std::vector<StoreEntry> sorted;
  sorted.reserve(std::max(entries.capacity(), entries.size()));
  // Each entry is moved exactly once. The emptied originals are dropped by the swap, which leaves
  // the old vector in sorted.
  for (const Keyed& k : keyed) sorted.push_back(std::move(entries[k.index]));
  entries.swap(sorted);
}

}  // namespace vyk::store
