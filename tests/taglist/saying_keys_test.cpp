// The repeats of many sayings: only sayings whose keys agree are grouped, however many have
// hashes that agree (among two hundred thousand sayings some do), and the groups come in the
// order of their first places.
#include "taglist/saying_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Repeats, OnlyEqualKeysAreGroupedAmongManySayings) {
  constexpr std::size_t kSayings = 200'000;
  std::vector<std::string> first, second;
  for (std::size_t i = 0; i < kSayings; ++i) first.push_back("saying number " + std::to_string(i));
  // The repeats: one within the first file, two across the files, in case and blanks apart.
  first.push_back("Saying Number 77777");
  second = {"another", "  SAYING NUMBER 7 ", "saying number 123456", "saying number 7"};
  auto lines = [](const std::vector<std::string>& texts) {
    return SayingLines{
        .lines = texts.size(), .encoding = Encoding::kCp437, .line = [&texts](std::size_t line) {
          return std::string_view(texts[line - 1]);
        }};
  };
  const Repeats repeats = FindRepeats({lines(first), lines(second)});
  std::vector<std::vector<SayingPlace>> groups;
  for (const Repeats::Group group : repeats) {
    groups.emplace_back();
    for (const SayingPlace place : group) groups.back().push_back(place);
  }
  const auto last = static_cast<uint32_t>(kSayings + 1);
  EXPECT_EQ(groups, (std::vector<std::vector<SayingPlace>>{
                        {{0, 8}, {1, 2}, {1, 4}}, {{0, 77778}, {0, last}}, {{0, 123457}, {1, 3}}}));
}

}  // namespace
