/*
 * Tests and converts a tag list entry by entry, numbered from 1; plain ASCII entries are passed
 * over, as their bytes mean the same in CP437 and UTF-8.
 */
#include "taglist/encoding_change.h"

#include <algorithm>

bool HoldsOnlyAscii(const TagList& list) {
  for (std::size_t i = 1; i <= list.Capacity(); ++i) {
    const std::string_view text = list.Get(i);
    if (AsciiPrefix(text) != text.size()) return false;
  }
  return true;
}

void ConvertToUtf8(TagList& list) {
  if (list.format.encoding == Encoding::kUtf8) return;
  for (std::size_t i = 1; i <= list.Capacity(); ++i) {
    const std::string_view text = list.Get(i);
    if (AsciiPrefix(text) != text.size()) list.Set(i, Cp437AsUtf8(text));
  }
  // Changed only after the loop, so the entries are read and set while the list still counts as
  // CP437.
  list.format.encoding = Encoding::kUtf8;
}

bool WouldReadAsUtf8(const TagList& list, std::size_t entries) {
  if (list.format.encoding == Encoding::kUtf8) return false;
  bool multiByte = false;
  const std::size_t count = std::min(entries, list.Capacity());
  for (std::size_t i = 1; i <= count; ++i) {
    const std::string_view text = list.Get(i);
    // A byte a lone CR swallowed stays in the line end; one beyond ASCII is no UTF-8 there.
    for (char ch : list.OwnLineEnd(text))
      if (static_cast<uint8_t>(ch) >= 0x80) return false;
    if (AsciiPrefix(text) == text.size()) continue;
    // One invalid entry settles it: a lone 82h gives false, while C3 A9, two CP437 characters,
    // passes as one in UTF-8.
    if (!IsValidUtf8(text)) return false;
    multiByte = true;
  }
  return multiByte;
}
