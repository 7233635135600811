/*
 * Wraps the base64 form of a text in the terminal's escape sequence, encoding three bytes at a
 * time and padding the remainder.
 */
#include "text/clipboard_sequence.h"

#include <cstdint>

namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t at = 0;
  for (; at + 3 <= bytes.size(); at += 3) {
    // The casts to uint8_t keep a byte of 80h or above from sign-extending over its neighbours'
    // bits.
    const uint32_t v = static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 16 |
                       static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
                       static_cast<uint8_t>(bytes[at + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out += kBase64[(v >> shift) & 63];
  }
  const std::size_t rest = bytes.size() - at;
  // One byte left gives two digits and "==", two give three and "=": "M" becomes "TQ==", "Ma"
  // becomes "TWE=".
  if (rest > 0) {
    uint32_t v = static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 16;
    if (rest == 2) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8;
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += rest == 2 ? kBase64[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace

std::string ClipboardSequence(std::string_view utf8) {
  return "\033]52;c;" + Base64(utf8) + "\a";
}
