#include "text/strings.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "text/cp437.h"
#include "text/text.h"

namespace {

bool IsBlankOrNul(char ch) {
  return ch == ' ' || ch == '\0';
}

// a-z folded onto A-Z; every other byte maps to itself.
constexpr std::array<uint8_t, 256> kFoldUpper = [] {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i >= 'a' && i <= 'z' ? i - 32 : i);
  return t;
}();

// How rare a byte is in English text (higher is rarer), to pick the pattern bytes that filter
// the candidate positions: the fewer candidates pass, the fewer checks of the whole pattern.
constexpr std::array<uint8_t, 256> kRarity = [] {
  std::array<uint8_t, 256> t{};
  t.fill(40);
  constexpr std::string_view kByFrequency = " etaoinshrdlcumwfgypbvkjxqz";
  for (std::size_t i = 0; i < kByFrequency.size(); ++i) {
    auto ch = static_cast<uint8_t>(kByFrequency[i]);
    t[ch] = static_cast<uint8_t>(i);
    if (ch != ' ') t[ch - 32] = static_cast<uint8_t>(i);
  }
  return t;
}();

// How a search compares bytes: as they are, with a-z as A-Z (the string services), or with
// every CP437 letter as its pair (the search of sayings).
enum class Fold { kNone, kAtoZ, kLetters };

template <Fold kFold>
bool Same(uint8_t p, uint8_t t) {
  if constexpr (kFold == Fold::kNone) return p == t;
  if constexpr (kFold == Fold::kAtoZ) return kFoldUpper[p] == kFoldUpper[t];
  const std::array<uint8_t, 256>& fold = Cp437CaseFold();
  return fold[p] == fold[t];
}

template <Fold kFold>
bool MatchesAt(const uint8_t* at, const uint8_t* p, std::size_t m) {
  for (std::size_t k = 0; k < m; ++k) {
    if (p[k] != '?' && !Same<kFold>(p[k], at[k])) return false;
  }
  return true;
}

// Sixteen text bytes compared at once.
using Block = uint8_t __attribute__((vector_size(16)));
constexpr std::size_t kBlock = sizeof(Block);

Block Load(const uint8_t* at) {
  Block b;
  std::memcpy(&b, at, kBlock);
  return b;
}

Block Splat(uint8_t value) {
  Block b;
  std::memset(&b, value, kBlock);
  return b;
}

// One pattern byte as a test on a block of text bytes: (byte | bit) == target, or byte == other.
// Without case an ASCII letter's two cases differ only in bit 0x20, so setting it in the text
// matches both; a CP437 letter's pair is the other byte (the byte itself when it has none).
struct ByteTest {
  std::size_t offset;
  Block bit;
  Block target;
  Block other;
};

template <Fold kFold>
ByteTest MakeTest(std::string_view pattern, std::size_t offset) {
  auto ch = static_cast<uint8_t>(pattern[offset]);
  bool letter = kFold != Fold::kNone && kFoldUpper[ch] >= 'A' && kFoldUpper[ch] <= 'Z';
  uint8_t other = letter ? (ch | 0x20) : ch;
  if (kFold == Fold::kLetters && ch >= 0x80) {
    const std::array<uint8_t, 256>& fold = Cp437CaseFold();
    for (int b = 0x80; b < 256; ++b) {
      if (b != ch && fold[static_cast<std::size_t>(b)] == fold[ch]) other = static_cast<uint8_t>(b);
    }
  }
  return {offset, Splat(letter ? 0x20 : 0), Splat(letter ? (ch | 0x20) : ch), Splat(other)};
}

// The positions of the two rarest pattern bytes that are not wildcards (the same one twice when
// there is only one); first is npos when every byte is a wildcard.
void RarestBytes(std::string_view pattern, std::size_t& first, std::size_t& second) {
  first = second = std::string_view::npos;
  auto rarity = [&](std::size_t k) { return kRarity[static_cast<uint8_t>(pattern[k])]; };
  for (std::size_t k = 0; k < pattern.size(); ++k) {
    if (pattern[k] == '?') continue;
    if (first == std::string_view::npos || rarity(k) > rarity(first)) {
      second = first;
      first = k;
    } else if (second == std::string_view::npos || rarity(k) > rarity(second)) {
      second = k;
    }
  }
  if (second == std::string_view::npos) second = first;
}

