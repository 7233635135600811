#include "taglist/linescan.h"

#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "taglist/textbuf.h"
#include "text/text.h"

namespace {

constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;
constexpr uint8_t kCtrlZ = 26;
constexpr int64_t kBlock = 64;

// Bit k set where bytes[k] is a CR, and where it is an LF, for the 64 bytes from bytes.
struct Masks {
  uint64_t cr = 0;
  uint64_t lf = 0;
};

Masks BlockMasks(const uint8_t* bytes) {
  Masks masks;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCr));
  const __m128i lf = _mm_set1_epi8(static_cast<char>(kLf));
  for (int k = 0; k < 4; ++k) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * k));
    masks.cr |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, cr)))}
                << (16 * k);
    masks.lf |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lf)))}
                << (16 * k);
  }
#else
  for (int k = 0; k < 64; ++k) {
    masks.cr |= uint64_t{bytes[k] == kCr} << k;
    masks.lf |= uint64_t{bytes[k] == kLf} << k;
  }
#endif
  return masks;
}

// The masks of the n (< 64) bytes from bytes; the bits behind them are clear.
Masks ShortMasks(const uint8_t* bytes, int64_t n) {
  uint8_t block[kBlock] = {};
  std::memcpy(block, bytes, static_cast<std::size_t>(n));
  return BlockMasks(block);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same masks in two loads of 32 bytes, where the processor has AVX2.
[[gnu::target("avx2")]] inline Masks BlockMasksAvx2(const uint8_t* bytes) {
  const __m256i cr = _mm256_set1_epi8(static_cast<char>(kCr));
  const __m256i lf = _mm256_set1_epi8(static_cast<char>(kLf));
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32));
  const auto lowCr = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, cr)));
  const auto highCr = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, cr)));
  const auto lowLf = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, lf)));
  const auto highLf = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, lf)));
  return {.cr = uint64_t{lowCr} | uint64_t{highCr} << 32,
          .lf = uint64_t{lowLf} | uint64_t{highLf} << 32};
}
#endif

// Calls f(offset) for the offset of each set bit of mask, lowest first; base is the offset of
// bit 0.
template <class F>
void ForEachBit(uint64_t mask, int64_t base, F&& f) {
  for (; mask != 0; mask &= mask - 1) f(base + std::countr_zero(mask));
}

int64_t LastBit(uint64_t mask) {
  return 63 - std::countl_zero(mask);
}

// The scan of n bytes (64, or fewer at a part's end) at `at`, given their masks.
[[gnu::always_inline]] inline void ScanBlock(PartScan& part, int64_t at, int64_t n,
                                             const Masks& masks) {
  const uint64_t valid = n == kBlock ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
  const uint64_t cr = masks.cr & valid;
  const uint64_t lf = masks.lf & valid;
  part.crs += std::popcount(cr);
  part.lfs += std::popcount(lf);
  part.crLfs += std::popcount(lf & (cr << 1 | uint64_t{part.afterCr}));
  part.afterCr = (cr >> (n - 1) & 1) != 0;
  if (part.leadingOpen) {
    const int64_t run = std::min<int64_t>(std::countr_one(cr), n);
    part.leadingCrs += run;
    part.leadingOpen = run == n;
  }
  if (lf != 0) part.lastLf = at + LastBit(lf);
  if (cr == 0) return;
  const int64_t afterRun = part.first + part.leadingCrs;
  // Where no CR follows another and the first is past the last line's skipped byte, every CR
  // ends a line: counted without a branch for each.
  if ((cr & cr << 1) == 0 && at + std::countr_zero(cr) >= part.walkStart) {
    const int64_t lastCr = at + LastBit(cr);
    part.lineEndCrs += std::popcount(cr);
    part.walkStart = lastCr + 2;
    if (lastCr >= afterRun) part.lastLineEnd = lastCr;
    return;
  }
  ForEachBit(cr, at, [&](int64_t c) {
    if (c < part.walkStart) return;
    ++part.lineEndCrs;
    part.walkStart = c + 2;
    if (c >= afterRun) part.lastLineEnd = c;
  });
}

