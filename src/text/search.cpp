#include "text/search.h"

#include <unicode/uchar.h>
#include <unicode/uset.h>

#include <algorithm>
#include <bit>
#include <compare>
#include <cstring>
#include <vector>

#include "text/normalization.h"

namespace {

constexpr std::size_t kNone = std::string_view::npos;

// How common a byte is in text (lower is more common), to anchor on a rare one: English
// letters by frequency, other ASCII after them, and the leads of other characters rarest.
int Rarity(uint8_t byte) {
  constexpr std::string_view kByFrequency = " ETAOINSHRDLCUMWFGYPBVKJXQZ";
  if (byte >= 0x80) return 60;
  const auto upper = static_cast<char>(byte >= 'a' && byte <= 'z' ? byte - 32 : byte);
  const std::size_t at = kByFrequency.find(upper);
  return at == kNone ? 40 : static_cast<int>(at);
}

uint8_t LeadByte(char32_t cp) {
  std::string bytes;
  AppendUtf8(bytes, cp);
  return static_cast<uint8_t>(bytes[0]);
}

// The byte search of a CP437 text, or of an ASCII text with an ASCII pattern.
TextMatch FindBytes(const SearchPattern& p, std::string_view pattern, std::string_view text,
                    std::size_t from) {
  if (pattern.empty()) return from <= text.size() ? TextMatch{from, 0} : TextMatch{};
  if (from >= text.size()) return {};
  const std::size_t at = FindWildWith(from + 1, text, pattern, p.ignoreCase, p.bytes);
  if (at == 0) return {};
  return {at - 1, pattern.size()};
}

// Sixteen text bytes compared at once.
using Block = uint8_t __attribute__((vector_size(16)));
constexpr std::size_t kBlock = sizeof(Block);

Block Splat(uint8_t value) {
  Block b;
  std::memset(&b, value, kBlock);
  return b;
}

// One bit a byte, in text order, of a compare of 16 bytes (each 00h or FFh).
uint32_t BitsOf(Block compared) {
  uint64_t lanes[2];
  std::memcpy(lanes, &compared, kBlock);
  uint32_t bits = 0;
  for (std::size_t lane = 0; lane < 2; ++lane) {
    uint64_t x = lanes[lane];
    if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
    // Byte k's low bit moves to bit 56 + k: each product term lands on a bit of its own.
    bits |= static_cast<uint32_t>(((x & 0x0101010101010101ull) * 0x0102040810204080ull) >> 56)
            << (8 * lane);
  }
  return bits;
}

// A scan of a text for the lead bytes of a pattern's anchor, 64 bytes at a time, set up once
// per search.
struct LeadScan {
  static constexpr std::size_t kSpan = 64;
  std::size_t count;
  Block wanted[4];

  explicit LeadScan(const SearchPattern& pattern) : count(pattern.anchorLeadCount) {
    for (std::size_t k = 0; k < count; ++k) wanted[k] = Splat(pattern.anchorLeads[k]);
  }

