/*
 * Checks the string services on tables of exact results, and the two wildcard searches also
 * against a plain search on random texts. Positions in a text are counted from 1, and the searches
 * give 0 for no match. The tables also fix what happens at the edges: empty texts, starts, counts
 * and field numbers out of range, and numbers that do not fit 16 bits.
 */
#include "text/strings.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>

#include "support/string_services.h"

namespace {

// The search in its plainest form: try every position in turn.
int PlainFind(int start, std::string_view text, std::string_view pattern, bool noCase) {
  // Only a-z are folded, so bytes above 7Fh and signs such as "{" keep their value. The result is
  // an int, as ch - 32 is one.
  auto fold = [noCase](char ch) { return noCase && ch >= 'a' && ch <= 'z' ? ch - 32 : ch; };
  int size = static_cast<int>(text.size());
  int m = static_cast<int>(pattern.size());
  // A pattern longer than what is left cannot match: in "HELLO" from 4 two characters are left, 5
  // - 4 + 1, so "L?O" gives 0.
  if (start <= 0 || size == 0 || start > size || m > size - start + 1) return 0;
  // An empty pattern matches in the first round and so gives the start itself.
  for (int i = start - 1; i + m <= size; ++i) {
    int k = 0;
    while (k < m && (pattern[k] == '?' || fold(pattern[k]) == fold(text[i + k]))) ++k;
    if (k == m) return i + 1;
  }
  return 0;
}

TEST(FindWild, Table) {
  struct Case {
    int start;
    std::string text, pattern;
    int exact, noCase;
  };
  // The result counts from the beginning of the text, not from the start given: "ab" in "abab"
  // from 2 is found at 3.
  const Case cases[] = {
      {1, "HELLO", "L?O", 3, 3},
      {4, "HELLO", "L?O", 0, 0},
      {3, "HELLO", "L?O", 3, 3},
      {1, "HELLO", "", 1, 1},
      {5, "HELLO", "", 5, 5},
      {1, "HeLLo", "ll", 0, 3},
      {1, "HeLLo", "LL", 3, 3},
      {1, "HeLLo", "eL", 2, 2},
      {1, "a?c", "?", 1, 1},
      {1, "ab?c", "b?", 2, 2},
      {1, "abc", "?", 1, 1},
      {1, "xab", "a?", 2, 2},
      {1, "xyz", "z?", 0, 0},  // never past the text end
      {1, "axbyb", "??b", 1, 1},
      {2, "axbyb", "??b", 3, 3},
      {1, "abab", "ab", 1, 1},
      {2, "abab", "ab", 3, 3},
      {1, "abc", "abc", 1, 1},
      {1, "abc", "abcd", 0, 0},
      {2, "abc", "abc", 0, 0},
      {3, "abc", "c", 3, 3},
      {0, "abc", "a", 0, 0},
      {-1, "abc", "", 0, 0},
      {4, "abc", "", 0, 0},
      {1, "", "", 0, 0},
      {1, "", "a", 0, 0},
      {1, "a?b", "?b", 2, 2},
      {1, "x?y", "a", 0, 0},  // a "?" in the text is only itself
      {1, "ab?", "b?", 2, 2},
      {1, "abc", "???", 1, 1},
      {2, "abc", "???", 0, 0},
      {1, "[a{A", "{", 3, 3},  // only letters fold: [ and { stay apart from letters
      {1, "\x82\xA2", "\xA2", 2, 2},
      {1, "sMITH smyth", "sm?th", 7, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindWild(c.start, c.text, c.pattern), c.exact)
        << c.start << " '" << c.text << "' '" << c.pattern << "'";
    EXPECT_EQ(FindWildNoCase(c.start, c.text, c.pattern), c.noCase)
        << c.start << " '" << c.text << "' '" << c.pattern << "'";
  }
}

TEST(FindWild, AgreesWithThePlainSearch) {
  std::mt19937 rng(20240601);
  // Few distinct bytes, so that matches are common; bytes that differ from a letter only in bit
  // 0x20 ([ and {, @ and `) must still not match it without case.
  const std::string alphabet = "aAbB?z Z[{@`\x82\xA2";
  auto random = [&](int maxLength) {
    std::string s(std::uniform_int_distribution<int>(0, maxLength)(rng), ' ');
    for (char& ch : s) {
      ch = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(rng)];
    }
    return s;
  };
  for (int round = 0; round < 200000; ++round) {
    std::string text = random(round % 2 ? 20 : 70);  // short texts and ones of several blocks
    // The lengths go up to 3 in two rounds of three and up to 6 in the third.
    std::string pattern = random(round % 3 ? 3 : 6);
    if (round % 2 == 0 && !text.empty()) {
      // A piece of the text with some bytes made wildcards or flipped in case: a likely match.
      std::size_t at = std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(rng);
      // Only the length of the random pattern is used here, plus one. The piece is never empty, as
      // its first byte lies inside the text, but it is shorter where the text ends.
      pattern = text.substr(at, pattern.size() + 1);
      for (char& ch : pattern) {
        int roll = std::uniform_int_distribution<int>(0, 3)(rng);
        if (roll == 0) ch = '?';
        // Flipping bit 0x20 changes the case of an ASCII letter: "a" is 61h and "A" is 41h. The
        // cast is needed because isalpha is undefined for negative values, which a char above 7Fh
        // may have.
        if (roll == 1 && std::isalpha(static_cast<unsigned char>(ch))) ch ^= 0x20;
      }
    }
    // The range goes past both ends, so that starts which must give 0 are drawn too.
    int start = std::uniform_int_distribution<int>(-1, static_cast<int>(text.size()) + 2)(rng);
    ASSERT_EQ(FindWild(start, text, pattern), PlainFind(start, text, pattern, false))
        << start << " '" << text << "' '" << pattern << "'";
    ASSERT_EQ(FindWildNoCase(start, text, pattern), PlainFind(start, text, pattern, true))
        << start << " '" << text << "' '" << pattern << "'";
  }
}

