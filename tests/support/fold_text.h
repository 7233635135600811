// A whole text folded for comparing without regard to case, the form the tests state what the
// program's character folds (FoldCase) give.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/text.h"

// In CP437 a-z become A-Z (nothing else changes, byte for byte); in UTF-8 every character becomes
// its FoldCase, and a byte that starts no character stays as it is.
inline std::string FoldText(std::string_view text, Encoding encoding) {
  std::string folded;
  folded.reserve(text.size());
  if (encoding == Encoding::kCp437) {
    for (char c : text) folded += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    return folded;
  }
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<uint8_t>(text[at]);
    if (byte < 0x80) {
      folded +=
          (byte >= 'a' && byte <= 'z') ? static_cast<char>(byte - 32) : static_cast<char>(byte);
      ++at;
      continue;
    }
    std::size_t length = 0;
    const char32_t cp = DecodeUtf8(text, at, length);
    if (cp == 0xFFFD && length == 1) {
      folded += text[at];
    } else {
      AppendUtf8(folded, FoldCase(cp));
    }
    at += length;
  }
  return folded;
}