  // Bit k set when byte k of the `size` bytes at `at` (at most kSpan) is one of the leads.
  uint64_t Hits(const uint8_t* at, std::size_t size) const {
    uint8_t padded[kSpan];
    if (size < kSpan) {
      std::memcpy(padded, at, size);
      std::memset(padded + size, 0, kSpan - size);
      at = padded;
    }
    uint64_t hits = 0;
    for (std::size_t b = 0; b < kSpan / kBlock; ++b) {
      Block block;
      std::memcpy(&block, at + b * kBlock, kBlock);
      Block found = block == wanted[0];
      for (std::size_t k = 1; k < count; ++k) found |= block == wanted[k];
      hits |= static_cast<uint64_t>(BitsOf(found)) << (b * kBlock);
    }
    return size < kSpan ? hits & ((uint64_t{1} << size) - 1) : hits;
  }
};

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

// What the bytes alone tell of a pattern all of ASCII at `start`: where the bytes it would
// cover and the one behind them are ASCII, each of its characters is one byte of the text and
// none of them is followed by a mark, so it matches exactly when the bytes do, folded.
enum class ByteVerdict { kMatch, kNoMatch, kUnknown };

ByteVerdict AsciiBytesAt(const SearchPattern& pattern, std::string_view text, std::size_t start) {
  const std::string& folded = pattern.folded;
  const std::size_t end = start + folded.size();
  if (end > text.size()) return ByteVerdict::kNoMatch;  // fewer characters than bytes left
  if (end < text.size() && static_cast<uint8_t>(text[end]) >= 0x80) return ByteVerdict::kUnknown;
  bool same = true;
  for (std::size_t k = 0; k < folded.size(); ++k) {
    const auto byte = static_cast<uint8_t>(text[start + k]);
    if (byte >= 0x80) return ByteVerdict::kUnknown;
    const auto want = static_cast<uint8_t>(folded[k]);
    const bool lower = byte >= 'a' && byte <= 'z';
    const auto got = static_cast<uint8_t>(pattern.ignoreCase && lower ? byte - 32 : byte);
    same = same && (want == '?' || want == got);
  }
  return same ? ByteVerdict::kMatch : ByteVerdict::kNoMatch;
}

// Tries only the starts that lie anchorChar characters before a character that begins with the
// anchor's code point. A lead byte always starts a code point, and one that is no mark starts a
// character; the starts grow with the anchors, so the first that matches is the leftmost match.
// Where the bytes around an anchor are ASCII they decide at once; elsewhere the characters are
// walked.
TextMatch ScanAnchors(const SearchPattern& pattern, std::string_view text) {
  const LeadScan scan(pattern);
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  for (std::size_t span = 0; span < text.size(); span += LeadScan::kSpan) {
    for (uint64_t hits = scan.Hits(bytes + span, std::min(LeadScan::kSpan, text.size() - span));
         hits != 0; hits &= hits - 1) {
      const std::size_t hit = span + static_cast<std::size_t>(std::countr_zero(hits));
      if (pattern.asciiOnly && bytes[hit] < 0x80) {
        // Fewer bytes than characters before the anchor: no start there.
        if (hit < pattern.anchorChar) continue;
        const std::size_t start = hit - pattern.anchorChar;
        const ByteVerdict verdict = AsciiBytesAt(pattern, text, start);
        if (verdict == ByteVerdict::kMatch) return {start, pattern.folded.size()};
        if (verdict == ByteVerdict::kNoMatch) continue;
      }
      std::size_t length = 1;
      const char32_t cp = bytes[hit] < 0x80 ? bytes[hit] : DecodeUtf8(text, hit, length);
      if ((pattern.ignoreCase ? FoldCase(cp) : cp) != pattern.anchorPoint) continue;
      std::size_t start = hit;
      std::size_t back = 0;
      for (; back < pattern.anchorChar && start > 0; ++back) {
        start = PrevChar(text, start, Encoding::kUtf8).at;
      }
      if (back < pattern.anchorChar) continue;
      const std::size_t end = MatchEnd(pattern, text, start);
      if (end != kNone) return {start, end - start};
    }
  }
  return {};
}

// Every character that FoldCase changes, with its fold, sorted by fold: made once from the
// characters ICU gives a case (only those fold to another one).
struct FoldedChar {
  char32_t fold, from;
  auto operator<=>(const FoldedChar&) const = default;
};

const std::vector<FoldedChar>& CharsThatFold() {
  static const std::vector<FoldedChar> folded = [] {
    std::vector<FoldedChar> all;
    UErrorCode status = U_ZERO_ERROR;
    const USet* cased = u_getBinaryPropertySet(UCHAR_CASE_SENSITIVE, &status);
    if (U_FAILURE(status)) return all;
    for (int32_t range = 0; range < uset_getRangeCount(cased); ++range) {
      UChar32 first = 0, last = 0;
      uset_getItem(cased, range, &first, &last, nullptr, 0, &status);
      for (UChar32 cp = first; cp <= last; ++cp) {
        const auto ch = static_cast<char32_t>(cp);
        if (FoldCase(ch) != ch) all.push_back({FoldCase(ch), ch});
      }
    }
    std::sort(all.begin(), all.end());
    return all;
  }();
  return folded;
}

// Every character other than `point` whose FoldCase is `point`.
std::u32string OthersFoldingTo(char32_t point) {
  const std::vector<FoldedChar>& all = CharsThatFold();
  std::u32string others;
  for (auto it = std::lower_bound(all.begin(), all.end(), FoldedChar{point, 0});
       it != all.end() && it->fold == point; ++it)
    others += it->from;
  return others;
}

// The lead bytes of every character that matches `point` as the first code point of a
// character; false when there are more than four, when the point is a mark (which begins no
// character but the text's first), or U+FFFD (which any invalid byte decodes as).
bool LeadsOf(char32_t point, bool ignoreCase, uint8_t (&leads)[4], uint8_t& count) {
  if (CharColumns(point) == 0 || point == 0xFFFD) return false;
  count = 0;
  auto add = [&](char32_t cp) {
    const uint8_t lead = LeadByte(cp);
    if (std::find(leads, leads + count, lead) != leads + count) return true;
    if (count == 4) return false;
    leads[count++] = lead;
    return true;
  };
  if (!add(point)) return false;
  if (!ignoreCase) return true;
  for (const char32_t other : OthersFoldingTo(point)) {
    if (!add(other)) return false;
  }
  return true;
}

void ChooseAnchor(SearchPattern& pattern) {
  int best = -1;
  for (std::size_t k = 0; k < pattern.chars.size(); ++k) {
    const SearchPattern::Char& c = pattern.chars[k];
    if (c.count == 0) continue;
    const char32_t point = pattern.points[c.first];
    uint8_t leads[4];
    uint8_t count = 0;
    if (!LeadsOf(point, pattern.ignoreCase, leads, count)) continue;
    int rarity = 99;
    for (uint8_t n = 0; n < count; ++n) rarity = std::min(rarity, Rarity(leads[n]));
    if (rarity <= best) continue;
    best = rarity;
    pattern.anchorChar = k;
    pattern.anchorPoint = point;
    std::copy(leads, leads + count, pattern.anchorLeads);
    pattern.anchorLeadCount = count;
  }
}

// A byte that stands for a character no all-ASCII pattern names: it matches only "?".
constexpr char kOtherChar = '\xFF';

// For a pattern all of ASCII: the text with each of its characters as one byte, into `out`
// (room for text.size() bytes), so that the byte search finds exactly the matches of the
// characters. An ASCII character stands as itself, a character of one code point that folds to
// one of the pattern's as that one, every other character as kOtherChar. Returns the bytes
// written, or npos, leaving the search to the characters, when the text may not be composed.
std::size_t OneBytePerChar(const SearchPattern& pattern, std::string_view text, char* out) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  std::size_t size = 0;
  for (std::size_t at = 0; at < text.size();) {
    // Eight bytes at a time while they are ASCII.
    uint64_t word = 0;
    if (at + sizeof word <= text.size()) {
      std::memcpy(&word, bytes + at, sizeof word);
      if ((word & 0x8080808080808080ull) == 0) {
        std::memcpy(out + size, &word, sizeof word);
        size += sizeof word;
        at += sizeof word;
        continue;
      }
    }
    if (bytes[at] < 0x80) {
      out[size++] = static_cast<char>(bytes[at++]);
      continue;
    }
    std::size_t length = 0;
    const char32_t cp = DecodeUtf8(text, at, length);
    at += length;
    if (!IsComposedStarter(cp)) return kNone;
    if (JoinsPrevious(cp)) {
      // A mark joins the character before it, which is then no longer one code point.
      if (size == 0) ++size;
      out[size - 1] = kOtherChar;
      continue;
    }
    const std::size_t fold = pattern.foldsToAscii.find(cp);
    out[size++] = fold == std::u32string::npos ? kOtherChar : pattern.foldedBytes[fold];
  }
  return size;
}

