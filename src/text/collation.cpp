#include "text/collation.h"

#include <unicode/ucol.h>
#include <unicode/uiter.h>

#include <algorithm>
#include <stdexcept>

namespace {

// The root collator at the secondary strength: base letters, then accents; case is tertiary and
// so not looked at. ICU collators may be used from several threads once made.
const UCollator* RootCollator() {
  static const UCollator* collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* made = ucol_open("", &status);
    if (U_FAILURE(status)) throw std::runtime_error("the Unicode collation is not available");
    ucol_setStrength(made, UCOL_SECONDARY);
    return made;
  }();
  return collator;
}

// The key is made in steps of this many bytes.
constexpr int32_t kStep = 64;

}  // namespace

std::size_t CollationKeyBytes(std::string_view utf8, std::size_t depth, std::size_t count,
                              uint8_t* out, bool& more) {
  UCharIterator iter;
  uiter_setUTF8(&iter, utf8.data(), static_cast<int32_t>(utf8.size()));
  uint32_t state[2] = {0, 0};
  UErrorCode status = U_ZERO_ERROR;
  uint8_t skipped[kStep];
  // The bytes before `depth`, made and passed over.
  while (depth > 0) {
    const auto step = static_cast<int32_t>(std::min<std::size_t>(depth, kStep));
    const int32_t made = ucol_nextSortKeyPart(RootCollator(), &iter, state, skipped, step, &status);
    if (U_FAILURE(status)) throw std::runtime_error("the Unicode collation failed");
    if (made < step) {
      more = false;
      return 0;
    }
    depth -= static_cast<std::size_t>(made);
  }
  std::size_t got = 0;
  while (got < count) {
    const auto step = static_cast<int32_t>(std::min<std::size_t>(count - got, kStep));
    const int32_t made =
        ucol_nextSortKeyPart(RootCollator(), &iter, state, out + got, step, &status);
    if (U_FAILURE(status)) throw std::runtime_error("the Unicode collation failed");
    got += static_cast<std::size_t>(made);
    if (made < step) {
      more = false;
      return got;
    }
  }
  uint8_t next = 0;
  more = ucol_nextSortKeyPart(RootCollator(), &iter, state, &next, 1, &status) == 1;
  return got;
}

void CollationKey(std::string_view utf8, std::string& out) {
  out.clear();
  UCharIterator iter;
  uiter_setUTF8(&iter, utf8.data(), static_cast<int32_t>(utf8.size()));
  uint32_t state[2] = {0, 0};
  UErrorCode status = U_ZERO_ERROR;
  uint8_t part[kStep];
  for (;;) {
    const int32_t made = ucol_nextSortKeyPart(RootCollator(), &iter, state, part, kStep, &status);
    if (U_FAILURE(status)) throw std::runtime_error("the Unicode collation failed");
    out.append(reinterpret_cast<const char*>(part), static_cast<std::size_t>(made));
    if (made < kStep) return;
  }
}
