// Searching sayings for a text in which "?" stands for any one character, in the encoding of
// their file: the tag editor's find and replace, and the command line's pick -m. In CP437 it is
// FindWild (or FindWildNoCase) byte for byte; in UTF-8 a character is a base with its marks, and
// case is ignored for every letter that has one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "services/text.h"

// A search text made ready for searching many texts.
struct SearchPattern {
  std::string text;  // as typed (without a leading "^")
  Encoding encoding = Encoding::kCp437;
  bool ignoreCase = true;
  // UTF-8 only: each character of the pattern with its case folded (0 stands for "?").
  std::vector<std::u32string> chars;
  bool asciiOnly = true;  // UTF-8 only: the folded pattern is all ASCII
  std::string folded;     // UTF-8 only: the folded pattern as bytes, when asciiOnly
};

SearchPattern MakeSearchPattern(std::string_view text, Encoding encoding, bool ignoreCase);

// Where a match lies in the text searched, in bytes; `at` is npos when there is none.
struct TextMatch {
  std::size_t at = std::string_view::npos;
  std::size_t size = 0;
  bool Found() const { return at != std::string_view::npos; }
};

// The first match that starts at or after byte `from` (the start of a character). An empty
// pattern matches at `from` (with size 0) when from is at most the text's size.
TextMatch FindPattern(const SearchPattern& pattern, std::string_view text, std::size_t from = 0);
// True when the text holds a match.
bool ContainsPattern(const SearchPattern& pattern, std::string_view text);