// True for a byte that continues a UTF-8 sequence.
bool Continues(uint8_t b) {
  return (b & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at bytes[at] (at < limit), 0 when it is not valid, or
// -1 when it may be valid but runs past limit.
int Utf8Length(const uint8_t* bytes, int64_t at, int64_t limit) {
  const uint8_t lead = bytes[at];
  int need = 0;
  uint8_t low = 0x80, high = 0xBF;  // the allowed range of the second byte
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong form
    if (lead == 0xED) high = 0x9F;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  for (int i = 1; i < need; ++i) {
    if (at + i >= limit) return -1;
    const uint8_t b = bytes[at + i];
    if (i == 1 ? b < low || b > high : !Continues(b)) return 0;
  }
  return need;
}

#if defined(__x86_64__) && defined(__GNUC__)
// Whether the `count` bytes from bytes (a multiple of 32, bytes[0] the start of a character)
// hold nothing but valid UTF-8, as far as their own bytes tell: a character begun among the
// last three and ended behind them is left for the caller. Sets multiByte when a byte of more
// than seven bits is among them. It looks up every pair of bytes in a row by the two nibbles
// of the first and the high nibble of the second, each lookup giving the ways in which the pair
// may be wrong, and checks that a third and fourth byte follow where a lead asks for them: the
// method of Keiser and Lemire, 32 bytes at a time without a branch.
[[gnu::target("avx2")]] bool Utf8BlocksValid(const uint8_t* bytes, int64_t count, bool& multiByte) {
  constexpr char kTooShort = 1 << 0;      // a lead not followed by a continuation byte
  constexpr char kTooLong = 1 << 1;       // a continuation byte after ASCII
  constexpr char kOverlong3 = 1 << 2;     // E0 80-9F
  constexpr char kTooLarge = 1 << 3;      // past U+10FFFF
  constexpr char kSurrogate = 1 << 4;     // ED A0-BF
  constexpr char kOverlong2 = 1 << 5;     // C0, C1
  constexpr char kTooLarge1000 = 1 << 6;  // F5 and above with 80-8F
  constexpr char kOverlong4 = 1 << 6;     // F0 80-8F
  constexpr char kTwoConts = static_cast<char>(1 << 7);  // not an error after a 3- or 4-byte lead
  constexpr char kCarry = kTooShort | kTooLong | kTwoConts;
  // By the first byte's high nibble.
  const __m256i firstHigh = _mm256_setr_epi8(
      kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTwoConts,
      kTwoConts, kTwoConts, kTwoConts, kTooShort | kOverlong2, kTooShort,
      kTooShort | kOverlong3 | kSurrogate, kTooShort | kTooLarge | kTooLarge1000 | kOverlong4,
      kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTwoConts,
      kTwoConts, kTwoConts, kTwoConts, kTooShort | kOverlong2, kTooShort,
      kTooShort | kOverlong3 | kSurrogate, kTooShort | kTooLarge | kTooLarge1000 | kOverlong4);
  // By the first byte's low nibble.
  constexpr char kLarge = kCarry | kTooLarge | kTooLarge1000;
  const __m256i firstLow = _mm256_setr_epi8(
      kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry,
      kCarry | kTooLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge, kLarge,
      kLarge | kSurrogate, kLarge, kLarge, kCarry | kOverlong3 | kOverlong2 | kOverlong4,
      kCarry | kOverlong2, kCarry, kCarry, kCarry | kTooLarge, kLarge, kLarge, kLarge, kLarge,
      kLarge, kLarge, kLarge, kLarge, kLarge | kSurrogate, kLarge, kLarge);
  // By the second byte's high nibble.
  constexpr char kCont = kTooLong | kOverlong2 | kTwoConts;
  const __m256i secondHigh = _mm256_setr_epi8(
      kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
      kCont | kOverlong3 | kTooLarge1000 | kOverlong4, kCont | kOverlong3 | kTooLarge,
      kCont | kSurrogate | kTooLarge, kCont | kSurrogate | kTooLarge, kTooShort, kTooShort,
      kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
      kTooShort, kTooShort, kCont | kOverlong3 | kTooLarge1000 | kOverlong4,
      kCont | kOverlong3 | kTooLarge, kCont | kSurrogate | kTooLarge,
      kCont | kSurrogate | kTooLarge, kTooShort, kTooShort, kTooShort, kTooShort);
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i thirdAfter = _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80));
  const __m256i fourthAfter = _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80));
  const __m256i highBit = _mm256_set1_epi8(static_cast<char>(0x80));
  __m256i previous = _mm256_setzero_si256(), errors = previous, high = previous;
  for (int64_t at = 0; at < count; at += 32) {
    const __m256i input = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
    high = _mm256_or_si256(high, input);
    // The 32 bytes before each byte's place, one, two and three back.
    const __m256i before = _mm256_permute2x128_si256(previous, input, 0x21);
    const __m256i back1 = _mm256_alignr_epi8(input, before, 15);
    const __m256i back2 = _mm256_alignr_epi8(input, before, 14);
    const __m256i back3 = _mm256_alignr_epi8(input, before, 13);
    const __m256i special = _mm256_and_si256(
        _mm256_and_si256(
            _mm256_shuffle_epi8(firstHigh, _mm256_and_si256(_mm256_srli_epi16(back1, 4), nibble)),
            _mm256_shuffle_epi8(firstLow, _mm256_and_si256(back1, nibble))),
        _mm256_shuffle_epi8(secondHigh, _mm256_and_si256(_mm256_srli_epi16(input, 4), nibble)));
    // Where a lead two or three bytes back asks for a continuation byte here.
    const __m256i mustContinue = _mm256_and_si256(
        _mm256_or_si256(_mm256_subs_epu8(back2, thirdAfter), _mm256_subs_epu8(back3, fourthAfter)),
        highBit);
    errors = _mm256_or_si256(errors, _mm256_xor_si256(mustContinue, special));
    previous = input;
  }
  multiByte = multiByte || _mm256_movemask_epi8(high) != 0;
  return _mm256_testz_si256(errors, errors) != 0;
}

