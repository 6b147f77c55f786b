/*
 * Checks that StoreEntry::Pack lays strings out as a count byte, then each string with its NUL,
 * then a closing NUL, and that Field reads them back by position, giving empty for positions past
 * the end. CompareEntryColumn compares one column ignoring case, with descending negating the
 * result, and SortEntries must order entries so that comparison never goes backwards, keeping
 * equal keys in insertion order.
 */
#include "store/entry.h"

#include <gtest/gtest.h>

#include <clocale>

namespace vyk::store {
namespace {

TEST(StoreEntry, StringsByPositionEvenWhenEmpty) {
  StoreEntry e = StoreEntry::Pack({"sub/X.REQ", "X.REQ", "", "+44", "", "Queued"});
  ASSERT_TRUE(e);
  EXPECT_EQ(e.RelativePath(), "sub/X.REQ");
  EXPECT_EQ(e.Field(1), "X.REQ");
  EXPECT_EQ(e.Field(2), "");
  EXPECT_EQ(e.Field(3), "+44");
  EXPECT_EQ(e.Field(4), "");
  EXPECT_EQ(e.Field(5), "Queued");
  EXPECT_EQ(e.Field(6), "");  // past the last string
  EXPECT_EQ(e.Field(200), "");
  // count byte + strings with their NULs + closing NUL
  EXPECT_EQ(e.BlockSize(), 1u + 10 + 6 + 1 + 4 + 1 + 7 + 1);

  // Trailing empty strings still hold their positions.
  StoreEntry trailingEmpty = StoreEntry::Pack({"a", "", ""});
  EXPECT_EQ(trailingEmpty.Field(0), "a");
  EXPECT_EQ(trailingEmpty.Field(2), "");
  EXPECT_EQ(trailingEmpty.Field(3), "");
  // A NUL inside a string ends that string only.
  EXPECT_EQ(StoreEntry::Pack({std::string_view("a\0b", 3), "c"}).Field(1), "c");
}

TEST(StoreEntry, CompareIgnoresCaseAndDescendingNegates) {
  StoreEntry a = StoreEntry::Pack({"p1", "ALPHA.REQ", "x"});
  StoreEntry b = StoreEntry::Pack({"p2", "beta.req", "x"});
  StoreEntry a2 = StoreEntry::Pack({"p3", "alpha.req", "y"});
  EXPECT_LT(CompareEntryColumn(a, b, 1, true), 0);
  EXPECT_GT(CompareEntryColumn(a, b, 1, false), 0);
  EXPECT_EQ(CompareEntryColumn(a, a2, 1, true), 0);
  // Column 2 holds "x" in both, so the differing names in column 1 do not matter.
  EXPECT_EQ(CompareEntryColumn(a, b, 2, true), 0);
  EXPECT_LT(CompareEntryColumn(a, a2, 2, true), 0);
  // Non-ASCII letters fold too where the locale knows them.
  std::setlocale(LC_ALL, "C.UTF-8");
  StoreEntry upper = StoreEntry::Pack({"p", "\xC3\x84pfel"});  // Äpfel
  StoreEntry lower = StoreEntry::Pack({"p", "\xC3\xA4pfel"});  // äpfel
  EXPECT_EQ(CompareEntryColumn(upper, lower, 1, true), 0);
  std::setlocale(LC_ALL, "C");
}

TEST(StoreEntry, SortAgreesWithCompareInBothDirections) {
  // Empty, digit-only and non-UTF-8 names are mixed in; only agreement with the comparison is
  // checked, not any particular order.
  std::vector<std::string> names = {"b",   "A", "c",  "a", "B",        "\xC3\xA9t\xC3\xA9", "",
                                    "Zed", "z", "10", "9", "\xFF\xFE", "m\xC3\xBC"};
  for (bool ascending : {true, false}) {
    std::vector<StoreEntry> entries;
    for (std::size_t i = 0; i < names.size(); ++i)
      entries.push_back(StoreEntry::Pack({std::to_string(i), names[i]}));
    SortEntries(entries, 1, ascending);
    ASSERT_EQ(entries.size(), names.size());
    for (std::size_t i = 1; i < entries.size(); ++i)
      EXPECT_LE(CompareEntryColumn(entries[i - 1], entries[i], 1, ascending), 0)
          << entries[i - 1].Field(1) << " / " << entries[i].Field(1);
  }
  // Equal keys keep their order.
  std::vector<StoreEntry> equal;
  for (const char* p : {"1", "2", "3"}) equal.push_back(StoreEntry::Pack({p, "same"}));
  // Equal keys keep their insertion order even when sorting descending.
  SortEntries(equal, 1, false);
  EXPECT_EQ(equal[0].Field(0), "1");
  EXPECT_EQ(equal[2].Field(0), "3");
}

}  // namespace
}  // namespace vyk::store
