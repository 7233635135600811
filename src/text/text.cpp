#include "text/text.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "text/cp437.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(uint8_t byte) {
  return (byte & 0xC0) == 0x80;
}

// The one character of the character's case class (see FoldCase), from ICU's simple case
// folding: the upper case of the simple fold where that folds back to it, else the fold itself.
char32_t CaseClassOf(char32_t codePoint) {
  const auto cp = static_cast<UChar32>(codePoint);
  const UChar32 folded = u_foldCase(cp, U_FOLD_CASE_DEFAULT);
  const UChar32 upper = u_toupper(folded);
  return static_cast<char32_t>(u_foldCase(upper, U_FOLD_CASE_DEFAULT) == folded ? upper : folded);
}

// The folds of the first 2048 code points (every script of two UTF-8 bytes: Latin, Greek,
// Cyrillic and more) by direct look-up, since searching and sorting fold every character.
struct SmallFolds {
  static constexpr char32_t kSize = 0x800;
  std::array<char16_t, kSize> to{};
  SmallFolds() {
    // A small character may fold to a large one (U+0180 to U+0243) and still fits 16 bits.
    for (char32_t cp = 0; cp < kSize; ++cp) to[cp] = static_cast<char16_t>(CaseClassOf(cp));
  }
};

const SmallFolds& TheSmallFolds() {
  static const SmallFolds folds;
  return folds;
}

// Every mark that joins the character before it is U+0300 or above, so a byte below CCh (the
// lead of U+0300) starts none.
bool JoiningMarkAt(std::string_view text, std::size_t at, std::size_t& length) {
  length = 1;
  if (static_cast<uint8_t>(text[at]) < 0xCC) return false;
  return JoinsPrevious(DecodeUtf8(text, at, length));
}

// The start of the code point that ends at `at` (0 < at): a valid sequence of the four bytes
// before it, or else the one byte before it, which then decodes as U+FFFD on its own.
std::size_t PrevCodePointStart(std::string_view text, std::size_t at) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  for (std::size_t k = 1; k <= 4 && k <= at; ++k) {
    if (IsContinuation(bytes[at - k])) continue;
    std::size_t length = 0;
    DecodeUtf8(text, at - k, length);
    return length == k ? at - k : at - 1;
  }
  return at - 1;
}

}  // namespace

bool JoinsPrevious(char32_t codePoint) {
  if (codePoint < 0x300) return false;
  const auto cp = static_cast<UChar32>(codePoint);
  const int8_t category = u_charType(cp);
  if (category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK || category == U_FORMAT_CHAR)
    return true;
  // The vowels and final consonants of Hangul join the syllable their leading consonant starts.
  if ((codePoint >= 0x1160 && codePoint <= 0x11FF) ||
      (codePoint >= 0xD7B0 && codePoint <= 0xD7FF)) {
    const int32_t jamo = u_getIntPropertyValue(cp, UCHAR_HANGUL_SYLLABLE_TYPE);
    return jamo == U_HST_VOWEL_JAMO || jamo == U_HST_TRAILING_JAMO;
  }
  return false;
}

int CharColumns(char32_t codePoint) {
  if (JoinsPrevious(codePoint)) return 0;
  if (codePoint < 0x1100) return 1;
  const int32_t width =
      u_getIntPropertyValue(static_cast<UChar32>(codePoint), UCHAR_EAST_ASIAN_WIDTH);
  return width == U_EA_WIDE || width == U_EA_FULLWIDTH ? 2 : 1;
}

char32_t FoldCase(char32_t codePoint) {
  if (codePoint < 0x80) {
    return codePoint >= 'a' && codePoint <= 'z' ? codePoint - 32 : codePoint;
  }
  if (codePoint < SmallFolds::kSize) return TheSmallFolds().to[codePoint];
  return CaseClassOf(codePoint);
}

bool IsLetterChar(char32_t codePoint) {
  if (codePoint < 0x80) {
    return (codePoint >= 'A' && codePoint <= 'Z') || (codePoint >= 'a' && codePoint <= 'z');
  }
  return u_isalpha(static_cast<UChar32>(codePoint));
}

char32_t DecodeUtf8(std::string_view text, std::size_t at, std::size_t& length) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const std::size_t left = text.size() - at;
  const uint8_t lead = bytes[at];
  length = 1;
  if (lead < 0x80) return lead;
  std::size_t need = 0;
  char32_t value = 0, least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2;
    value = lead & 0x1F;
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    value = lead & 0x0F;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    value = lead & 0x07;
    least = 0x10000;
  } else {
    return kReplacement;
  }
  if (left < need) return kReplacement;
  for (std::size_t i = 1; i < need; ++i) {
    if (!IsContinuation(bytes[at + i])) return kReplacement;
    value = value << 6 | (bytes[at + i] & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return kReplacement;
  }
  length = need;
  return value;
}

void AppendUtf8(std::string& out, char32_t codePoint) {
  if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    codePoint = kReplacement;
  }
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | codePoint >> 6);
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    out += static_cast<char>(0xE0 | codePoint >> 12);
    out += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | codePoint >> 18);
    out += static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

