// Searching sayings for a text in which "?" stands for any one character, in the encoding of
// their file: the tag editor's find and replace, and the command line's pick -m. In CP437 it is
// FindWild (or FindWildNoCase) byte for byte; in UTF-8 a character is a base with its marks, and
// case is ignored for every letter that has one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/strings.h"
#include "text/text.h"

// A search text made ready for searching many texts. Built by MakeSearchPattern; the fields
// after `ignoreCase` are its working form and are read only by the search.
struct SearchPattern {
  std::string text;  // as typed (without a leading "^")
  Encoding encoding = Encoding::kCp437;
  bool ignoreCase = true;

  // UTF-8 only. Each character of the pattern: `count` code points of `points` from `first`
  // (folded when ignoring case), or "?" when count is 0.
  struct Char {
    uint32_t first = 0;
    uint32_t count = 0;
  };
  std::vector<Char> chars;
  std::u32string points;
  // The folded pattern as bytes when all of it is ASCII (then it can match an ASCII text byte
  // for byte); asciiOnly false otherwise, and folded empty.
  bool asciiOnly = true;
  std::string folded;
  // With asciiOnly and case ignored: the characters beyond ASCII that fold to one of the
  // pattern's (the long s, the Kelvin sign), and the byte of `folded` each stands for.
  std::u32string foldsToAscii;
  std::string foldedBytes;
  // The byte search's filter for `text` (CP437) or `folded` (UTF-8).
  WildFilter bytes;
  // A character of every match, number anchorChar (npos: none), whose first code point is
  // anchorPoint (folded when ignoring case): the text is scanned for the lead bytes of the
  // characters that fold to it, and a match is tried only where one stands.
  std::size_t anchorChar = std::string_view::npos;
  char32_t anchorPoint = 0;
  uint8_t anchorLeads[4] = {};
  uint8_t anchorLeadCount = 0;
};

// The pattern for `text` in the encoding; ignoreCase false compares characters exactly.
SearchPattern MakeSearchPattern(std::string_view text, Encoding encoding, bool ignoreCase);

// Where a match lies in the text searched, in bytes; `at` is npos when there is none.
struct TextMatch {
  std::size_t at = std::string_view::npos;
  std::size_t size = 0;
  bool Found() const { return at != std::string_view::npos; }
};

// The first match that starts at or after byte `from` (the start of a character): in UTF-8 it
// covers whole characters of the text, each matching one character of the pattern, which is
// composed (NFC), so that a text that is not (IsComposed) finds its decomposed characters only
// once composed itself. An empty
// pattern matches at `from` (with size 0) when from is at most the text's size. Allocates
// nothing.
TextMatch FindPattern(const SearchPattern& pattern, std::string_view text, std::size_t from = 0);
// True when the text holds a match; in UTF-8 a text that is not composed is searched in its
// composed form, so that canonically equivalent texts match alike. The search of sayings (F,
// find, pick -m): with a pattern all of ASCII a saying of up to 1024 bytes is searched as one
// byte a character.
bool ContainsPattern(const SearchPattern& pattern, std::string_view text);
