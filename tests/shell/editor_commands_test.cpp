#include "shell/editor_commands.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "sorting/sort_keys.h"
#include "sorting/sorting.h"
#include "support/editor_fixture.h"
#include "support/index_sort.h"

namespace {

using namespace std::string_literals;

constexpr char kEsc = 27;
constexpr char kEnter = 13;

TagList Utf8List(const std::vector<std::string>& entries) {
  TagList list = ListOf(entries);
  list.format.encoding = Encoding::kUtf8;
  return list;
}

// In UTF-8 the search ignores the case of every letter that has one, "?" stands for one
// character (a base with its marks), and the empty text of a lone "^" finds every entry that is
// not empty.
TEST(TagMatches, SearchesUtf8ByCharacters) {
  const std::vector<std::string> entries = {"Un café noir", "CAFÉ CRÈME", "cafe au lait",
                                            "caf\u00e9",    "cafétéria",  "cafe\u0301 liégeois",
                                            "thé",          "",           "?"};
  struct Case {
    std::string text;
    bool ignoreCase;
    std::vector<int64_t> tagged;
  };
  const Case cases[] = {
      {"café", true, {1, 2, 4, 5, 6}},  // a decomposed é is the same text
      {"café", false, {1, 4, 5, 6}},
      {"CRÈME", true, {2}},
      {"caf?", true, {1, 2, 3, 4, 5, 6}},
      {"caf? ", true, {1, 2, 3, 6}},  // the mark belongs to the character it follows
      {"th?", true, {7}},
      {"?", true, {1, 2, 3, 4, 5, 6, 7, 9}},
      {"", false, {1, 2, 3, 4, 5, 6, 7, 9}},
  };
  for (const Case& c : cases) {
    TagList list = Utf8List(entries);
    EXPECT_EQ(TagMatches(list, c.text, c.ignoreCase), static_cast<int64_t>(c.tagged.size()))
        << c.text;
    EXPECT_EQ(TaggedEntries(list), c.tagged) << c.text;
  }
}

// In UTF-8 the 50 columns of a replacement count columns, not bytes (a wide character takes
// two), an occurrence is always whole characters, and CP437 works byte for byte as before.
TEST(ReplaceInText, CountsColumnsAndKeepsCharactersWhole) {
  struct Case {
    std::string text, find, repl;
    bool ignoreCase;
    Encoding encoding;
    std::string result;
  };
  std::string e49, e48;
  for (int i = 0; i < 49; ++i) e49 += "é";  // 49 columns in 98 bytes
  for (int i = 0; i < 48; ++i) e48 += "é";
  std::string wide25;
  for (int i = 0; i < 25; ++i) wide25 += "字";  // 50 columns
  std::string ab25;
  for (int i = 0; i < 25; ++i) ab25 += "ab";
  const Case cases[] = {
      {"Café et CAFÉ", "café", "thé", true, Encoding::kUtf8, "thé et thé"},
      {"Café et CAFÉ", "CAFÉ", "thé", false, Encoding::kUtf8, "Café et thé"},
      {e49, "é", "ab", false, Encoding::kUtf8, "ab" + e48},  // 50 columns, then 51: stop
      {wide25, "字", "ab", false, Encoding::kUtf8, ab25},
      {wide25, "字", "abc", false, Encoding::kUtf8, wide25},  // 51 columns
      {"xéy x\u0301y", "x?y", "-", false, Encoding::kUtf8, "- x\u0301y"},
      {"cafe\u0301", "e", "E", false, Encoding::kUtf8, "cafe\u0301"},  // e with its mark is no e
      {"cafe\u0301 noir", "caf?", "tea", false, Encoding::kUtf8, "tea noir"},
      {"banana", "a", "aa", false, Encoding::kUtf8, "baanaanaa"},  // on behind the insert
      // CP437 letters with a pair in the code page ignore case too: é (82h) and É (90h).
      {"caf\x82 CAF\x90", "caf\x82", "tea", true, Encoding::kCp437, "tea tea"},
      {"caf\x82 CAF\x90", "caf\x82", "tea", false, Encoding::kCp437, "tea CAF\x90"},
      {e49, "\xC3", "ab", false, Encoding::kCp437, e49},  // 98 bytes are over 50 columns in CP437
      {"abc", "", "x", false, Encoding::kUtf8, "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.find + " / " + c.repl);
    std::string text = c.text;
    ReplaceInText(text, c.find, c.repl, kMaxSignatureLength, c.ignoreCase, c.encoding);
    EXPECT_EQ(text, c.result);
  }
}

// Sayings for the differential tests: several cases and scripts, wildcards' targets, long and
// short, so that many entries match, some replacements pass 50 columns and many keys are equal.
const std::vector<std::string> kPieces = {"smith",
                                          "SMITH",
                                          "Smyth",
                                          "sm\u00efth",
                                          "SM\u00cfTH",
                                          "sm",
                                          "ith",
                                          " ",
                                          "a",
                                          "A",
                                          "é",
                                          "É",
                                          "字",
                                          "\u0301",
                                          "?",
                                          "",
                                          "42",
                                          "\x82",
                                          "\x90",
                                          "\xFF",
                                          "the early bird catches the worm ",
                                          "The Early Bird "};

std::vector<std::string> RandomEntries(std::mt19937& rng, std::size_t count) {
  std::vector<std::string> entries(count);
  for (std::string& entry : entries)
    for (auto k = rng() % 6; k > 0; --k) entry += kPieces[rng() % kPieces.size()];
  return entries;
}

// Find and replace spread over the cores give exactly what one pass over the entries gives:
// the same tags and count, the same new texts in the same entries.
TEST(EditorCommands, FindAndReplaceOnAllCoresAsOnOne) {
  std::mt19937 rng(41);
  const std::vector<std::string> entries = RandomEntries(rng, 60000);
  for (Encoding encoding : {Encoding::kCp437, Encoding::kUtf8}) {
    for (const std::string& find : {"smith"s, "sm?th"s, "É"s}) {
      for (bool ignoreCase : {true, false}) {
        SCOPED_TRACE(find + (ignoreCase ? " ignoring case" : " with case"));
        TagList list = ListOf(entries);
        list.format.encoding = encoding;
        const SearchPattern pattern = MakeSearchPattern(find, encoding, ignoreCase);
        std::vector<int64_t> expectedTags;
        std::vector<std::string> expectedTexts = entries;
        for (std::size_t i = 0; i < entries.size(); ++i) {
          if (entries[i].empty() || !FindPattern(pattern, entries[i]).Found()) continue;
          expectedTags.push_back(static_cast<int64_t>(i) + 1);
          ReplaceInText(expectedTexts[i], pattern, "Jones-字", kMaxSignatureLength);
        }
        ASSERT_EQ(TagMatches(list, find, ignoreCase), static_cast<int64_t>(expectedTags.size()));
        ASSERT_EQ(TaggedEntries(list), expectedTags);
        ReplaceInTagged(list, find, "Jones-字", ignoreCase);
        ASSERT_EQ(Entries(list), expectedTexts);
      }
    }
  }
}

// The order the quicksort gives on keys built one by one (IndexSort, whose order for equal keys
// the sorting tests hold to the plain quicksort).
std::vector<std::string> SortedOnBuiltKeys(const std::vector<std::string>& entries,
                                           Encoding encoding) {
  const auto n = static_cast<int64_t>(entries.size());
  std::vector<std::string> keys(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) keys[i] = SortKey(entries[i], encoding);
  std::vector<int32_t> index(entries.size());
  FillSequence(index, 0, n);
  IndexSort(keys, index, n, 0);
  std::vector<std::string> sorted;
  for (int32_t k : index) sorted.push_back(entries[static_cast<std::size_t>(k)]);
  return sorted;
}

TEST(SortTagList, OrdersUtf8ByTheUnicodeCollation) {
  TagList list = Utf8List(
      {"zèbre", "  123 éclair", "Apple", "e\u0301lan", "élan", "Zebra", "😀 !", "Ωmega", "?", "?"});
  EXPECT_EQ(SortTagListWithOrder(list).count, 8);
  // Accented letters beside their base letters, a precomposed and a decomposed é alike (the
  // two élan keep the quicksort's order), Greek after Latin, and no letter last.
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"Apple", "  123 éclair", "élan", "e\u0301lan",
                                                     "Zebra", "zèbre", "Ωmega", "😀 !", "?", "?"}));
}

