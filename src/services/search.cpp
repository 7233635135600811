#include "services/search.h"

#include <algorithm>

#include "services/strings.h"

namespace {

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The code points of one character of a UTF-8 text, each folded when asked.
std::u32string CharPoints(std::string_view text, const TextChar& ch, bool fold) {
  std::u32string points;
  for (std::size_t at = ch.at; at < ch.at + ch.size;) {
    std::size_t length = 0;
    const char32_t cp = DecodeUtf8(text, at, length);
    points += fold ? FoldCase(cp) : cp;
    at += length;
  }
  return points;
}

// The byte search of a CP437 text, or of an ASCII text with an ASCII pattern.
TextMatch FindBytes(std::string_view pattern, bool ignoreCase, std::string_view text,
                    std::size_t from) {
  if (pattern.empty()) return from <= text.size() ? TextMatch{from, 0} : TextMatch{};
  if (from >= text.size()) return {};
  const int start = static_cast<int>(from) + 1;
  const int at = ignoreCase ? FindWildNoCase(start, text, pattern) : FindWild(start, text, pattern);
  if (at == 0) return {};
  return {static_cast<std::size_t>(at - 1), pattern.size()};
}

// The search of a UTF-8 text character by character.
TextMatch FindChars(const SearchPattern& pattern, std::string_view text, std::size_t from) {
  const std::size_t m = pattern.chars.size();
  if (m == 0) return from <= text.size() ? TextMatch{from, 0} : TextMatch{};
  std::vector<TextChar> chars;
  for (std::size_t at = from; at < text.size();) {
    chars.push_back(NextChar(text, at, Encoding::kUtf8));
    at += chars.back().size;
  }
  for (std::size_t start = 0; start + m <= chars.size(); ++start) {
    bool same = true;
    for (std::size_t k = 0; k < m && same; ++k) {
      const std::u32string& want = pattern.chars[k];
      if (want.size() == 1 && want[0] == U'?') continue;
      same = CharPoints(text, chars[start + k], pattern.ignoreCase) == want;
    }
    if (same) {
      const TextChar& last = chars[start + m - 1];
      return {chars[start].at, last.at + last.size - chars[start].at};
    }
  }
  return {};
}

}  // namespace

SearchPattern MakeSearchPattern(std::string_view text, Encoding encoding, bool ignoreCase) {
  SearchPattern pattern;
  pattern.text = text;
  pattern.encoding = encoding;
  pattern.ignoreCase = ignoreCase;
  if (encoding == Encoding::kCp437) return pattern;
  for (const TextChar& ch : SplitChars(text, Encoding::kUtf8))
    pattern.chars.push_back(CharPoints(text, ch, ignoreCase));
  pattern.folded = ignoreCase ? FoldText(text, Encoding::kUtf8) : std::string(text);
  pattern.asciiOnly = IsAscii(pattern.folded);
  if (!pattern.asciiOnly) pattern.folded.clear();
  return pattern;
}

TextMatch FindPattern(const SearchPattern& pattern, std::string_view text, std::size_t from) {
  if (pattern.encoding == Encoding::kCp437)
    return FindBytes(pattern.text, pattern.ignoreCase, text, from);
  if (IsAscii(text.substr(std::min(from, text.size())))) {
    // An ASCII text can match only a pattern that folds to ASCII, and then byte for byte.
    if (!pattern.asciiOnly) return {};
    return FindBytes(pattern.folded, pattern.ignoreCase, text, from);
  }
  return FindChars(pattern, text, from);
}

bool ContainsPattern(const SearchPattern& pattern, std::string_view text) {
  return FindPattern(pattern, text).Found();
}
