#include "text/normalization.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "text/text.h"

namespace {

const icu::Normalizer2& Form(bool composed) {
  auto make = [](bool nfc) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* form =
        nfc ? icu::Normalizer2::getNFCInstance(status) : icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) throw std::runtime_error("the Unicode normalisation is not available");
    return form;
  };
  static const icu::Normalizer2* nfc = make(true);
  static const icu::Normalizer2* nfd = make(false);
  return composed ? *nfc : *nfd;
}

void Normalize(std::string_view utf8, std::string& out, bool composed) {
  out.clear();
  UErrorCode status = U_ZERO_ERROR;
  icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(utf8.size()));
  Form(composed).normalizeUTF8(0, icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())),
                               sink, nullptr, status);
  if (U_FAILURE(status)) out.assign(utf8);
}

}  // namespace

bool IsComposed(std::string_view utf8) {
  // Characters below U+0300 (lead bytes below CCh) are all in their composed form and none of
  // them is a mark that could join the one before it: most text has no others.
  const std::size_t ascii = AsciiPrefix(utf8);
  if (std::none_of(utf8.begin() + static_cast<std::ptrdiff_t>(ascii), utf8.end(),
                   [](char ch) { return static_cast<uint8_t>(ch) >= 0xCC; }))
    return true;
  UErrorCode status = U_ZERO_ERROR;
  const bool composed = Form(true).isNormalizedUTF8(
      icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())), status);
  return U_FAILURE(status) || composed;
}

void Compose(std::string_view utf8, std::string& out) {
  Normalize(utf8, out, true);
}

void Decompose(std::string_view utf8, std::string& out) {
  Normalize(utf8, out, false);
}
