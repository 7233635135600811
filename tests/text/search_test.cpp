/*
 * Checks the pattern search in UTF-8 and in CP437 text against plain searches that try every
 * start, on tables of chosen cases and on random texts. Patterns are compiled once with
 * MakeSearchPattern; FindPattern then gives the byte offset and size of a match, and
 * ContainsPattern only whether there is one. The replaced operator new counts allocations, which
 * the last test reads before and after a set of searches. The random generators have fixed seeds,
 * so a failing round comes back on the next run.
 */
#include "text/search.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "text/normalization.h"
#include "text/strings.h"

// Counts the allocations of this test program, to show that a search makes none.
namespace {
// Counted for each thread by itself, so that an allocation on another thread cannot change the
// difference a test takes.
thread_local long gAllocations = 0;
}  // namespace

// Replaces the global form for the whole program, the test framework included, so the count means
// something only as a difference between two moments.
void* operator new(std::size_t size) {
  ++gAllocations;
  // malloc may return null for a size of 0, which would be taken for a failure here, so at least
  // one byte is asked for.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// The form the standard library's temporary buffers take (std::stable_sort's), which the
// replaced operator delete frees.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++gAllocations;
  // This form reports a failure by returning null; it is noexcept, so a throw here would end the
  // program.
  return std::malloc(size == 0 ? 1 : size);
}
// The replacements above take their memory from malloc, so free is the right release; GCC,
// seeing a replaced operator delete inlined where the standard one would be, takes the pair for
// a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
  std::free(p);
}
// The compiler may call this form where it knows the size; free needs only the pointer.
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
#pragma GCC diagnostic pop

