#include "sorting/sort_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "parallel/parallel.h"
#include "sorting/sorting.h"
#include "text/collation.h"
#include "text/strings.h"

namespace {

using namespace std::string_literals;

TEST(SortKey, FromTheFirstLetterWithItsCaseFolded) {
  struct Case {
    std::string entry;
    std::string key;
  };
  // CP437: the bytes from the first of a-z and A-Z, a-z as A-Z.
  const Case cp437[] = {
      {"  123 zebra", "ZEBRA"},
      {"Mango  \0 "s, "MANGO"},
      {"#apple pie!", "APPLE PIE!"},
      {"", "\xFF"},
      {"  42 ?! ", "\xFF"},
      {"\x82t\x82", "T\x82"},  // CP437 letters are a-z and A-Z only
      {"a\0b"s, "A\0B"s},
  };
  for (const Case& c : cp437) EXPECT_EQ(SortKey(c.entry, Encoding::kCp437), c.key) << c.entry;
  // UTF-8: the collation key of the text from its first letter of any script, without its
  // trailing blanks.
  const Case utf8[] = {
      {"  123 zebra ", "zebra"},
      {"  «élan» vital", "élan» vital"},
      {"42 日本語", "日本語"},
      {"\u0301e\u0301", "e\u0301"},  // a mark before the first letter goes
      {"x\xFFy", "x\xFFy"},
      {"\xC3 Ab", "Ab"},
  };
  std::string expected;
  for (const Case& c : utf8) {
    CollationKey(c.key, expected);
    EXPECT_EQ(SortKey(c.entry, Encoding::kUtf8), expected) << c.entry;
  }
  EXPECT_EQ(SortKey("😀 🎉 !", Encoding::kUtf8), "\xFF");
}

// In UTF-8, S's keys collate: an accented letter beside its base letter, after it where only
// the accent differs; case ignored; precomposed and decomposed alike.
TEST(SortKey, Utf8KeysCollate) {
  auto key = [](std::string_view text) { return SortKey(text, Encoding::kUtf8); };
  EXPECT_EQ(key("été"), key("e\u0301te\u0301"));
  EXPECT_EQ(key("été"), key("ÉTÉ"));
  EXPECT_LT(key("STRASSE"), key("Straße"));  // ß is ss, but for the second level
  EXPECT_LT(key("Straße"), key("strast"));
  const std::vector<std::string> ascending = {"apple", "Cafe", "café", "CAFÉS", "ete",
                                              "été",   "etf",  "Ñu",   "zebra", "Ωmega"};
  for (std::size_t k = 1; k < ascending.size(); ++k)
    EXPECT_LT(key(ascending[k - 1]), key(ascending[k])) << ascending[k - 1] << " " << ascending[k];
}

// Pieces of sayings: letters of several scripts and cases, marks, wide characters, bytes that
// are no characters, blanks and NULs, and beginnings long enough to pass the bytes compared at
// once.
const std::vector<std::string> kPieces = {
    "",
    " ",
    "  ",
    "1",
    "#",
    "a",
    "A",
    "b",
    "B",
    "ab",
    "aB",
    "\xFF",
    "z",
    "Z",
    "\0"s,
    "\t",
    "?",
    "[",
    "é",
    "É",
    "e\u0301",
    "ß",
    "ẞ",
    "ı",
    "I",
    "ſ",
    "S",
    "Ω",
    "ω",
    "字",
    "😀",
    "\xC3",
    "\x80",
    "\u0301",
    "Ä",
    "ä",
    "A wise man once said that the early bird ",
    "a WISE man once said that the early bird",
    "A wise man once said that the early bird catches the worm and never ",
    "a wise man once said that the early bird catches the worm and never\0\0\0\0\0\0\0\0x"s};

std::vector<std::string> RandomEntries(std::mt19937& rng, std::size_t count) {
  std::vector<std::string> entries(count);
  for (std::string& entry : entries)
    for (auto k = rng() % 5; k > 0; --k) entry += kPieces[rng() % kPieces.size()];
  return entries;
}

// The ranks as their definition gives them: the number of keys below each one.
std::vector<int32_t> RanksOfKeys(const std::vector<std::string>& entries, Encoding encoding) {
  std::vector<std::string> keys(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) keys[i] = SortKey(entries[i], encoding);
  auto less = [](const std::string& a, const std::string& b) { return CompareKeys(a, b) < 0; };
  std::vector<std::string> sorted = keys;
  std::sort(sorted.begin(), sorted.end(), less);
  std::vector<int32_t> ranks(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i)
    ranks[i] = static_cast<int32_t>(std::lower_bound(sorted.begin(), sorted.end(), keys[i], less) -
                                    sorted.begin());
  return ranks;
}

// The ranks KeyRanks puts in items that start out holding other values; each item must name
// its own saying.
std::vector<int32_t> Ranks(const std::vector<std::string>& entries, Encoding encoding,
                           int threads) {
  std::vector<RankedItem> items(entries.size(), RankedItem{-7, -7});
  KeyRanks(
      {.count = static_cast<int64_t>(entries.size()),
       .entry =
           [&](int64_t k) { return std::string_view(entries[static_cast<std::size_t>(k - 1)]); },
       .encoding = encoding},
      threads, items);
  std::vector<int32_t> ranks;
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].entry, static_cast<int32_t>(i));
    ranks.push_back(items[i].rank);
  }
  return ranks;
}