// The order of equal keys is the quicksort's, in both encodings, for lists that the sort ranks
// in one piece and for lists it ranks in buckets on several cores.
TEST(SortTagList, KeepsTheQuicksortsOrderOfEqualKeys) {
  std::mt19937 rng(43);
  for (std::size_t count : {2000, 90000}) {
    std::vector<std::string> entries = RandomEntries(rng, count);
    entries.back() = "end";  // the sorted range reaches the last entry
    for (Encoding encoding : {Encoding::kCp437, Encoding::kUtf8}) {
      SCOPED_TRACE(testing::Message()
                   << count << " entries, encoding " << static_cast<int>(encoding));
      TagList list = ListOf(entries);
      list.format.encoding = encoding;
      EXPECT_EQ(SortTagListWithOrder(list).count, static_cast<int64_t>(count));
      EXPECT_EQ(Entries(list), SortedOnBuiltKeys(entries, encoding));
    }
  }
}

// A file arranged against the middle pivot sorts in a moment (the plain quicksort would take
// n * n / 2 comparisons, minutes at this size), and in the order of its keys.
TEST(SortTagList, AnOrderAgainstThePivotSortsInAMoment) {
  constexpr int32_t kCount = 200000;
  // The largest key of every range stands in its middle: built backwards from the sorted order.
  std::vector<int32_t> key(kCount), at(kCount);
  for (int32_t p = 0; p < kCount; ++p) at[static_cast<std::size_t>(p)] = p;
  for (int32_t hi = kCount - 1; hi > 0; --hi) {
    const auto mid = static_cast<std::size_t>(hi / 2);
    key[static_cast<std::size_t>(at[mid])] = hi;
    std::swap(at[mid], at[static_cast<std::size_t>(hi)]);
  }
  // Each key a word of letters for its digits, so that words sort as their numbers do.
  std::vector<std::string> entries(kCount), sorted(kCount);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::string word;
    for (char d : std::to_string(1000000 + key[i])) word += static_cast<char>('a' + (d - '0'));
    entries[i] = word + (i % 2 ? " odd" : " even");
    sorted[static_cast<std::size_t>(key[i])] = entries[i];
  }
  TagList list = ListOf(entries);
  SortTagListWithOrder(list);
  EXPECT_EQ(Entries(list), sorted);
}

// A user's session on a UTF-8 file: a search with "?" finds an accented word in both cases, the
// replacement takes the whole character, the sort collates (Ç beside C), and the save
// writes the file back in UTF-8.
TEST(EditorCommands, AUtf8FileSearchedReplacedSortedAndSaved) {
  EditorRun run;
  run.Open("CAFE.TAG", File({"Zut, un café!", "CAFÉ CRÈME", "thé vert", "Ça va"}));
  ASSERT_EQ(run.state.tagList.format.encoding, Encoding::kUtf8);
  run.device.Key('F').Keys("caf?").Key(kEnter);
  run.device.Key('R').Keys("tea").Key(kEnter);
  run.device.Key('S');
  run.device.Key(kEsc).Key('Y');
  EXPECT_TRUE(run.Edit());
  EXPECT_EQ(run.dir.Read("CAFE.TAG"), File({"Ça va", "tea CRÈME", "thé vert", "Zut, un tea!"}));
}

}  // namespace