// The search of a UTF-8 text from byte `from`, given whether all of the text from there is
// ASCII.
TextMatch FindUtf8(const SearchPattern& pattern, std::string_view text, std::size_t from,
                   bool restIsAscii) {
  if (restIsAscii) {
    // An ASCII text can match only a pattern that folds to ASCII, and then byte for byte.
    if (!pattern.asciiOnly) return {};
    return FindBytes(pattern, pattern.folded, text, from);
  }
  const std::string_view rest = text.substr(from);
  TextMatch match =
      pattern.anchorChar != kNone ? ScanAnchors(pattern, rest) : ScanChars(pattern, rest);
  if (match.Found()) match.at += from;
  return match;
}

}  // namespace

SearchPattern MakeSearchPattern(std::string_view text, Encoding encoding, bool ignoreCase) {
  SearchPattern pattern;
  pattern.text = text;
  pattern.encoding = encoding;
  pattern.ignoreCase = ignoreCase;
  if (encoding == Encoding::kCp437) {
    pattern.bytes = ChooseWildFilter(pattern.text);
    return pattern;
  }
  // Canonically equivalent texts are searched in their one composed form.
  std::string composed;
  Compose(text, composed);
  text = composed;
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
    pattern.bytes = ChooseWildFilter(pattern.folded);
    if (ignoreCase) {
      for (const char32_t point : pattern.points) {
        if (pattern.foldedBytes.find(static_cast<char>(point)) != std::string::npos) continue;
        for (const char32_t other : OthersFoldingTo(point)) {
          if (other < 0x80) continue;  // a-z: the byte search folds those itself
          pattern.foldsToAscii += other;
          pattern.foldedBytes += static_cast<char>(point);
        }
      }
    }
  }
  ChooseAnchor(pattern);
  return pattern;
}

