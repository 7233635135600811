#include "text/collation.h"

#include <gtest/gtest.h>
#include <unicode/ucol.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "text/collation_head.h"
#include "text/text.h"

namespace {

using namespace std::string_literals;

std::string Utf8(char32_t c) {
  std::string text;
  AppendUtf8(text, c);
  return text;
}

std::string Head(std::string_view text) {
  std::string head(CollationHeadRoom(text.size()), '\0');
  head.resize(CollationHead(text, reinterpret_cast<uint8_t*>(head.data())));
  return head;
}

std::string Key(std::string_view text) {
  std::string key;
  CollationKey(text, key);
  return key;
}

int Sign(int c) {
  return (c > 0) - (c < 0);
}

// The texts with their heads and keys, made once.
struct Collated {
  std::string text, head, key;
};

std::vector<Collated> Collate(const std::vector<std::string>& texts) {
  std::vector<Collated> collated;
  for (const std::string& text : texts) collated.push_back({text, Head(text), Key(text)});
  return collated;
}

// Where two heads differ at a byte both have, the keys must compare as those bytes.
::testing::AssertionResult AgreeWithTheKeys(const Collated& a, const Collated& b) {
  const std::size_t most = std::min(a.head.size(), b.head.size());
  std::size_t at = 0;
  while (at < most && a.head[at] == b.head[at]) ++at;
  if (at == most) return ::testing::AssertionSuccess();
  const int heads = Sign(static_cast<uint8_t>(a.head[at]) - static_cast<uint8_t>(b.head[at]));
  if (heads == Sign(a.key.compare(b.key))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << a.text << "\" and \"" << b.text << "\"";
}

// The ranges of characters that heads weigh, and characters around them.
std::vector<std::string> Singles() {
  std::vector<std::string> singles;
  const std::pair<char32_t, char32_t> ranges[] = {
      {1, 0x300},       {0x370, 0x380},   {0x400, 0x410},   {0x1FF0, 0x2210},   {0x25F0, 0x2810},
      {0x3000, 0x3010}, {0x4E00, 0x4E10}, {0xFE00, 0xFE10}, {0x1F2F0, 0x1F710}, {0x1F900, 0x1F910}};
  for (const auto& [first, end] : ranges)
    for (char32_t c = first; c < end; ++c) singles.push_back(Utf8(c));
  return singles;
}

// Every character of the ranges the heads weigh and some beyond them, alone and in pairs of
// those that weigh alike, join (L and the middle dot), stop a head or weigh nothing; then
// random texts of pieces.
TEST(CollationHead, DifferingBytesOrderAsTheKeys) {
  std::vector<std::string> singles = Singles();
  for (std::string extra : {"\xFF"s, "\xC3"s, "\xE2\x80"s, "\xC1\x81"s, "\xED\xA0\x80"s})
    singles.push_back(extra);
  const std::vector<Collated> one = Collate(singles);
  for (const Collated& a : one)
    for (const Collated& b : one) ASSERT_TRUE(AgreeWithTheKeys(a, b));

  const std::vector<std::string> letters = {
      "a",      "A",      "b",      "e",   "é", "É", "ê", "l",    "L",      "·",
      "\u0387", "ł",      "o",      "ø",   "ß", "s", "æ", "z",    "0",      "9",
      " ",      "\t",     "\x01",   "-",   "–", "—", "…", ".",    "'",      "\u2019",
      "\u0301", "\u00AD", "\u200B", "ǅ",   "ı", "i", "ſ", "ĳ",    "j",      "\xC3",
      "日",     "ʼ",      "\u2060", "\0"s, "☺", "☕", "😀", "🏻", "\u200D", "\uFE0F",
      "€",      "¼",      "1",      "⁄",   "4", "℃", "→"};
  std::vector<std::string> pairs;
  for (const std::string& a : letters)
    for (const std::string& b : letters) pairs.push_back(a + b);
  const std::vector<Collated> two = Collate(pairs);
  for (const Collated& a : two)
    for (const Collated& b : two) ASSERT_TRUE(AgreeWithTheKeys(a, b));

  std::mt19937 rng(41);
  const std::vector<std::string> pieces = {
      "l",          "L", "·", "Straße", "strasse", "élan", "e\u0301", "ø",    "A wise man ",
      "a wise man", "–", "…", " ",      "\x01",    "Ĳ",    "日本",    "\xFF", "Ma grand-mère",
      "ǅ"};
  std::vector<std::string> random(4000);
  for (std::string& text : random)
    for (auto k = 1 + rng() % 6; k > 0; --k) text += pieces[rng() % pieces.size()];
  const std::vector<Collated> many = Collate(random);
  for (const Collated& a : many)
    for (const Collated& b : many) ASSERT_TRUE(AgreeWithTheKeys(a, b));
}

// The heads weigh ASCII, Latin letters and punctuation that stand alone, without case or
// accents, and stop where only the collation can tell.
TEST(CollationHead, WeighWhatStandsAlone) {
  const std::string abc = Head("abc");
  ASSERT_EQ(abc.size(), 4u);
  EXPECT_EQ(abc.back(), '\x01');  // all of the text
  EXPECT_LT(static_cast<uint8_t>(abc[0]), static_cast<uint8_t>(abc[1]));
  EXPECT_EQ(Head("ÀBÇ"), abc);
  EXPECT_EQ(Head("a\x01"
                 "bc"),
            abc);  // a control weighs nothing
  struct Case {
    std::string text;
    std::string head;  // the head of a text that stops where this one does
  };
  const Case stops[] = {
      {"al·b", Head("a").substr(0, 1)},  // L and the middle dot weigh together
      {"L\u0387", ""},                   // so do L and the Greek one
      // as the eighth of eight ASCII characters too
      {"abcdefgl·x", Head("abcdefg").substr(0, 7)},
      {"e\u0301", Head("e").substr(0, 1)},  // a mark stops the head
      {"日本", ""},
      {"ab\xC3", Head("ab").substr(0, 2)},  // and so does a byte that is no character
  };
  for (const Case& c : stops) EXPECT_EQ(Head(c.text), c.head) << c.text;
  EXPECT_EQ(Head("a – b").back(), '\x01');
  // A character may weigh as several: ß as ss, … as three full stops.
  EXPECT_EQ(Head("Straße"), Head("strasse"));
  EXPECT_EQ(Head("a…"), Head("a..."));
  EXPECT_EQ(Head("café ☺ 😀").back(), '\x01');
  // Every printable ASCII character weighs alone, L too where no middle dot follows.
  for (char c = ' '; c < '\x7F'; ++c) EXPECT_EQ(Head(std::string(1, c)).size(), 2u) << c;
  EXPECT_EQ(Head("Legend").size(), 7u);
}

// Two texts weighed whole have equal heads exactly when the collation finds no difference
// between them but accents and case: their keys at the first level are equal.
TEST(CollationHead, EqualWholeHeadsAreEqualLetters) {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* primary = ucol_open("", &status);
  ASSERT_TRUE(U_SUCCESS(status));
  ucol_setStrength(primary, UCOL_PRIMARY);
  std::map<std::string, std::set<std::string>> headsOfKey, keysOfHead;
  for (const std::string& text : Singles()) {
    const std::string head = Head(text);
    if (head.back() != '\x01') continue;
    std::u16string units;
    CollationText(text, units);
    uint8_t key[256];
    const int32_t size =
        ucol_getSortKey(primary, units.data(), static_cast<int32_t>(units.size()), key, sizeof key);
    ASSERT_TRUE(size > 0 && size <= static_cast<int32_t>(sizeof key));
    const std::string primaryKey(reinterpret_cast<const char*>(key),
                                 static_cast<std::size_t>(size));
    headsOfKey[primaryKey].insert(head);
    keysOfHead[head].insert(primaryKey);
  }
  ucol_close(primary);
  for (const auto& [key, heads] : headsOfKey) EXPECT_EQ(heads.size(), 1u);
  for (const auto& [head, keys] : keysOfHead) EXPECT_EQ(keys.size(), 1u);
  // Most of the ranges are weighed: ASCII, Latin, punctuation, symbols and pictographs.
  std::size_t whole = 0;
  for (const auto& [head, keys] : keysOfHead) whole += keys.size();
  EXPECT_GT(whole, 1500u);
}

}  // namespace
