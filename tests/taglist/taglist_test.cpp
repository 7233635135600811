#include "taglist/taglist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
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

// A file's text is held once: its lines, short or long, and texts set from parts of it are views
// of its bytes, not copies.
TEST(TagList, FileLinesAreViewsOfTheFileText) {
  auto text = std::make_shared<std::string>(std::string(70000, 'x') + "abc");
  const char* bytes = text->data();
  auto inText = [&](std::string_view view) {
    return std::less_equal<const char*>()(bytes, view.data()) &&
           std::less_equal<const char*>()(view.data() + view.size(), bytes + text->size());
  };
  TagList list;
  list.Create(6);
  list.TakeFileText(text, bytes, text->size(), 5);
  struct Line {
    uint64_t offset, length;
  };
  const Line lines[] = {{0, 0}, {1, 254}, {2, 255}, {0, 70000}, {70000, 3}};
  for (std::size_t i = 0; i < 5; ++i) {
    if (!list.PutShortFileLine(i + 1, lines[i].offset, lines[i].length))
      list.PutFileLine(i + 1, lines[i].offset, lines[i].length);
    EXPECT_EQ(list.PutShortFileLine(6, 0, lines[i].length), lines[i].length <= 254) << i;
  }
  for (std::size_t i = 0; i < 5; ++i) {
    const std::string_view entry = list.Get(i + 1);
    EXPECT_EQ(entry, std::string_view(*text).substr(lines[i].offset, lines[i].length)) << i;
    EXPECT_TRUE(entry.empty() || inText(entry)) << i;
  }
  list.Set(1, list.Get(5).substr(1));
  list.Set(2, list.Get(4).substr(10, 1000));
  list.Set(3, "abc");  // equal to a part of the text, but not in it: copied
  EXPECT_EQ(list.Get(1), "bc");
  EXPECT_TRUE(inText(list.Get(1)));
  EXPECT_TRUE(inText(list.Get(2)));
  EXPECT_FALSE(inText(list.Get(3)));
  EXPECT_EQ(list.Get(3), "abc");
}

// Every operation, in random order, over entries that view a file's text, texts set by hand,
// placeholders and empty ones, long and short: the list holds what a plain array of strings
// would, and its tag flags go where that array's would.
TEST(TagList, OperationsMatchAnArrayOfStrings) {
  std::mt19937 random(5);
  auto text = std::make_shared<std::string>();
  for (int i = 0; i < 4000; ++i) text->push_back(static_cast<char>('a' + random() % 26));
  TagList list;
  std::vector<std::string> model;
  std::vector<int16_t> tags;
  auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(1, n)(random);
  };
  auto check = [&](int step) {
    ASSERT_EQ(list.Capacity(), model.size()) << step;
    ASSERT_EQ(std::vector<int16_t>(list.tagged.begin(), list.tagged.end()), tags) << step;
    for (std::size_t i = 1; i <= model.size(); ++i) ASSERT_EQ(list.Get(i), model[i - 1]) << step;
  };
  auto fill = [&] {
    // A file of lines: some short, some long, some empty, in the list's first entries.
    const std::size_t count = std::min(model.size(), pick(40));
    list.TakeFileText(text, text->data(), text->size(), count);
    for (std::size_t i = 1; i <= count; ++i) {
      const std::size_t length = random() % 4 == 0 ? 200 + random() % 600 : random() % 30;
      const std::size_t offset = random() % (text->size() - length);
      list.PutFileLine(i, offset, length);
      model[i - 1] = text->substr(offset, length);
    }
  };
  list.Create(50);
  model.assign(50, "");
  tags.assign(50, 0);
  for (int step = 0; step < 3000; ++step) {
    const std::size_t i = pick(model.size());
    switch (random() % 9) {
      case 0:
        fill();
        break;
      case 1: {
        const std::string_view choices[] = {"", "?", "short",
                                            std::string_view(*text).substr(9, 300)};
        const std::string_view chosen = choices[random() % 4];
        list.Set(i, chosen);
        model[i - 1] = chosen;
        break;
      }
      case 2: {
        // A part of the entry's own text, as an edit that keeps some of it.
        const std::string_view own = list.Get(i);
        const std::size_t from = own.empty() ? 0 : random() % own.size();
        list.Set(i, own.substr(from));
        model[i - 1] = model[i - 1].substr(from);
        break;
      }
      case 3: {
        std::string typed(random() % 400, static_cast<char>('A' + random() % 26));
        list.Set(i, typed);
        model[i - 1] = typed;
        break;
      }
      case 4:
        list.Remove(i);
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(i - 1));
        model.push_back("?");
        tags.erase(tags.begin() + static_cast<std::ptrdiff_t>(i - 1));
        tags.push_back(0);
        break;
      case 5: {
        const std::size_t count = random() % 3;
        list.Grow(count);
        model.resize(model.size() + count, "?");
        tags.resize(tags.size() + count, 0);
        break;
      }
      case 6: {
        std::vector<int32_t> order(pick(model.size()));
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), random);
        std::vector<std::string> moved(order.size());
        for (std::size_t j = 0; j < order.size(); ++j)
          moved[j] = model[static_cast<std::size_t>(order[j])];
        std::copy(moved.begin(), moved.end(), model.begin());
        if (const auto way = random() % 3; way == 0) {
          list.Reorder(order);
        } else if (way == 1) {
          list.Reorder(std::move(order));
          ASSERT_TRUE(order.empty());
        } else {
          std::vector<RankedItem> sorted;
          for (int32_t entry : order) sorted.push_back({0, entry});
          list.Reorder(std::span<RankedItem>(sorted));
        }
        break;
      }
      case 7:
        list.tagged[i - 1] = tags[i - 1] = -1;
        break;
      default:
        if (random() % 50 == 0) {
          list.Create(pick(60));
          model.assign(list.Capacity(), "");
          tags.assign(list.Capacity(), 0);
        }
        break;
    }
    check(step);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
