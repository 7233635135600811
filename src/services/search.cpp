#include "services/search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "services/strings.h"
#include "services/unicode_tables.h"

namespace {

constexpr std::size_t kNone = std::string_view::npos;

// The ASCII characters that some other character folds onto (the Kelvin sign onto K, the long s
// onto S): a byte scan for them would miss those, so they never anchor a search that ignores
// case.
const std::array<bool, 128>& FoldedOntoFromAbove() {
  static const std::array<bool, 128> table = [] {
    std::array<bool, 128> t{};
    for (const unicode_tables::CodeFold& pair : unicode_tables::kFoldPairs) {
      if (pair.from >= 0x80 && pair.to < 0x80) t[pair.to] = true;
    }
    return t;
  }();
  return table;
}

// How common a byte is in English text (lower is more common), to anchor on a rare one.
int Rarity(uint8_t byte) {
  constexpr std::string_view kByFrequency = " ETAOINSHRDLCUMWFGYPBVKJXQZ";
  const std::size_t at = kByFrequency.find(static_cast<char>(byte >= 'a' && byte <= 'z' ? byte - 32 : byte));
  return at == kNone ? 40 : static_cast<int>(at);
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

// Sixteen text bytes compared at once.
using Block = uint8_t __attribute__((vector_size(16)));
constexpr std::size_t kBlock = sizeof(Block);

Block Splat(uint8_t value) {
  Block b;
  std::memset(&b, value, kBlock);
  return b;
}

// The first position at or after `from` whose byte, with `bit` set, is `target`; npos if none.
std::size_t FindByte(std::string_view text, std::size_t from, uint8_t target, uint8_t bit) {
  const auto* t = reinterpret_cast<const uint8_t*>(text.data());
  const std::size_t size = text.size();
  const Block bits = Splat(bit), targets = Splat(target);
  std::size_t at = from;
  for (; at + kBlock <= size; at += kBlock) {
    Block block;
    std::memcpy(&block, t + at, kBlock);
    const auto hits = (block | bits) == targets;
    uint64_t lanes[2];
    std::memcpy(lanes, &hits, kBlock);
    for (std::size_t lane = 0; lane < 2; ++lane) {
      if (lanes[lane] == 0) continue;
      const int zeros = std::endian::native == std::endian::little ? std::countr_zero(lanes[lane])
                                                                  : std::countl_zero(lanes[lane]);
      return at + lane * 8 + static_cast<std::size_t>(zeros / 8);
    }
  }
  for (; at < size; ++at) {
    if ((t[at] | bit) == target) return at;
  }
  return kNone;
}

// The end of a match that starts at byte `at` of text (a character start), or npos.
std::size_t MatchEnd(const SearchPattern& pattern, std::string_view text, std::size_t at) {
  for (const SearchPattern::Char& want : pattern.chars) {
    if (at >= text.size()) return kNone;
    const TextChar ch = NextChar(text, at, Encoding::kUtf8);
    if (want.count != 0) {
      // The character's code points, one for one; the text's may not go on past the pattern's.
      std::size_t in = ch.at;
      const std::size_t end = ch.at + ch.size;
      for (uint32_t k = 0; k < want.count; ++k) {
        if (in >= end) return kNone;
        std::size_t length = 1;
        const auto byte = static_cast<uint8_t>(text[in]);
        char32_t cp = byte < 0x80 ? byte : DecodeUtf8(text, in, length);
        if (pattern.ignoreCase) cp = FoldCase(cp);
        if (cp != pattern.points[want.first + k]) return kNone;
        in += length;
      }
      if (in != end) return kNone;
    }
    at += ch.size;
  }
  return at;
}

// Tries every character start of the text in turn.
TextMatch ScanChars(const SearchPattern& pattern, std::string_view text) {
  for (std::size_t at = 0; at < text.size(); at += NextChar(text, at, Encoding::kUtf8).size) {
    const std::size_t end = MatchEnd(pattern, text, at);
    if (end != kNone) return {at, end - at};
  }
  return {};
}

// Tries only the starts that lie anchorChar characters before an anchor byte. An ASCII byte
// always starts a character, and the starts grow with the anchors, so the first that matches
// is the leftmost match.
TextMatch ScanAnchors(const SearchPattern& pattern, std::string_view text) {
  const uint8_t bit = pattern.anchorEitherCase ? 0x20 : 0;
  for (std::size_t hit = FindByte(text, 0, pattern.anchorByte, bit); hit != kNone;
       hit = FindByte(text, hit + 1, pattern.anchorByte, bit)) {
    std::size_t start = hit;
    std::size_t back = 0;
    for (; back < pattern.anchorChar && start > 0; ++back) {
      start = PrevChar(text, start, Encoding::kUtf8).at;
    }
    if (back < pattern.anchorChar) continue;
    const std::size_t end = MatchEnd(pattern, text, start);
    if (end != kNone) return {start, end - start};
  }
  return {};
}

void ChooseAnchor(SearchPattern& pattern) {
  int best = -1;
  for (std::size_t k = 0; k < pattern.chars.size(); ++k) {
    const SearchPattern::Char& c = pattern.chars[k];
    if (c.count == 0) continue;
    const char32_t first = pattern.points[c.first];
    if (first >= 0x80) continue;
    if (pattern.ignoreCase && FoldedOntoFromAbove()[first]) continue;
    const auto byte = static_cast<uint8_t>(first);
    if (Rarity(byte) <= best) continue;
    best = Rarity(byte);
    const bool letter = byte >= 'A' && byte <= 'Z';
    pattern.anchorChar = k;
    pattern.anchorEitherCase = pattern.ignoreCase && letter;
    pattern.anchorByte = pattern.anchorEitherCase ? static_cast<uint8_t>(byte | 0x20) : byte;
  }
}

}  // namespace

SearchPattern MakeSearchPattern(std::string_view text, Encoding encoding, bool ignoreCase) {
  SearchPattern pattern;
  pattern.text = text;
  pattern.encoding = encoding;
  pattern.ignoreCase = ignoreCase;
  if (encoding == Encoding::kCp437) return pattern;
  for (const TextChar& ch : SplitChars(text, Encoding::kUtf8)) {
    SearchPattern::Char c{static_cast<uint32_t>(pattern.points.size()), 0};
    if (!(ch.size == 1 && text[ch.at] == '?')) {
      for (std::size_t at = ch.at; at < ch.at + ch.size; ++c.count) {
        std::size_t length = 0;
        const char32_t cp = DecodeUtf8(text, at, length);
        pattern.points += ignoreCase ? FoldCase(cp) : cp;
        at += length;
      }
    }
    pattern.chars.push_back(c);
  }
  pattern.asciiOnly = std::all_of(pattern.points.begin(), pattern.points.end(),
                                  [](char32_t cp) { return cp < 0x80; });
  if (pattern.asciiOnly) {
    // Each character is then one code point (marks lie above ASCII), or "?".
    for (const SearchPattern::Char& c : pattern.chars)
      pattern.folded += c.count == 0 ? '?' : static_cast<char>(pattern.points[c.first]);
  }
  ChooseAnchor(pattern);
  return pattern;
}

TextMatch FindPattern(const SearchPattern& pattern, std::string_view text, std::size_t from) {
  if (pattern.encoding == Encoding::kCp437)
    return FindBytes(pattern.text, pattern.ignoreCase, text, from);
  if (pattern.chars.empty()) return from <= text.size() ? TextMatch{from, 0} : TextMatch{};
  if (from >= text.size()) return {};
  const std::string_view rest = text.substr(from);
  if (AsciiPrefix(rest) == rest.size()) {
    // An ASCII text can match only a pattern that folds to ASCII, and then byte for byte.
    if (!pattern.asciiOnly) return {};
    return FindBytes(pattern.folded, pattern.ignoreCase, text, from);
  }
  TextMatch match =
      pattern.anchorChar != kNone ? ScanAnchors(pattern, rest) : ScanChars(pattern, rest);
  if (match.Found()) match.at += from;
  return match;
}

bool ContainsPattern(const SearchPattern& pattern, std::string_view text) {
  return FindPattern(pattern, text).Found();
}