// KeyRanks compares keys eight and sixteen bytes at a time, in buckets on several threads; its
// ranks must be those of the keys compared whole, in both encodings and on any number of
// threads, for lists small enough for one piece and large enough for buckets.
TEST(KeyRanks, RankTheKeysAsTheyCompare) {
  std::mt19937 rng(17);
  for (std::size_t count : {0, 1, 2, 9, 3000, 70000}) {
    const std::vector<std::string> entries = RandomEntries(rng, count);
    for (Encoding encoding : {Encoding::kCp437, Encoding::kUtf8}) {
      const std::vector<int32_t> expected = RanksOfKeys(entries, encoding);
      for (int threads : {1, 4, UsableCores()}) {
        SCOPED_TRACE(testing::Message()
                     << count << " entries, encoding " << static_cast<int>(encoding) << ", "
                     << threads << " threads");
        EXPECT_EQ(Ranks(entries, encoding, threads), expected);
      }
    }
  }
}

// The buckets of a UTF-8 list are found by comparing texts with the collation rather than by
// their keys: both must order alike, ASCII (controls, punctuation, digits) as much as accented,
// decomposed and broken text, equal keys comparing equal.
TEST(CompareCollated, OrdersAsTheCollationKeys) {
  auto sign = [](int c) { return (c > 0) - (c < 0); };
  auto check = [&](const std::string& a, const std::string& b) {
    std::string keyA, keyB;
    std::u16string textA, textB;
    CollationKey(a, keyA);
    CollationKey(b, keyB);
    CollationText(a, textA);
    CollationText(b, textB);
    return sign(CompareCollated(textA, textB)) == sign(CompareKeys(keyA, keyB));
  };
  std::vector<std::string> ascii;
  for (int c = 1; c < 128; ++c) ascii.emplace_back(1, static_cast<char>(c));
  for (const std::string& a : ascii)
    for (const std::string& b : ascii) ASSERT_TRUE(check(a, b)) << int(a[0]) << " " << int(b[0]);
  std::mt19937 rng(31);
  auto randomAscii = [&] {
    std::string text;
    for (auto k = rng() % 4; k > 0; --k) text += static_cast<char>(1 + rng() % 127);
    return text;
  };
  for (int k = 0; k < 200000; ++k) {
    const std::string a = randomAscii(), b = randomAscii();
    ASSERT_TRUE(check(a, b)) << a << " | " << b;
  }
  for (int k = 0; k < 20000; ++k) {
    const std::vector<std::string> two = RandomEntries(rng, 2);
    ASSERT_TRUE(check(two[0], two[1])) << two[0] << " | " << two[1];
  }
}

