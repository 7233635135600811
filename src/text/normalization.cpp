#include "text/normalization.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "text/text.h"

namespace {

// ICU's composed form (NFC), the one every comparison of UTF-8 text uses.
const icu::Normalizer2& Nfc() {
  static const icu::Normalizer2* nfc = [] {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* form = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) throw std::runtime_error("the Unicode normalisation is not available");
    return form;
  }();
  return *nfc;
}

// The first byte at or after `at` that is CCh or above (text.size() when there is none): the
// lead of a character from U+0300 on, or a byte that no UTF-8 holds. Sixteen bytes at a time.
std::size_t NextHighLead(std::string_view text, std::size_t at) {
  using Block = uint8_t __attribute__((vector_size(16)));
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  Block least;
  std::memset(&least, 0xCC, sizeof least);
  for (; at + sizeof least <= text.size(); at += sizeof least) {
    Block block;
    std::memcpy(&block, bytes + at, sizeof block);
    const auto high = block >= least;
    uint64_t lanes[2];
    std::memcpy(lanes, &high, sizeof lanes);
    for (std::size_t lane = 0; lane < 2; ++lane) {
      if (lanes[lane] == 0) continue;
      const int zeros = std::endian::native == std::endian::little ? std::countr_zero(lanes[lane])
                                                                   : std::countl_zero(lanes[lane]);
      return at + lane * 8 + static_cast<std::size_t>(zeros / 8);
    }
  }
  while (at < text.size() && bytes[at] < 0xCC) ++at;
  return at;
}

// Which characters of the BMP stay as they are in the composed form and combine with nothing
// before them (NFC_QC=Yes, ccc=0), asked of ICU a page of 256 at the page's first use: F asks
// for every such character of every saying. Threads that fill a page at once store the same
// bits.
class StarterPages {
 public:
  bool IsStarter(char32_t codePoint) {
    if (codePoint > 0xFFFF) return IsStarterOfIcu(codePoint);
    const std::size_t page = codePoint >> 8;
    if (!ready_[page].load(std::memory_order_acquire)) Fill(page);
    return (bits_[codePoint >> 6].load(std::memory_order_relaxed) >> (codePoint & 63) & 1) != 0;
  }

 private:
  static bool IsStarterOfIcu(char32_t codePoint) {
    const auto cp = static_cast<UChar32>(codePoint);
    return Nfc().getCombiningClass(cp) == 0 &&
           u_getIntPropertyValue(cp, UCHAR_NFC_QUICK_CHECK) == UNORM_YES;
  }
  void Fill(std::size_t page) {
    for (std::size_t word = page * 4; word < page * 4 + 4; ++word) {
      uint64_t bits = 0;
      for (char32_t bit = 0; bit < 64; ++bit)
        bits |= static_cast<uint64_t>(IsStarterOfIcu(static_cast<char32_t>(word * 64) + bit))
                << bit;
      bits_[word].store(bits, std::memory_order_relaxed);
    }
    ready_[page].store(true, std::memory_order_release);
  }

  std::array<std::atomic<uint64_t>, 0x10000 / 64> bits_{};
  std::array<std::atomic<bool>, 0x100> ready_{};
};

StarterPages& TheStarterPages() {
  static StarterPages pages;
  return pages;
}

}  // namespace

bool IsComposed(std::string_view utf8) {
  // A text whose every character stays as it is and combines with nothing before it is
  // composed. That holds for every character below U+0300 (lead bytes below CCh) and for most
  // above it (symbols, punctuation, CJK), so ICU's whole check is left for texts with marks,
  // compatibility singletons and the like.
  StarterPages& starters = TheStarterPages();
  for (std::size_t at = NextHighLead(utf8, AsciiPrefix(utf8)); at < utf8.size();
       at = NextHighLead(utf8, at)) {
    std::size_t length = 0;
    if (!starters.IsStarter(DecodeUtf8(utf8, at, length))) {
      UErrorCode status = U_ZERO_ERROR;
      const bool composed = Nfc().isNormalizedUTF8(
          icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())), status);
      return U_FAILURE(status) || composed;
    }
    at += length;
  }
  return true;
}

bool IsComposedStarter(char32_t codePoint) {
  return codePoint < 0x300 || TheStarterPages().IsStarter(codePoint);
}

void Compose(std::string_view utf8, std::string& out) {
  out.clear();
  UErrorCode status = U_ZERO_ERROR;
  icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(utf8.size()));
  Nfc().normalizeUTF8(0, icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())), sink,
                      nullptr, status);
  if (U_FAILURE(status)) out.assign(utf8);
}
