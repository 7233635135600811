#include "text/collation_head.h"

#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uset.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// The characters a head may weigh, range by range; each has its place in the table, in this
// order.
struct Range {
  char32_t first, end;
};
constexpr Range kRanges[] = {
    {0x0000, 0x0250},    // ASCII, Latin-1, Latin Extended-A and -B
    {0x2000, 0x2070},    // general punctuation
    {0x20A0, 0x20D0},    // currency signs
    {0x2100, 0x2200},    // letterlike signs, number forms, arrows
    {0x2600, 0x2800},    // miscellaneous symbols, dingbats
    {0x1F300, 0x1F700},  // pictographs, emoticons, transport signs
};
constexpr std::size_t kPlaces = [] {
  std::size_t places = 0;
  for (const Range& range : kRanges) places += range.end - range.first;
  return places;
}();
// The characters whose weights get one byte each where the bytes suffice: ASCII and Latin-1.
constexpr char32_t kCommonEnd = 0x100;
// The bytes of heads: 1 behind the weights of a whole text, the weights' from 2 to 254 (FF is
// left for the callers, to sort behind every head).
constexpr uint8_t kWholeText = 1;
constexpr unsigned kLowestByte = 2;
constexpr unsigned kHighestByte = 254;

std::size_t PlaceOf(char32_t c) {
  std::size_t base = 0;
  for (const Range& range : kRanges) {
    if (c >= range.first && c < range.end) return base + (c - range.first);
    base += range.end - range.first;
  }
  return kPlaces;
}

char32_t CharacterAt(std::size_t place) {
  for (const Range& range : kRanges) {
    const std::size_t size = range.end - range.first;
    if (place < size) return range.first + static_cast<char32_t>(place);
    place -= size;
  }
  return 0;
}

// A character's bytes in a head.
struct HeadChar {
  static constexpr uint8_t kStops = 0xFF;  // the size of a character that stops a head
  static constexpr std::size_t kMostBytes = 6;
  uint8_t size = kStops;
  // The character begins a run of characters that the collation may weigh together (as L and
  // the middle dot): a head that stops at the character behind it leaves it out.
  bool joins = false;
  uint8_t bytes[kMostBytes] = {};
};

struct HeadTable {
  HeadChar chars[kPlaces];
  // ASCII, for speed: the byte of a character of one byte's weight, kNoWeight, or kLook for
  // one to look up in chars.
  static constexpr uint8_t kNoWeight = 0;
  static constexpr uint8_t kLook = 1;
  uint8_t ascii[0x80] = {};
  bool asciiJoins[0x80] = {};
};

[[noreturn]] void Unavailable() {
  throw std::runtime_error("the Unicode collation is not available");
}

// The primary weights the collation gives a character, in their order (none for a character
// without one), or nothing when its collation elements are not as expected. The elements come
// in their old 32-bit form: a weight's top 16 bits in the element's, its low 16 bits (when they
// are not 0) in the top bits of a continuation element (low bits 0xC0) behind it.
std::optional<std::vector<uint32_t>> PrimariesOf(const UCollator* root, char32_t c) {
  UChar units[2];
  int32_t length = 0;
  U16_APPEND_UNSAFE(units, length, static_cast<UChar32>(c));
  UErrorCode status = U_ZERO_ERROR;
  UCollationElements* elements = ucol_openElements(root, units, length, &status);
  if (U_FAILURE(status)) Unavailable();
  std::optional<std::vector<uint32_t>> primaries{std::in_place};
  bool continues = false;  // the element before had a primary weight
  for (int32_t element; (element = ucol_next(elements, &status)) != UCOL_NULLORDER;) {
    const auto bits = static_cast<uint32_t>(element);
    const uint32_t high = bits >> 16;
    if ((bits & 0xC0) == 0xC0) {
      if (high != 0 && !continues) {
        primaries.reset();
        break;
      }
      if (high != 0) primaries->back() |= high;
      continues = false;
      continue;
    }
    continues = high != 0;
    if (high != 0) primaries->push_back(high << 16);
  }
  ucol_closeElements(elements);
  if (U_FAILURE(status)) Unavailable();
  return primaries;
}