TextMatch FindPattern(const SearchPattern& pattern, std::string_view text, std::size_t from) {
  if (pattern.encoding == Encoding::kCp437) return FindBytes(pattern, pattern.text, text, from);
  if (pattern.chars.empty()) return from <= text.size() ? TextMatch{from, 0} : TextMatch{};
  if (from >= text.size()) return {};
  const std::string_view rest = text.substr(from);
  return FindUtf8(pattern, text, from, AsciiPrefix(rest) == rest.size());
}

bool ContainsPattern(const SearchPattern& pattern, std::string_view text) {
  if (pattern.encoding == Encoding::kCp437 || pattern.chars.empty() || text.empty())
    return FindPattern(pattern, text).Found();
  // For a pattern all of ASCII a saying of ordinary length is searched as one byte a
  // character; a longer one, one that is not composed and any other pattern by its characters.
  constexpr std::size_t kOneByteRoom = 1024;
  if (pattern.asciiOnly && text.size() <= kOneByteRoom) {
    char chars[kOneByteRoom];
    const std::size_t size = OneBytePerChar(pattern, text, chars);
    if (size != kNone) {
      // The bytes are ASCII or kOtherChar, which has no case: a-z against A-Z is all the
      // folding left.
      const std::string_view bytes(chars, size);
      return (pattern.ignoreCase ? FindWildNoCase(1, bytes, pattern.folded)
                                 : FindWild(1, bytes, pattern.folded)) != 0;
    }
  }
  const std::size_t ascii = AsciiPrefix(text);
  if (ascii == text.size()) return FindUtf8(pattern, text, 0, true).Found();
  // The text from its last ASCII character on is composed exactly when all of it is: an ASCII
  // character combines with nothing before it.
  if (!IsComposed(text.substr(ascii == 0 ? 0 : ascii - 1))) {
    thread_local std::string composed;
    Compose(text, composed);
    return FindPattern(pattern, composed).Found();
  }
  return FindUtf8(pattern, text, 0, false).Found();
}