constexpr int64_t kUtf8Stretch = 4096;

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

// Where the check of bytes [at, end) that Utf8BlocksValid found valid goes on: at the last
// character's start when that character runs past end, else at end.
int64_t Utf8ResumeAt(const uint8_t* bytes, int64_t at, int64_t end) {
  int64_t start = end - 1;
  while (start > at && start > end - 4 && Continues(bytes[start])) --start;
  const uint8_t lead = bytes[start];
  const int64_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return start + length > end ? start : end;
}

// Checks the UTF-8 of the part from part.utf8At up to upTo; a sequence that runs past upTo
// waits for the bytes behind it.
void CheckUtf8(PartScan& part, const uint8_t* bytes, int64_t upTo) {
  if (!part.checkUtf8 || !part.utf8Valid) return;
  int64_t at = part.utf8At;
  if (part.utf8First < 0) {
    // A part that starts inside a character leaves its first bytes (at most three) to the part
    // before; the join finds more of them invalid.
    if (part.first > 0) {
      while (at < upTo && at < part.first + 3 && Continues(bytes[at])) ++at;
      if (at == upTo && upTo < part.last) {
        part.utf8At = part.first;
        return;  // not known yet whether more continuation bytes follow
      }
    }
    part.utf8First = at;
  }
#if defined(__x86_64__) && defined(__GNUC__)
  // A few kilobytes at a time, so that text that is no UTF-8 (CP437) is found so soon after its
  // first such byte as the plain check would.
  while (upTo - at >= 64 && HasAvx2()) {
    const int64_t end = at + std::min<int64_t>((upTo - at) / 32 * 32, kUtf8Stretch);
    if (!Utf8BlocksValid(bytes + at, end - at, part.multiByte)) {
      part.utf8Valid = false;
      return;
    }
    at = Utf8ResumeAt(bytes, at, end);
  }
#endif
  while (at < upTo) {
#if defined(__SSE2__)
    if (upTo - at >= 16) {
      // ASCII is skipped 16 bytes at a time, straight to the next byte that is not.
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
      const int high = _mm_movemask_epi8(chunk);
      if (high == 0) {
        at += 16;
        continue;
      }
      at += std::countr_zero(static_cast<unsigned>(high));
    }
#endif
    const int length = Utf8Length(bytes, at, upTo);
    if (length < 0) break;
    if (length == 0) {
      part.utf8Valid = false;
      return;
    }
    part.multiByte = part.multiByte || length > 1;
    at += length;
  }
  part.utf8At = at;
}