// Takes the first marked byte (top bit set) in memory order out of an 8-byte lane; returns its
// number, 0 to 7.
int TakeLowestByte(uint64_t& bits) {
  if constexpr (std::endian::native == std::endian::little) {
    int byte = std::countr_zero(bits) / 8;
    bits &= bits - 1;
    return byte;
  } else {
    int zeros = std::countl_zero(bits);
    bits &= ~(uint64_t{1} << (63 - zeros));
    return zeros / 8;
  }
}

// The search shared by both cases, with 1-based positions of any size. Sixteen candidate
// positions at a time are filtered by the two rarest pattern bytes; only the survivors are
// checked against the whole pattern, leftmost first.
template <Fold kFold>
std::size_t Find(std::size_t start, std::string_view text, std::string_view pattern,
                 const WildFilter* prepared) {
  if (start == 0 || text.empty() || start > text.size()) return 0;
  std::size_t from = start - 1;
  std::size_t m = pattern.size();
  if (m > text.size() - from) return 0;
  std::size_t first, second;
  if (prepared != nullptr) {
    first = prepared->first;
    second = prepared->second;
  } else {
    RarestBytes(pattern, first, second);
  }
  if (first == std::string_view::npos) return start;  // empty or all wildcards: fits at start

  const auto* p = reinterpret_cast<const uint8_t*>(pattern.data());
  const auto* t = reinterpret_cast<const uint8_t*>(text.data());
  std::size_t last = text.size() - m;  // the last position where the pattern fits
  ByteTest a = MakeTest<kFold>(pattern, first);
  ByteTest b = MakeTest<kFold>(pattern, second);
  // The survivors of the block at i among the candidates from `skip` on, checked leftmost first;
  // 0 when none matches. Every byte a block reads lies in the text: its last candidate is at most
  // `last`, and the offsets lie below m.
  auto block = [&](std::size_t i, std::size_t skip) -> std::size_t {
    const Block atA = Load(t + i + a.offset), atB = Load(t + i + b.offset);
    auto hits = (((atA | a.bit) == a.target) | (atA == a.other)) &
                (((atB | b.bit) == b.target) | (atB == b.other));
    uint64_t lanes[2];
    std::memcpy(lanes, &hits, kBlock);
#pragma GCC unroll 2
    for (std::size_t lane = 0; lane < 2; ++lane) {
      uint64_t bits = lanes[lane] & 0x8080808080808080ull;
      while (bits != 0) {
        std::size_t k = lane * 8 + static_cast<std::size_t>(TakeLowestByte(bits));
        if (k >= skip && MatchesAt<kFold>(t + i + k, p, m)) return i + k + 1;
      }
    }
    return 0;
  };
  std::size_t i = from;
  for (; i + kBlock - 1 <= last; i += kBlock) {
    if (std::size_t found = block(i, 0)) return found;
  }
  if (i > last) return 0;
  if (last + 1 >= kBlock) {
    // The rest as one block ending at the last candidate, overlapping those already checked.
    std::size_t j = last + 1 - kBlock;
    return block(j, i - j);
  }
  for (; i <= last; ++i) {
    if (MatchesAt<kFold>(t + i, p, m)) return i + 1;
  }
  return 0;
}

}  // namespace

int StrLen(std::string_view s) {
  return static_cast<int>(s.size());
}

std::string MidOf(std::string_view s, int start, int n) {
  std::size_t from = start < 1 ? 0 : static_cast<std::size_t>(start - 1);
  if (from >= s.size()) return {};
  std::size_t rest = s.size() - from;
  std::size_t count =
      n < 0 || static_cast<std::size_t>(n) > rest ? rest : static_cast<std::size_t>(n);
  return std::string(s.substr(from, count));
}

