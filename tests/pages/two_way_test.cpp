// The 2-Way page's logic: the character set a stored name stands for in the list.
#include "pages/two_way.h"

#include <gtest/gtest.h>

namespace vyk::pages {
namespace {

// Matching ignores case: "(DEFAULT)" and "UTF-8" select the listed spellings at 0 and 2, and an
// empty name selects the default entry at 0.
TEST(CharsetChoice, AStoredNameTheListDoesNotHoldIsAddedAndSelected) {
  const int sets = static_cast<int>(pages::CharacterSets().size());
  const struct {
    const char* stored;
    int selected;
    const char* shown;
  } cases[] = {
      {"", 0, "(default)"},
      {"(DEFAULT)", 0, "(default)"},
      {"UTF-8", 2, "utf-8"},
      {"x-mac-roman", sets, "x-mac-roman"},
  };
  for (const auto& c : cases) {
    pages::CharsetChoice choice = pages::CharsetChoiceFor(c.stored);
    EXPECT_EQ(choice.selected, c.selected) << c.stored;
    ASSERT_LT(static_cast<std::size_t>(choice.selected), choice.names.size()) << c.stored;
    EXPECT_EQ(choice.names[static_cast<std::size_t>(choice.selected)], c.shown) << c.stored;
    // The list grows by one only when the stored name was appended, which puts it at index sets,
    // just past the known names.
    EXPECT_EQ(choice.names.size(), pages::CharacterSets().size() + (c.selected == sets ? 1u : 0u))
        << c.stored;
  }
}

}  // namespace
}  // namespace vyk::pages