std::size_t AsciiPrefix(std::string_view text) {
  const char* data = text.data();
  const std::size_t size = text.size();
  constexpr uint64_t kHighBits = 0x8080808080808080ull;
  auto word = [data](std::size_t at) {
    uint64_t w;
    std::memcpy(&w, data + at, sizeof w);
    return w;
  };
  std::size_t at = 0;
  // Four words at a time with one test, then a word at a time, then the last bytes.
  for (; at + 32 <= size; at += 32) {
    if (((word(at) | word(at + 8) | word(at + 16) | word(at + 24)) & kHighBits) != 0) break;
  }
  for (; at + 8 <= size; at += 8) {
    if ((word(at) & kHighBits) != 0) break;
  }
  // The last word again, overlapping: most texts end here without a byte-by-byte tail.
  if (size - at < 8 && size >= 8 && (word(size - 8) & kHighBits) == 0) return size;
  while (at < size && static_cast<uint8_t>(data[at]) < 0x80) ++at;
  return at;
}

bool IsValidUtf8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    at += AsciiPrefix(text.substr(at));
    if (at >= text.size()) break;
    std::size_t length = 0;
    // U+FFFD itself is three bytes long; a length of 1 means an invalid byte.
    if (DecodeUtf8(text, at, length) == kReplacement && length == 1) return false;
    at += length;
  }
  return true;
}

bool LooksLikeUtf8(std::string_view text) {
  const std::size_t ascii = AsciiPrefix(text);
  return ascii < text.size() && IsValidUtf8(text.substr(ascii));
}

TextChar NextChar(std::string_view text, std::size_t at, Encoding encoding) {
  if (encoding == Encoding::kCp437) return {at, 1, 1};
  std::size_t length = 0;
  const char32_t base = DecodeUtf8(text, at, length);
  TextChar ch{at, length, std::max(CharColumns(base), 1)};
  // The marks that follow join the base; a mark at the start stands alone in one column.
  while (ch.at + ch.size < text.size()) {
    std::size_t more = 0;
    if (!JoiningMarkAt(text, ch.at + ch.size, more)) break;
    ch.size += more;
  }
  return ch;
}

TextChar PrevChar(std::string_view text, std::size_t at, Encoding encoding) {
  if (encoding == Encoding::kCp437) return {at - 1, 1, 1};
  std::size_t start = PrevCodePointStart(text, at);
  std::size_t length = 0;
  while (start > 0 && JoiningMarkAt(text, start, length)) start = PrevCodePointStart(text, start);
  TextChar ch = NextChar(text, start, encoding);
  ch.size = at - start;
  return ch;
}

std::vector<TextChar> SplitChars(std::string_view text, Encoding encoding) {
  std::vector<TextChar> chars;
  chars.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    chars.push_back(NextChar(text, at, encoding));
    at += chars.back().size;
  }
  return chars;
}

std::size_t CharCount(std::string_view text, Encoding encoding) {
  if (encoding == Encoding::kCp437) return text.size();
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++count) at += NextChar(text, at, encoding).size;
  return count;
}

int64_t TextColumns(std::string_view text, Encoding encoding) {
  if (encoding == Encoding::kCp437) return static_cast<int64_t>(text.size());
  int64_t columns = 0;
  for (std::size_t at = 0; at < text.size();) {
    const TextChar ch = NextChar(text, at, encoding);
    columns += ch.columns;
    at += ch.size;
  }
  return columns;
}

std::size_t BytesFitting(std::string_view text, int64_t columns, Encoding encoding) {
  if (columns <= 0) return 0;
  if (encoding == Encoding::kCp437) {
    return std::min(text.size(), static_cast<std::size_t>(columns));
  }
  std::size_t at = 0;
  int64_t used = 0;
  while (at < text.size()) {
    const TextChar ch = NextChar(text, at, encoding);
    if (used + ch.columns > columns) break;
    used += ch.columns;
    at += ch.size;
  }
  return at;
}

bool EncodeChar(char32_t codePoint, Encoding encoding, std::string& out) {
  out.clear();
  if (encoding == Encoding::kUtf8) {
    const bool control = codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    if (control || surrogate || codePoint > 0x10FFFF) return false;
    AppendUtf8(out, codePoint);
    return true;
  }
  uint8_t byte = 0;
  // The glyphs of LF and CR cannot stand in a saying: those bytes end lines.
  if (!UnicodeToCp437(codePoint, byte) || byte == '\n' || byte == '\r') return false;
  out.assign(1, static_cast<char>(byte));
  return true;
}

char32_t CharCodePoint(std::string_view text, const TextChar& ch, Encoding encoding) {
  if (encoding == Encoding::kCp437) return Cp437ToUnicode(static_cast<uint8_t>(text[ch.at]));
  std::size_t length = 0;
  return DecodeUtf8(text, ch.at, length);
}

std::string Cp437AsUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  for (char ch : text) {
    const auto byte = static_cast<uint8_t>(ch);
    if (byte < 0x80) {
      out += ch;
    } else {
      AppendUtf8(out, Cp437ToUnicode(byte));
    }
  }
  return out;
}