// Sayings that collate alike though their bytes differ (case, precomposed or decomposed
// accents, broken bytes) fall into the buckets of sampled keys equal to theirs, and beside them.
TEST(KeyRanks, Utf8SayingsThatCollateAlikeShareTheirBuckets) {
  const std::vector<std::string> words = {"été", "ÉTÉ",     "e\u0301te\u0301", "ete",    "Ete!",
                                          "etè", "ETE\xFF", "Œuvre",           "oeuvre", "ŒUVRE"};
  std::mt19937 rng(37);
  std::vector<std::string> entries(90000);
  for (std::string& entry : entries)
    entry = words[rng() % words.size()] + (rng() % 3 == 0 ? " " + words[rng() % words.size()] : "");
  const std::vector<int32_t> expected = RanksOfKeys(entries, Encoding::kUtf8);
  for (int threads : {1, UsableCores()})
    EXPECT_EQ(Ranks(entries, Encoding::kUtf8, threads), expected) << threads;
}

// UTF-8 sayings are mostly ordered by the beginnings of their collation that are cheap to
// make, and by their keys where those stop short or are equal: sayings that share long
// beginnings and then differ only by characters that stop them (a middle dot after L, marks,
// ideographs, broken bytes), by accents or case, or not at all, beside sayings without a letter.
TEST(KeyRanks, Utf8SayingsOrderedWithoutTheirKeys) {
  const std::vector<std::string> starts = {"A wise man once said ",
                                           "a WISE man once said ",
                                           "À wise man once said ",
                                           "Confucius (孔子) said ",
                                           "Al·la said ",
                                           "AL said ",
                                           "Straße ",
                                           "STRASSE ",
                                           "",
                                           "42 ... "};
  const std::vector<std::string> ends = {"the cat",  "the cat!",   "the cät",   "the ca\u0301t",
                                         "the ca",   "the c\xFF",  "the cat ☺", "the cat 😀",
                                         "the cat…", "the cat...", "",          "the l·l",
                                         "the ll",   "THE LL",     "!?",        "\x01"};
  std::mt19937 rng(43);
  for (std::size_t count : {5000, 90000}) {
    std::vector<std::string> entries(count);
    for (std::string& entry : entries)
      entry = starts[rng() % starts.size()] + ends[rng() % ends.size()] +
              (rng() % 4 == 0 ? " " + ends[rng() % ends.size()] : "");
    const std::vector<int32_t> expected = RanksOfKeys(entries, Encoding::kUtf8);
    for (int threads : {1, UsableCores()})
      EXPECT_EQ(Ranks(entries, Encoding::kUtf8, threads), expected) << count << " " << threads;
  }
}

// When the sampled keys leave nearly every saying between two of them, that one bucket is too
// large for the wide items and is ranked eight bytes at a time. The samples are every hundredth
// saying of this many; the others share long beginnings and hold many equal keys.
TEST(KeyRanks, ALopsidedListIsRankedTheSame) {
  constexpr std::size_t kCount = 208000;
  std::mt19937 rng(23);
  std::vector<std::string> entries(kCount);
  for (std::size_t i = 0; i < kCount; ++i) {
    entries[i] = i % 100 == 0 ? "A" + std::to_string(1000000 + i)
                              : "Beyond the sampled keys, " + kPieces[rng() % kPieces.size()] +
                                    std::to_string(rng() % 5000);
  }
  for (Encoding encoding : {Encoding::kCp437, Encoding::kUtf8}) {
    const std::vector<int32_t> expected = RanksOfKeys(entries, encoding);
    for (int threads : {1, 4}) EXPECT_EQ(Ranks(entries, encoding, threads), expected) << threads;
  }
}

// A hundred million one-byte sayings must be ranked beside themselves: most of them fall into
// the buckets of the sampled keys themselves, which need no sorting at all.
TEST(KeyRanks, ManyEqualShortKeys) {
  std::mt19937 rng(29);
  std::vector<std::string> entries(300000);
  for (std::string& entry : entries) entry = std::string(1, static_cast<char>(' ' + rng() % 95));
  for (Encoding encoding : {Encoding::kCp437, Encoding::kUtf8})
    EXPECT_EQ(Ranks(entries, encoding, UsableCores()), RanksOfKeys(entries, encoding));
}

}  // namespace
