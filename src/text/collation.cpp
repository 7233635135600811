#include "text/collation.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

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

// The text as UTF-16 into units (its size at least the text's plus one), a byte that is no
// character as U+FFFD; returns the number of units.
int32_t ToUnits(std::string_view utf8, UChar* units, std::size_t room) {
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(units, static_cast<int32_t>(room), &length, utf8.data(),
                       static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) throw std::runtime_error("the Unicode collation failed");
  return length;
}

// The whole key of the text into the thread's own buffer, without its closing NUL: the text as
// UTF-16, then ICU's sort key of it.
std::string_view WholeKey(std::string_view utf8) {
  thread_local std::vector<UChar> units;
  thread_local std::vector<uint8_t> key;
  units.resize(utf8.size() + 1);
  const int32_t length = ToUnits(utf8, units.data(), units.size());
  if (key.size() < 64 + 4 * utf8.size()) key.resize(64 + 4 * utf8.size());
  for (;;) {
    const int32_t needed = ucol_getSortKey(RootCollator(), units.data(), length, key.data(),
                                           static_cast<int32_t>(key.size()));
    if (needed <= 0) throw std::runtime_error("the Unicode collation failed");
    if (static_cast<std::size_t>(needed) <= key.size())
      return {reinterpret_cast<const char*>(key.data()), static_cast<std::size_t>(needed) - 1};
    key.resize(static_cast<std::size_t>(needed));
  }
}

}  // namespace

std::size_t CollationKeyBytes(std::string_view utf8, std::size_t depth, std::size_t count,
                              uint8_t* out, bool& more) {
  const std::string_view key = WholeKey(utf8);
  more = key.size() > depth + count;
  if (depth >= key.size()) return 0;
  const std::size_t made = std::min(count, key.size() - depth);
  std::memcpy(out, key.data() + depth, made);
  return made;
}

void CollationKey(std::string_view utf8, std::string& out) {
  out.assign(WholeKey(utf8));
}

void CollationText(std::string_view utf8, std::u16string& out) {
  out.resize(utf8.size() + 1);
  out.resize(static_cast<std::size_t>(ToUnits(utf8, out.data(), out.size())));
}

int CompareCollated(std::u16string_view a, std::u16string_view b) {
  // ICU orders two texts by ucol_strcoll exactly as by their sort keys.
  return ucol_strcoll(RootCollator(), a.data(), static_cast<int32_t>(a.size()), b.data(),
                      static_cast<int32_t>(b.size()));
}