// Whether the whole file is valid UTF-8 with a character of more than one byte: each part's
// own bytes are checked; here the characters that run from one part into the next.
bool FileIsUtf8(const uint8_t* buffer, int64_t size, std::span<const PartScan> parts) {
  bool multiByte = false;
  int64_t at = 0;  // where the next character starts
  auto checkUpTo = [&](int64_t target) {
    while (at < target) {
      const int length = Utf8Length(buffer, at, size);
      if (length <= 0) return false;
      multiByte = multiByte || length > 1;
      at += length;
    }
    return at == target;
  };
  for (const PartScan& part : parts) {
    if (!part.utf8Valid) return false;
    multiByte = multiByte || part.multiByte;
    if (part.utf8First >= part.last) continue;  // only bytes of a character begun before it
    if (!checkUpTo(part.utf8First)) return false;
    at = part.utf8At;
  }
  return checkUpTo(size) && multiByte;
}

// The fresh walk's results for a part whose first byte is skipped as the LF of a CR before it:
// within the CRs the part starts with, the other half of them end lines; behind them the walks
// agree.
struct PartWalk {
  int64_t lineEnds = 0;
  int64_t lastLineEnd = -1;
  bool endsInLineEnd = false;
};

PartWalk WalkOf(const PartScan& part, bool firstSkipped) {
  const int64_t run = part.leadingCrs;
  const bool allCrs = run == part.last - part.first;
  const bool freshEnd = part.walkStart == part.last + 1;
  PartWalk walk;
  walk.lineEnds = part.lineEndCrs - (firstSkipped ? run % 2 : 0);
  walk.endsInLineEnd = allCrs && firstSkipped ? !freshEnd : freshEnd;
  walk.lastLineEnd = part.lastLineEnd;
  if (walk.lastLineEnd < 0) {
    // Only leading CRs end lines: every second one, from the first or the second.
    if (!firstSkipped && run >= 1) walk.lastLineEnd = part.first + 2 * ((run + 1) / 2 - 1);
    if (firstSkipped && run >= 2) walk.lastLineEnd = part.first + 1 + 2 * (run / 2 - 1);
  }
  return walk;
}

// The length of the line bytes[start, stop) without the CRs at its end.
int64_t WithoutEndCrs(const uint8_t* bytes, int64_t start, int64_t stop) {
  while (stop > start && bytes[stop - 1] == kCr) --stop;
  return stop - start;
}

// The blocks of the part from part.scanned up to upTo, their masks made by MasksOf.
template <Masks (*MasksOf)(const uint8_t*)>
[[gnu::always_inline]] inline void ScanBlocks(PartScan& part, const uint8_t* bytes, int64_t upTo) {
  int64_t at = part.scanned;
  for (; at + kBlock <= upTo; at += kBlock) ScanBlock(part, at, kBlock, MasksOf(bytes + at));
  if (at < upTo) ScanBlock(part, at, upTo - at, ShortMasks(bytes + at, upTo - at));
}

