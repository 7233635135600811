#include "taglist/taglist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Texts of every size, short ones sharing blocks and long ones with blocks of their own, stay
// whole and in place while many more are set.
TEST(TagList, SetTextsStayValid) {
  TagList list;
  list.Create(3000);
  std::vector<std::string> expected(3000);
  for (std::size_t i = 1; i <= 3000; ++i) {
    const std::size_t length = i % 500 == 0 ? 20000 + i : i % 97;
    expected[i - 1] = std::string(length, static_cast<char>('a' + i % 26));
    list.Set(i, expected[i - 1]);
  }
  // Setting an entry from its own text, as an edit that keeps part of it does.
  list.Set(7, list.Get(7).substr(2));
  expected[6] = expected[6].substr(2);
  for (std::size_t i = 1; i <= 3000; ++i) ASSERT_EQ(list.Get(i), expected[i - 1]) << i;
}

}  // namespace