// Of the strings in the set that begin with a character a head may weigh (weighed[place]),
// marks the first characters in `begins` and the others in `within`. A string that begins with
// any other character is never found within a head, which stops before that character.
void MarkJoined(const USet* set, const std::vector<bool>& weighed, std::vector<bool>& begins,
                std::vector<bool>& within) {
  std::vector<UChar> text(64);
  for (int32_t i = 0; i < uset_getItemCount(set); ++i) {
    UChar32 start = 0, end = 0;
    UErrorCode status = U_ZERO_ERROR;
    int32_t length =
        uset_getItem(set, i, &start, &end, text.data(), static_cast<int32_t>(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      text.resize(static_cast<std::size_t>(length));
      status = U_ZERO_ERROR;
      length = uset_getItem(set, i, &start, &end, text.data(), length, &status);
    }
    if (U_FAILURE(status)) Unavailable();
    for (int32_t at = 0, k = 0; at < length; ++k) {
      UChar32 c = 0;
      U16_NEXT(text.data(), at, length, c);
      const std::size_t place = PlaceOf(static_cast<char32_t>(c));
      if (k == 0 && (place == kPlaces || !weighed[place])) break;
      if (place < kPlaces) (k == 0 ? begins : within)[place] = true;
    }
  }
}

// One or two bytes for each of the primary weights (ascending, each once), in their order and
// none the beginning of another's: one byte for a common weight; two for the others, a byte
// between those of the common weights around it, then one from 2 to 254. Nothing when the
// bytes do not suffice.
struct Code {
  uint8_t size = 0;
  uint8_t bytes[2] = {};
};

std::optional<std::vector<Code>> AssignCodes(const std::vector<uint32_t>& weights,
                                             const std::vector<uint32_t>& common) {
  std::vector<Code> codes(weights.size());
  unsigned next = kLowestByte, lead = 0, second = kHighestByte;
  for (std::size_t i = 0; i < weights.size(); ++i) {
    if (std::binary_search(common.begin(), common.end(), weights[i])) {
      if (next > kHighestByte) return std::nullopt;
      codes[i] = {1, {static_cast<uint8_t>(next++), 0}};
      second = kHighestByte;  // the next uncommon weight needs a byte of its own
      continue;
    }
    if (second == kHighestByte) {
      if (next > kHighestByte) return std::nullopt;
      lead = next++;
      second = kLowestByte - 1;
    }
    codes[i] = {2, {static_cast<uint8_t>(lead), static_cast<uint8_t>(++second)}};
  }
  return codes;
}

// The heads' table, from the root collation. A character with weights that joins with no
// character before it has the bytes of its weights, each weight's code in the order of the
// weights; any other character stops a head.
HeadTable MakeHeadTable() {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* root = ucol_open("", &status);
  if (U_FAILURE(status)) Unavailable();
  std::vector<std::optional<std::vector<uint32_t>>> primaries(kPlaces);
  std::vector<bool> weighed(kPlaces);
  for (std::size_t place = 0; place < kPlaces; ++place) {
    primaries[place] = PrimariesOf(root, CharacterAt(place));
    weighed[place] = primaries[place].has_value();
  }
  std::vector<bool> begins(kPlaces), within(kPlaces);
  USet* joined = uset_openEmpty();
  ucol_getContractionsAndExpansions(root, joined, nullptr, true, &status);
  if (U_SUCCESS(status)) MarkJoined(joined, weighed, begins, within);
  uset_close(joined);
  ucol_close(root);
  if (U_FAILURE(status)) Unavailable();
  for (std::size_t place = 0; place < kPlaces; ++place)
    if (within[place]) primaries[place].reset();

  // Every weight, and the common ones: those of ASCII and Latin-1, or of ASCII alone, or none,
  // the most of these whose codes fit.
  std::vector<uint32_t> weights;
  for (const auto& those : primaries)
    if (those) weights.insert(weights.end(), those->begin(), those->end());
  std::sort(weights.begin(), weights.end());
  weights.erase(std::unique(weights.begin(), weights.end()), weights.end());
  std::optional<std::vector<Code>> codes;
  for (char32_t commonEnd : {kCommonEnd, char32_t{0x80}, char32_t{0}}) {
    std::vector<uint32_t> common;
    for (std::size_t place = 0; place < kPlaces; ++place)
      if (CharacterAt(place) < commonEnd && primaries[place])
        common.insert(common.end(), primaries[place]->begin(), primaries[place]->end());
    std::sort(common.begin(), common.end());
    codes = AssignCodes(weights, common);
    if (codes) break;
  }

  HeadTable table;
  for (std::size_t place = 0; codes && place < kPlaces; ++place) {
    if (!primaries[place]) continue;
    HeadChar made;
    made.size = 0;
    made.joins = begins[place];
    for (uint32_t weight : *primaries[place]) {
      const Code& code =
          (*codes)[std::lower_bound(weights.begin(), weights.end(), weight) - weights.begin()];
      if (made.size + code.size > HeadChar::kMostBytes) {
        made.size = HeadChar::kStops;
        break;
      }
      for (std::size_t k = 0; k < code.size; ++k) made.bytes[made.size++] = code.bytes[k];
    }
    // A head takes at most two bytes for each byte of the text.
    const char32_t c = CharacterAt(place);
    const std::size_t textBytes = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    if (made.size != HeadChar::kStops && made.size > 2 * textBytes) made.size = HeadChar::kStops;
    table.chars[place] = made;
  }
  for (std::size_t c = 0; c < 0x80; ++c) {
    const HeadChar& ascii = table.chars[c];
    table.ascii[c] = ascii.size == 0   ? HeadTable::kNoWeight
                     : ascii.size == 1 ? ascii.bytes[0]
                                       : HeadTable::kLook;
    table.asciiJoins[c] = ascii.joins;
  }
  return table;
}

const HeadTable& TheHeadTable() {
  static const HeadTable table = MakeHeadTable();
  return table;
}

// The length of the well-formed UTF-8 character at the start of the `size` bytes (the first
// 80h or above), its code point in c; 0 where they begin no character.
std::size_t DecodeAt(const uint8_t* bytes, std::size_t size, char32_t& c) {
  const uint8_t lead = bytes[0];
  std::size_t length = 0;
  uint8_t low = 0x80, high = 0xBF;  // the second byte's bounds
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (size < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const uint8_t byte = bytes[k];
    if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xBF)) return 0;
    c = c << 6 | (byte & 0x3Fu);
  }
  return length;
}

}  // namespace