#if defined(__x86_64__) && defined(__GNUC__)
// The scan counts bits four times a block; the oldest x86-64 processors have no instruction for
// it, so a copy that uses the instruction runs where the processor has it, and one that also
// makes the masks 32 bytes at a time where it has AVX2.
[[gnu::target("popcnt")]] void ScanBlocksWithPopcnt(PartScan& part, const uint8_t* bytes,
                                                    int64_t upTo) {
  ScanBlocks<BlockMasks>(part, bytes, upTo);
}

[[gnu::target("avx2,popcnt"), gnu::flatten]] void ScanBlocksWithAvx2(PartScan& part,
                                                                     const uint8_t* bytes,
                                                                     int64_t upTo) {
  ScanBlocks<BlockMasksAvx2>(part, bytes, upTo);
}

bool HasPopcnt() {
  static const bool has = __builtin_cpu_supports("popcnt");
  return has;
}
#endif

// Puts the lines that end in the part (PutPartLines), its blocks' masks made by MasksOf.
template <Masks (*MasksOf)(const uint8_t*)>
[[gnu::always_inline]] inline void PutLines(const TextLines& lines, const PartScan& part,
                                            std::size_t k, const uint8_t* bytes, TagList& list,
                                            std::vector<LongLine>& longLines) {
  int64_t line = lines.starts[k].firstLine;
  int64_t start = lines.starts[k].lineStart;
  const int64_t limit = lines.ended;
  auto put = [&](int64_t length) {
    if (line >= limit) return;
    if (!list.PutShortFileLine(static_cast<std::size_t>(line) + 1, static_cast<uint64_t>(start),
                               static_cast<uint64_t>(length)))
      longLines.push_back({line, start, length});
    ++line;
  };
  for (int64_t at = part.first; at < part.last && line < limit; at += kBlock) {
    const int64_t n = std::min(kBlock, part.last - at);
    const Masks masks = n == kBlock ? MasksOf(bytes + at) : ShortMasks(bytes + at, n);
    const uint64_t valid = n == kBlock ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
    if (lines.onLf) {
      ForEachBit(masks.lf & valid, at, [&](int64_t lf) {
        put(WithoutEndCrs(bytes, start, lf));
        start = lf + 1;
      });
      continue;
    }
    ForEachBit(masks.cr & valid, at, [&](int64_t cr) {
      if (cr < start) return;  // the skipped byte after a line's CR
      put(cr - start);
      start = cr + 2;
    });
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target("avx2"), gnu::flatten]] void PutLinesWithAvx2(const TextLines& lines,
                                                            const PartScan& part, std::size_t k,
                                                            const uint8_t* bytes, TagList& list,
                                                            std::vector<LongLine>& longLines) {
  PutLines<BlockMasksAvx2>(lines, part, k, bytes, list, longLines);
}
#endif

}  // namespace

int64_t CountCrLines(const uint8_t* bytes, int64_t end, int64_t crs) {
  if (end == 0) {
    // The text is at most the byte at offset 0: none when that is NUL or the final Ctrl-Z.
    return bytes[0] == 0 || (bytes[0] == kCtrlZ && bytes[1] == 0) ? 0 : 1;
  }
  const int64_t counted = crs - (bytes[end] == kCr) - (bytes[end - 1] == kCr);
  const bool finalLineEnd =
      end >= 2 && bytes[end - 2] == kCr && bytes[end - 1] == kLf && bytes[end] == 0;
  return 1 + counted - (finalLineEnd ? 1 : 0);
}

PartScan StartPartScan(int64_t first, int64_t last, bool checkUtf8) {
  PartScan part;
  part.first = part.scanned = part.walkStart = part.utf8At = first;
  part.last = last;
  part.checkUtf8 = checkUtf8;
  return part;
}