std::string RightOf(std::string_view s, int n) {
  if (n < 0 || static_cast<std::size_t>(n) > s.size()) return std::string(s);
  return std::string(s.substr(s.size() - static_cast<std::size_t>(n)));
}

std::string TrimBlanks(std::string_view s) {
  std::size_t first = 0;
  while (first < s.size() && IsBlankOrNul(s[first])) ++first;
  return TrimRight(s.substr(first));
}

std::string TrimRight(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0 && IsBlankOrNul(s[end - 1])) --end;
  return std::string(s.substr(0, end));
}

void UpperCaseInPlace(std::string& s) {
  for (char& ch : s) ch = static_cast<char>(kFoldUpper[static_cast<uint8_t>(ch)]);
}

int16_t ParseInt(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = i < s.size() && s[i] == '-';
  if (negative) ++i;
  uint16_t value = 0;  // unsigned so that the 16-bit wrap is defined
  for (; i < s.size(); ++i) {
    char ch = s[i];
    if (ch == ' ') continue;
    if (ch < '0' || ch > '9') break;
    value = static_cast<uint16_t>(value * 10u + static_cast<unsigned>(ch - '0'));
  }
  if (negative) value = static_cast<uint16_t>(0u - value);
  return static_cast<int16_t>(value);
}

std::string IntToStr(int n) {
  return std::to_string(n);
}

void FieldBounds(std::string_view text, std::string_view delim, int n, int& start, int& len) {
  if (delim.empty()) {
    len = -1;
    return;
  }
  int field = n & 0xFF;
  // There is no field 0; like a field past the last one it is empty, just past the text end.
  std::size_t from = field == 0 ? std::string_view::npos : 0;
  for (int k = 1; k < field && from != std::string_view::npos; ++k) {
    std::size_t hit = text.find(delim[0], from);
    from = hit == std::string_view::npos ? hit : hit + 1;
  }
  if (from == std::string_view::npos) {
    start = static_cast<int>(text.size()) + 1;
    len = 0;
    return;
  }
  std::size_t end = std::min(text.find(delim[0], from), text.size());
  start = static_cast<int>(from) + 1;
  len = static_cast<int>(end - from);
}

WildFilter ChooseWildFilter(std::string_view pattern) {
  WildFilter filter;
  RarestBytes(pattern, filter.first, filter.second);
  return filter;
}

int FindWild(int start, std::string_view text, std::string_view pattern) {
  if (start <= 0) return 0;
  return static_cast<int>(
      Find<Fold::kNone>(static_cast<std::size_t>(start), text, pattern, nullptr));
}

int FindWildNoCase(int start, std::string_view text, std::string_view pattern) {
  if (start <= 0) return 0;
  return static_cast<int>(
      Find<Fold::kAtoZ>(static_cast<std::size_t>(start), text, pattern, nullptr));
}

std::size_t FindWildWith(std::size_t start, std::string_view text, std::string_view pattern,
                         bool noCase, const WildFilter& filter) {
  return noCase ? Find<Fold::kLetters>(start, text, pattern, &filter)
                : Find<Fold::kNone>(start, text, pattern, &filter);
}

const std::array<uint8_t, 256>& Cp437CaseFold() {
  static const std::array<uint8_t, 256> fold = [] {
    std::array<uint8_t, 256> made{};
    char32_t folded[256];
    for (int b = 0; b < 256; ++b) {
      folded[b] = FoldCase(Cp437ToUnicode(static_cast<uint8_t>(b)));
      made[static_cast<std::size_t>(b)] = static_cast<uint8_t>(b);
      for (int c = 0; c < b; ++c) {
        if (folded[c] == folded[b]) {
          made[static_cast<std::size_t>(b)] = made[static_cast<std::size_t>(c)];
          break;
        }
      }
    }
    // a-z fold onto A-Z, as everywhere else.
    for (int b = 'a'; b <= 'z'; ++b)
      made[static_cast<std::size_t>(b)] = static_cast<uint8_t>(b - 32);
    return made;
  }();
  return fold;
}

int MaxInt(int a, int b) {
  return a > b ? a : b;
}
