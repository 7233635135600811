// String services for parsing and searching: byte strings, positions from 1.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

int StrLen(std::string_view s);
// n characters from position start (0 counts as 1); a start past the end gives ""; n larger than
// what remains, or negative, gives the rest.
std::string MidOf(std::string_view s, int start, int n);
// The last n characters; all of s when n is larger than its length or negative.
std::string RightOf(std::string_view s, int n);
// Without leading and trailing blanks and NULs.
std::string TrimBlanks(std::string_view s);
// Without trailing blanks and NULs.
std::string TrimRight(std::string_view s);
// a-z to A-Z in s itself.
void UpperCaseInPlace(std::string& s);
// Leading blanks skipped, an optional minus, then digits (blanks between them skipped) in 16-bit
// wrapping arithmetic until any other character. "" gives 0; "1 5" gives 15; "+5" gives 0.
int16_t ParseInt(std::string_view s);
std::string IntToStr(int n);
// Field n (low byte counts) of text between occurrences of delim's first character: its 1-based
// start and length. Past the last field len = 0; "" gives start 1, len 0; empty delim gives
// len = -1 and leaves start alone.
void FieldBounds(std::string_view text, std::string_view delim, int n, int& start, int& len);
// 1-based position of pattern in text at or after start, where "?" in pattern matches any
// character; 0 when not found, start <= 0, text empty, start past the text, or the pattern longer
// than what remains. An empty pattern gives start.
int FindWild(int start, std::string_view text, std::string_view pattern);
// As FindWild with a-z and A-Z equal.
int FindWildNoCase(int start, std::string_view text, std::string_view pattern);
// The pattern bytes FindWild checks first at each position, chosen once for a pattern that
// searches many texts.
struct WildFilter {
  std::size_t first = std::string_view::npos;
  std::size_t second = std::string_view::npos;
};
WildFilter ChooseWildFilter(std::string_view pattern);
// FindWild (FindWildNoCase when noCase, and then every CP437 letter equal to its pair, as
// Cp437CaseFold folds them) with the filter chosen for this pattern, for texts of any size:
// start and the result count from 1, and 0 means none. The search of sayings.
std::size_t FindWildWith(std::size_t start, std::string_view text, std::string_view pattern,
                         bool noCase, const WildFilter& filter);
// The byte each CP437 byte is compared as when a saying is searched without regard to case: two
// bytes fold alike when their glyphs' case folds are the same (a-z and A-Z, é and É, ñ and Ñ,
// σ and Σ ...), the rule the commands' comparison of sayings follows too.
const std::array<uint8_t, 256>& Cp437CaseFold();
int MaxInt(int a, int b);