TEST(FindWild, LongTextWithOnlyOneCaseOfTheFirstLetter) {
  std::string text(100000, 'x');
  // Every "a" has an "x" after it, so each is a false start for the search without case. The last
  // one is at index 99995, and the "A" appended at index 100000 gives the position 100001.
  for (std::size_t i = 0; i < text.size(); i += 7) text[i] = 'a';
  text += "Ab";
  EXPECT_EQ(FindWildNoCase(1, text, "AB"), 100001);
  EXPECT_EQ(FindWild(1, text, "Ab"), 100001);
  EXPECT_EQ(FindWild(1, text, "ab"), 0);
}

TEST(ParseInt, Table) {
  struct Case {
    std::string text;
    int16_t value;
  };
  // Blanks are skipped even between digits, but a tab ends the number, as any other character
  // does. The value wraps to 16 bits: 65537 is 65536 + 1 and gives 1, and 32768 gives -32768.
  const Case cases[] = {
      {" 12", 12},      {"1 5", 15},       {"-7", -7},   {"12abc", 12}, {"+5", 0},
      {"=3", 0},        {"", 0},           {"   ", 0},   {"-", 0},      {"  - 4 2", -42},
      {"32767", 32767}, {"32768", -32768}, {"65536", 0}, {"65537", 1},  {"-32768", -32768},
      {"7-3", 7},       {"0012", 12},      {"1\t2", 1},  {"a1", 0},     {"--1", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseInt(c.text), c.value) << "'" << c.text << "'";
}

TEST(FieldBounds, Table) {
  struct Case {
    std::string text, delim;
    int n;
    int start, len;
  };
  // A field past the last one has length 0 and starts one after the end of the text: field 3 of
  // "15,8" starts at 5. The number 258 is 256 + 2, so it asks for field 2.
  const Case cases[] = {
      {"15,8", ",", 1, 1, 2},
      {"15,8", ",", 2, 4, 1},
      {"15,8", ",", 3, 5, 0},
      {"15,8", ",", 9, 5, 0},
      {"1,,3", ",", 2, 3, 0},
      {"1,,3", ",", 3, 4, 1},
      {"1,", ",", 2, 3, 0},
      {",x", ",", 1, 1, 0},
      {"", ",", 1, 1, 0},
      {"", ",", 2, 1, 0},
      {"a;b,c", ";,", 2, 3, 3},   // only the first delimiter character counts
      {"a,b,c", ",", 258, 3, 1},  // only the low byte of n counts
      {"a,b,c", ",", 0, 6, 0},
      {"a\xFF"
       "b",
       "\xFF", 2, 3, 1},
  };
  for (const Case& c : cases) {
    // No case expects -9, so a result that was not written shows as a failure.
    int start = -9, len = -9;
    FieldBounds(c.text, c.delim, c.n, start, len);
    EXPECT_EQ(start, c.start) << "'" << c.text << "' field " << c.n;
    EXPECT_EQ(len, c.len) << "'" << c.text << "' field " << c.n;
  }
  // With no delimiter the length is -1 and the start is left as the caller had it.
  int start = 42, len = 0;
  FieldBounds("a,b", "", 1, start, len);
  EXPECT_EQ(len, -1);
  EXPECT_EQ(start, 42);
}

TEST(Substrings, Table) {
  struct Case {
    std::string got, expected;
  };
  // A negative or too large count takes all there is, and MidOf treats position 0 as 1. NUL bytes
  // are trimmed like blanks; the texts holding them are built with a length, as a plain literal
  // would end at the first NUL.
  const Case cases[] = {
      {LeftOf("hello", 2), "he"},
      {LeftOf("hello", 9), "hello"},
      {LeftOf("hello", -1), "hello"},
      {LeftOf("hello", 0), ""},
      {RightOf("hello", 2), "lo"},
      {RightOf("hello", 9), "hello"},
      {RightOf("hello", -1), "hello"},
      {RightOf("hello", 0), ""},
      {MidOf("hello", 2, 3), "ell"},
      {MidOf("hello", 0, 2), "he"},
      {MidOf("hello", 1, 2), "he"},
      {MidOf("hello", 4, 9), "lo"},
      {MidOf("hello", 3, -1), "llo"},
      {MidOf("hello", 5, 1), "o"},
      {MidOf("hello", 6, 1), ""},
      {MidOf("", 1, 1), ""},
      {TrimBlanks("   "), ""},
      {TrimBlanks(std::string(" \0a b\0 ", 7)), "a b"},
      {TrimRight("ab  "), "ab"},
      {TrimRight(std::string(" a\0", 3)), " a"},
      {IntToStr(42), "42"},
      {IntToStr(-32768), "-32768"},
      {IntToStr(0), "0"},
      {IntToStr(1000000), "1000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(Strings, SmallServices) {
  std::string s = "abz{AZ\x82";
  UpperCaseInPlace(s);
  EXPECT_EQ(s, "ABZ{AZ\x82");
  EXPECT_EQ(StrLen(std::string(3, '\0')), 3);
  EXPECT_EQ(FirstCode(""), -1);
  // The code is unsigned, so the byte FFh gives 255 and stays apart from the -1 of an empty text.
  EXPECT_EQ(FirstCode("\xFF"), 255);
  EXPECT_EQ(FirstCode("A"), 65);
  // True is -1 here and false is 0, and an empty text counts as false.
  EXPECT_EQ(IsAllLetters("aZ"), -1);
  EXPECT_EQ(IsAllLetters(""), 0);
  EXPECT_EQ(IsAllLetters("a1"), 0);
  EXPECT_EQ(IsAllLetters("["), 0);
  EXPECT_EQ(MaxInt(-1, -5), -1);
  EXPECT_EQ(MaxInt(3, 7), 7);
}

}  // namespace