namespace {

// The search in its plainest form: the text and the pattern cut into characters, every start
// tried in turn, each character compared as its folded code points.
TextMatch PlainFind(std::string_view pattern, bool ignoreCase, std::string_view text,
                    std::size_t from) {
  // Gives the code points of one character, folded if case is ignored. Comparing these and not the
  // bytes lets forms of different length match: the Kelvin sign takes three bytes and k takes one,
  // yet both fold to the same code point.
  auto points = [ignoreCase](std::string_view s, const TextChar& ch) {
    std::u32string out;
    for (std::size_t at = ch.at; at < ch.at + ch.size;) {
      std::size_t length = 0;
      const char32_t cp = DecodeUtf8(s, at, length);
      out += ignoreCase ? FoldCase(cp) : cp;
      at += length;
    }
    return out;
  };
  // The pattern view is pointed at this local string, so the string must live to the end of the
  // function. Only the pattern is composed; the text is searched as it comes, so the offsets are
  // those of the caller's bytes.
  std::string composedPattern;
  Compose(pattern, composedPattern);
  pattern = composedPattern;
  const std::vector<TextChar> p = SplitChars(pattern, Encoding::kUtf8);
  // An empty pattern matches with size 0 wherever the start lies in the text or right at its end:
  // in a text of two bytes, start 2 gives offset 2 and start 3 gives no match.
  if (p.empty()) return from <= text.size() ? TextMatch{from, 0} : TextMatch{};
  // From here on the pattern has at least one character, so nothing can match at the end. This
  // also keeps substr below from throwing for a start past the end.
  if (from >= text.size()) return {};
  // The text is cut into characters from the start on, so their offsets count from there and the
  // start is added back in the result.
  const std::string_view rest = text.substr(from);
  const std::vector<TextChar> t = SplitChars(rest, Encoding::kUtf8);
  // Written as a sum because the sizes are unsigned: t.size() - p.size() would wrap to a huge
  // number when the pattern has more characters than the text.
  for (std::size_t s = 0; s + p.size() <= t.size(); ++s) {
    bool same = true;
    for (std::size_t k = 0; k < p.size() && same; ++k) {
      // Only a "?" that is a whole character is a wildcard. With a combining mark after it, the
      // character is longer than one byte and is compared like the others.
      const bool wildcard = p[k].size == 1 && pattern[p[k].at] == '?';
      same = wildcard || points(rest, t[s + k]) == points(pattern, p[k]);
    }
    if (same) {
      // The size runs from the first byte of the first character to the last byte of the last one.
      // For "a?b" in "xa\xC3\xA9" "b" the match starts at 1 and its last character is at 4 with
      // size 1, so the size is 4 + 1 - 1 = 4.
      const TextChar& last = t[s + p.size() - 1];
      return {from + t[s].at, last.at + last.size - t[s].at};
    }
  }
  return {};
}

// A match in a form that EXPECT_EQ can compare, with one fixed size for a miss.
struct Found {
  std::size_t at, size;
  bool operator==(const Found&) const = default;
};
constexpr std::size_t kNo = std::string_view::npos;

Found Find(std::string_view pattern, bool ignoreCase, std::string_view text, std::size_t from = 0) {
  const TextMatch m =
      FindPattern(MakeSearchPattern(pattern, Encoding::kUtf8, ignoreCase), text, from);
  // The size is set to 0 for a miss, so that the tables need not know what FindPattern leaves
  // there. The offset is passed on as it is, so a miss must give npos.
  return {m.at, m.Found() ? m.size : 0};
}

TEST(SearchUtf8, CaseCharactersAndWildcards) {
  struct Case {
    const char* what;
    std::string pattern;
    bool ignoreCase;
    std::string text;
    std::size_t from;
    Found found;
  };
  // Offsets and sizes are in bytes of the text, not of the pattern: "k" finds the Kelvin sign with
  // size 3. Some literals are split because a hex escape takes every hex digit after it, so the
  // "b" of "\xA9b" would be read as part of the number.
  const Case cases[] = {
      {"accent in either case", "caf\xC3\xA9", true, "un CAF\xC3\x89 noir", 0, {3, 5}},
      {"exact case refuses", "caf\xC3\xA9", false, "un CAF\xC3\x89 noir", 0, {kNo, 0}},
      {"exact case takes", "CAF\xC3\x89", false, "un CAF\xC3\x89 noir", 0, {3, 5}},
      {"? over two bytes",
       "a?b",
       true,
       "xa\xC3\xA9"
       "b",
       0,
       {1, 4}},
      {"? over three bytes",
       "a?b",
       true,
       "xa\xE4\xB8\xAD"
       "b",
       0,
       {1, 5}},
      {"? over four bytes",
       "a?b",
       true,
       "a\xF0\x9F\x98\x80"
       "b",
       0,
       {0, 6}},
      {"? over a base and its mark",
       "a?b",
       true,
       "ae\xCC\x81"
       "b",
       0,
       {0, 5}},
      {"? is one character, not two",
       "a?b",
       true,
       "a\xC3\xA9\xC3\xA9"
       "b",
       0,
       {kNo, 0}},
      {"a match never splits a mark off", "cafe", true, "cafe\xCC\x81!", 0, {kNo, 0}},
      {"nor ends inside a character", "e", false, "e\xCC\x81 e", 0, {4, 1}},
      // The pattern is composed: a decomposed é finds a precomposed É.
      {"a base with its mark", "e\xCC\x81", true, "x\xC3\x89", 0, {1, 2}},
      {"Kelvin sign and k", "k", true, "1 \xE2\x84\xAA", 0, {2, 3}},
      {"k and the Kelvin sign",
       "\xE2\x84\xAA"
       "m",
       true,
       "5 km",
       0,
       {2, 2}},
      {"long s", "\xC5\xBF", true, "yes", 0, {2, 1}},
      {"sharp s and its capital",
       "\xC3\x9F",
       true,
       "STRA\xE1\xBA\x9E"
       "E",
       0,
       {4, 3}},
      {"sharp s is not ss", "\xC3\x9F", true, "strasse", 0, {kNo, 0}},
      {"sigma forms", "\xCE\xA3\xCE\xB1\xCF\x82", true, "\xCF\x83\xCE\x91\xCE\xA3", 0, {0, 6}},
      {"dotless i is not i", "\xC4\xB1", true, "Iris", 0, {kNo, 0}},
      {"from a later character", "\xC3\xA9", true, "\xC3\xA9x\xC3\x89", 1, {3, 2}},
      {"from skips the match before it",
       "b",
       true,
       "b\xC3\xA9"
       "b",
       1,
       {3, 1}},
      {"ASCII text, ASCII pattern", "sm?th", true, "Agent SMITH", 0, {6, 5}},
      {"ASCII text, accented pattern", "\xC3\xA9", true, "plain", 0, {kNo, 0}},
      {"only wildcards",
       "??",
       true,
       "\xE4\xB8\xAD\xE4\xB8\xAD"
       "a",
       0,
       {0, 6}},
      {"only wildcards, too few characters", "??", true, "\xE4\xB8\xAD", 0, {kNo, 0}},
      {"no anchor byte", "\xC3\xA9\xC3\xA9", true, "a\xC3\x89\xC3\xA9", 0, {1, 4}},
      {"anchor late in the pattern",
       "\xC3\xA9?z",
       true,
       "\xC3\xA9\xC3\xA9"
       "az",
       0,
       {2, 4}},
      {"empty pattern", "", true, "\xC3\xA9", 2, {2, 0}},
      {"empty pattern past the end", "", true, "\xC3\xA9", 3, {kNo, 0}},
      {"from at the end",
       "a",
       true,
       "\xC3\xA9"
       "a",
       3,
       {kNo, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Find(c.pattern, c.ignoreCase, c.text, c.from), c.found) << c.what;
    // The plain search is held to the same table, since the random test below takes its answers as
    // the right ones.
    const TextMatch plain = PlainFind(c.pattern, c.ignoreCase, c.text, c.from);
    EXPECT_EQ((Found{plain.at, plain.Found() ? plain.size : 0}), c.found) << "plain: " << c.what;
  }
}

TEST(SearchUtf8, ACharacterWithAJoinerIsMatchedWhole) {
  struct Case {
    const char* pattern;
    const char* text;
    bool found;
  };
  // U+FE0F, the bytes EF B8 8F, belongs to the character before it. So "h" with it is one
  // character, which "g?" covers and "gh" does not. In the last two cases two U+200D in a row make
  // one character: a single one does not match it, but "?" does.
  const Case cases[] = {
      {"h\xEF\xB8\x8F", "abcdefgh\xEF\xB8\x8F", true},
      {"g?", "abcdefgh\xEF\xB8\x8F", true},
      {"gh", "abcdefgh\xEF\xB8\x8F", false},
      {"GH\xEF\xB8\x8F", "abcdefgh\xEF\xB8\x8F and more", true},
      {"\xE2\x98\x95\xEF\xB8\x8F", "coffee \xE2\x98\x95\xEF\xB8\x8F", true},
      {"\xE2\x98\x95", "coffee \xE2\x98\x95\xEF\xB8\x8F", false},
      {"e ?", "coffee \xE2\x98\x95\xEF\xB8\x8F", true},
      {"\xE2\x80\x8D",
       "\xE2\x80\x8D\xE2\x80\x8D"
       "abc",
       false},
      {"?abc",
       "\xE2\x80\x8D\xE2\x80\x8D"
       "abc",
       true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ContainsPattern(MakeSearchPattern(c.pattern, Encoding::kUtf8, true), c.text), c.found)
        << c.pattern << " in " << c.text;
  }
}

TEST(SearchUtf8, AgreesWithThePlainSearchOnRandomTexts) {
  // The pieces are chosen to interact: letters with several case forms, marks that join the letter
  // before them, characters that composing replaces (U+037E becomes ";"), pairs that compose into
  // one (U+1100 with U+1161, U+0B47 with U+0B3E), joiners, and a byte that is never valid in
  // UTF-8.
  const std::vector<std::string> pieces = {"a",
                                           "A",
                                           "b",
                                           "k",
                                           "K",
                                           "\xE2\x84\xAA",
                                           "s",
                                           "\xC5\xBF",
                                           "e",
                                           "\xC3\xA9",
                                           "\xC3\x89",
                                           "\xCC\x81",
                                           "\xE4\xB8\xAD",
                                           "\xF0\x9F\x98\x80",
                                           " ",
                                           "?",
                                           "\xC3\x9F",
                                           "\xE1\xBA\x9E",
                                           "\xCF\x83",
                                           "\xCF\x82",
                                           "\xCE\xA3",
                                           "\xC4\xB1",
                                           "i",
                                           ";",
                                           "\xCD\xBE",
                                           "\xE2\x84\xAB",
                                           "\xE1\x84\x80",
                                           "\xE1\x85\xA1",
                                           "\xE0\xAD\x87",
                                           "\xE0\xAC\xBE",
                                           "\xE2\x80\x8D",
                                           "\xEF\xB8\x8F",
                                           "\xCC\xA3",
                                           "\xFF"};
  std::mt19937 random(2024);
  // The count is of pieces, not of bytes or characters, as a mark may join the piece before it.
  auto pick = [&](std::size_t count) {
    std::string s;
    for (std::size_t k = 0; k < count; ++k) s += pieces[random() % pieces.size()];
    return s;
  };
  // Counts the matches, so that the test cannot pass on texts where neither search finds anything.
  long matches = 0;
  for (int round = 0; round < 10000; ++round) {
    // FindPattern searches composed text; ContainsPattern composes any text itself.
    std::string raw = pick(random() % 14);
    // Now and then a saying longer than most, searched by its characters.
    const bool longSaying = round % 50 == 0;
    if (longSaying) raw = std::string(1500, 'x') + raw;
    std::string text;
    Compose(raw, text);
    std::string pattern = pick(1 + random() % 3);
    // The place is a byte offset, so the "?" may also fall inside a character of several bytes;
    // the two searches must agree on that as well.
    if (random() % 3 == 0) pattern.insert(random() % (pattern.size() + 1), "?");
    if (pattern.find('\xFF') != std::string::npos) continue;  // patterns are typed characters
    for (bool ignoreCase : {true, false}) {
      const SearchPattern compiled = MakeSearchPattern(pattern, Encoding::kUtf8, ignoreCase);
      // Each start is the first byte of a character. A long saying gives no starts here, as the
      // plain search would have to run from over 1500 of them; it is compared only through
      // ContainsPattern below.
      for (const TextChar& start : SplitChars(longSaying ? "" : text, Encoding::kUtf8)) {
        const TextMatch got = FindPattern(compiled, text, start.at);
        const TextMatch want = PlainFind(pattern, ignoreCase, text, start.at);
        ASSERT_EQ(got.at, want.at)
            << testing::PrintToString(pattern) << " in " << testing::PrintToString(text) << " from "
            << start.at << (ignoreCase ? "" : " with case");
        ASSERT_EQ(got.size, want.size) << testing::PrintToString(pattern);
        matches += got.Found();
      }
      if (!raw.empty()) {
        // ContainsPattern gets the raw text and the plain search the composed one, because the
        // plain search does not compose its text. Only the yes or no can be compared, as offsets
        // in the two texts may differ.
        ASSERT_EQ(ContainsPattern(compiled, raw), PlainFind(pattern, ignoreCase, text, 0).Found())
            << testing::PrintToString(pattern) << " in " << testing::PrintToString(raw);
      }
    }
  }
  EXPECT_GT(matches, 1000) << "the random texts must hold matches to compare";
}

// The CP437 search is FindWild byte for byte, with case ignored for a-z and for every CP437
// letter that has its pair in the code page (é/É, ñ/Ñ, σ/Σ, ...), against a plain search.
TEST(SearchCp437, IsFindWildWithTheLettersOfTheCodePage) {
  // The lower case byte comes first and its capital second.
  const std::pair<uint8_t, uint8_t> kPairs[] = {
      {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F}, {0x87, 0x80}, {0x81, 0x9A},
      {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}, {0xE5, 0xE4}, {0xED, 0xE8},
  };
  // Folds to the capital. The cast is needed because b - 32 is an int, and all the returns of a
  // lambda without a declared type must have the same one.
  auto fold = [&](uint8_t b) {
    if (b >= 'a' && b <= 'z') return static_cast<uint8_t>(b - 32);
    for (auto [lower, upper] : kPairs)
      if (b == lower) return upper;
    return b;
  };
  // Gives the position counted from 1, or 0 for no match, as FindWild does.
  auto plain = [&](std::size_t from, const std::string& text, const std::string& pattern,
                   bool ignoreCase) -> int {
    for (std::size_t at = from; at + pattern.size() <= text.size(); ++at) {
      bool same = true;
      for (std::size_t k = 0; k < pattern.size() && same; ++k) {
        const auto p = static_cast<uint8_t>(pattern[k]), t = static_cast<uint8_t>(text[at + k]);
        // Only a "?" in the pattern is a wildcard; one in the text matches nothing but itself or a
        // wildcard.
        same = p == '?' || p == t || (ignoreCase && fold(p) == fold(t));
      }
      if (same) return static_cast<int>(at) + 1;
    }
    return 0;
  };
  std::mt19937 random(99);
  // Besides the pairs, the bytes include letters with no capital in the code page, such as A0h
  // (á), which must match only themselves.
  const std::string alphabet = "aAbB?\x82\x90 zZ\xA4\xA5\xE4\xE5\xA0\xE1\xE6\x80\x87";
  auto pick = [&](std::size_t count) {
    std::string s;
    for (std::size_t k = 0; k < count; ++k) s += alphabet[random() % alphabet.size()];
    return s;
  };
  for (int round = 0; round < 3000; ++round) {
    const std::string text = pick(random() % 40);
    const std::string pattern = pick(1 + random() % 3);
    for (bool ignoreCase : {true, false}) {
      const SearchPattern compiled = MakeSearchPattern(pattern, Encoding::kCp437, ignoreCase);
      for (std::size_t from = 0; from < text.size(); ++from) {
        const TextMatch got = FindPattern(compiled, text, from);
        // FindPattern counts offsets from 0 and the plain search from 1, so a match is moved up by
        // one and 0 is left to mean none.
        ASSERT_EQ(got.Found() ? static_cast<int>(got.at) + 1 : 0,
                  plain(from, text, pattern, ignoreCase))
            << testing::PrintToString(pattern) << " in " << testing::PrintToString(text);
        // In CP437 a character is one byte, so a match is as long as its pattern.
        if (got.Found()) {
          ASSERT_EQ(got.size, pattern.size());
        }
      }
    }
  }
  EXPECT_TRUE(ContainsPattern(MakeSearchPattern("caf\x82", Encoding::kCp437, true), "CAF\x90"));
  EXPECT_TRUE(ContainsPattern(MakeSearchPattern("SE\xA5OR", Encoding::kCp437, true), "Se\xA4or"));
  EXPECT_FALSE(ContainsPattern(MakeSearchPattern("caf\x82", Encoding::kCp437, false), "CAF\x90"));
  // The string services keep to a-z.
  EXPECT_EQ(FindWildNoCase(1, "\x90", "\x82"), 0);
}

TEST(SearchUtf8, SearchesAllocateNothing) {
  const std::string texts[] = {"plain ASCII text of a saying",
                               "une caf\xC3\xA9 CAF\xC3\x89 cr\xC3\xA8me",
                               "\xE4\xB8\xAD\xE6\x96\x87 and more \xF0\x9F\x98\x80"};
  for (const char* pattern : {"caf?", "\xC3\xA9", "??", "more", "\xE6\x96\x87"}) {
    // Compiled before the count is read, since building the pattern may allocate; only the
    // searches are measured.
    const SearchPattern compiled = MakeSearchPattern(pattern, Encoding::kUtf8, true);
    const long before = gAllocations;
    long found = 0;
    for (const std::string& text : texts) found += ContainsPattern(compiled, text);
    EXPECT_EQ(gAllocations, before) << pattern;
    // Without a match, the count would say nothing about a search that runs to its end with
    // success.
    EXPECT_GT(found, 0) << pattern;
  }
}

}  // namespace