std::size_t CollationHead(std::string_view utf8, uint8_t* out, std::size_t most) {
  constexpr std::size_t kNone = ~std::size_t{0};
  const HeadTable& table = TheHeadTable();
  const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
  const std::size_t size = utf8.size();
  std::size_t made = 0, at = 0;
  // Where the bytes of the last character with weights begin, if it may join with the next.
  std::size_t joining = kNone;
  while (at < size && made < most) {
    // Eight ASCII characters of one byte's weight each at once; of them only the last may be
    // one that joins with what follows.
    if (at + 8 <= size) {
      uint64_t word;
      std::memcpy(&word, bytes + at, 8);
      if ((word & 0x8080808080808080ull) == 0) {
        uint8_t codes[8];
        unsigned weighed = 1;
        for (std::size_t k = 0; k < 8; ++k) {
          codes[k] = table.ascii[bytes[at + k]];
          weighed &= codes[k] >= kLowestByte;
        }
        if (weighed) {
          std::memcpy(out + made, codes, 8);
          joining = table.asciiJoins[bytes[at + 7]] ? made + 7 : kNone;
          made += 8;
          at += 8;
          continue;
        }
      }
    }
    std::size_t place = bytes[at], length = 1;
    if (place < 0x80) {
      const uint8_t code = table.ascii[place];
      if (code >= kLowestByte) {
        joining = table.asciiJoins[place] ? made : kNone;
        out[made++] = code;
        ++at;
        continue;
      }
      if (code == HeadTable::kNoWeight) {
        ++at;
        continue;
      }
    } else {
      char32_t c = 0;
      length = DecodeAt(bytes + at, size - at, c);
      if (length == 0) break;
      place = PlaceOf(c);
      if (place == kPlaces) break;
    }
    const HeadChar& weights = table.chars[place];
    if (weights.size == HeadChar::kStops) break;
    if (weights.size != 0) {
      joining = weights.joins ? made : kNone;
      for (std::size_t k = 0; k < weights.size; ++k) out[made++] = weights.bytes[k];
    }
    at += length;
  }
  if (at == size) {
    out[made++] = kWholeText;
  } else if (joining != kNone) {
    made = joining;
  }
  return made;
}