void ScanPart(PartScan& part, const uint8_t* bytes, int64_t upTo) {
  upTo = std::min(upTo, part.last);
#if defined(__x86_64__) && defined(__GNUC__)
  if (HasAvx2() && HasPopcnt())
    ScanBlocksWithAvx2(part, bytes, upTo);
  else if (HasPopcnt())
    ScanBlocksWithPopcnt(part, bytes, upTo);
  else
#endif
    ScanBlocks<BlockMasks>(part, bytes, upTo);
  CheckUtf8(part, bytes, upTo);
  part.scanned = upTo;
}

TextLines JoinParts(const uint8_t* buffer, int64_t size, int64_t length,
                    std::span<const PartScan> parts, std::optional<Encoding> forced) {
  TextLines lines;
  lines.end = TextLastIndex(buffer, length);
  int64_t crs = 0, lfs = 0, crLfs = 0;
  for (const PartScan& part : parts) {
    crs += part.crs;
    lfs += part.lfs;
    crLfs += part.crLfs;
    if (part.first > 0 && buffer[part.first - 1] == kCr && buffer[part.first] == kLf) ++crLfs;
  }
  const int64_t loneLfs = lfs - crLfs;
  lines.onLf = loneLfs > 0;
  lines.starts.resize(parts.size());
  if (lines.onLf) {
    int64_t lineStart = 0;
    for (std::size_t k = 0; k < parts.size(); ++k) {
      lines.starts[k] = {lines.ended, lineStart};
      lines.ended += parts[k].lfs;
      if (parts[k].lastLf >= 0) lineStart = parts[k].lastLf + 1;
    }
    lines.tailStart = lineStart;
    lines.count = lines.ended + (lineStart <= lines.end ? 1 : 0);
    // Each line keeps its own line end; new and changed lines take the more common one.
    lines.format.lineEnd = crLfs > loneLfs ? LineEnd::kCrLf : LineEnd::kLf;
  } else {
    int64_t lineStart = 0;
    bool skipped = false;
    for (std::size_t k = 0; k < parts.size(); ++k) {
      lines.starts[k] = {lines.ended, skipped ? parts[k].first + 1 : lineStart};
      const PartWalk walk = WalkOf(parts[k], skipped);
      lines.ended += walk.lineEnds;
      if (walk.lastLineEnd >= 0) lineStart = walk.lastLineEnd + 2;
      skipped = walk.endsInLineEnd;
    }
    lines.tailStart = lineStart;
    lines.count = CountCrLines(buffer, lines.end, crs);
    lines.ended = std::min(lines.ended, lines.count);
    lines.format.lineEnd = LineEnd::kCrLf;
  }
  lines.format.encoding = forced                            ? *forced
                          : FileIsUtf8(buffer, size, parts) ? Encoding::kUtf8
                                                            : Encoding::kCp437;
  return lines;
}

void PutPartLines(const TextLines& lines, const PartScan& part, std::size_t k, const uint8_t* bytes,
                  TagList& list, std::vector<LongLine>& longLines) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (HasAvx2()) {
    PutLinesWithAvx2(lines, part, k, bytes, list, longLines);
    return;
  }
#endif
  PutLines<BlockMasks>(lines, part, k, bytes, list, longLines);
}

void PutLastLines(const TextLines& lines, const uint8_t* bytes, TagList& list) {
  int64_t line = lines.ended;
  if (line < lines.count) {
    const int64_t start = lines.tailStart;
    int64_t length = start <= lines.end ? lines.end + 1 - start : 0;
    if (lines.onLf && length > 0) length = WithoutEndCrs(bytes, start, lines.end + 1);
    list.PutFileLine(static_cast<std::size_t>(line) + 1, static_cast<uint64_t>(start),
                     static_cast<uint64_t>(length));
    ++line;
  }
  for (; line < lines.count; ++line) list.PutFileLine(static_cast<std::size_t>(line) + 1, 0, 0);
}
