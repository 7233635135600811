// The line walk over a file image in memory (lines ending in CR LF, perhaps a Ctrl-Z, then NULs)
// that the tests hold the tag-file reader and writer to: the line count, each line's length, and
// runs of strings joined into an image and split back out of one. They leave DosError alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// Lines in the first n bytes: 0 for n = 0, else 1 plus one for each CR followed by at least one
// more byte of the range, except a CR whose only following byte is an LF while the byte just
// past the range is NUL. Reads that byte: one readable byte must follow the range.
int64_t TextLineCount(const uint8_t* buffer, int64_t n);
// The length of the line from position to end (both included), without its CR; position moves
// past the CR and the byte after it (or to end + 2 when there is no CR).
int64_t NextLineLength(const uint8_t* buffer, int64_t& position, int64_t end);

// Bytes that count strings need, each followed by CR LF.
template <class Strings>
int64_t LinesTextSize(const Strings& strings, std::size_t first, std::size_t count) {
  int64_t total = 0;
  for (std::size_t i = first; i < first + count; ++i)
    total += static_cast<int64_t>(std::string_view(strings[i]).size()) + 2;
  return total;
}
// Copies count strings into buffer, each followed by CR LF; returns the bytes written.
template <class Strings>
int64_t LinesJoin(const Strings& strings, std::size_t first, uint8_t* buffer, std::size_t count) {
  uint8_t* out = buffer;
  for (std::size_t i = first; i < first + count; ++i) {
    std::string_view s(strings[i]);
    if (!s.empty()) std::memcpy(out, s.data(), s.size());
    out += s.size();
    *out++ = 13;
    *out++ = 10;
  }
  return out - buffer;
}
// Fills count strings from buffer: each takes as many bytes as its current length, then 2 bytes
// are skipped.
void LinesSplit(std::vector<std::string>& strings, std::size_t first, const uint8_t* buffer,
                std::size_t count);
// Of the count strings that end at element `last`, how many there are up to and including the
// last non-empty one; 0 when all are empty.
template <class Strings>
std::size_t LastNonEmpty(const Strings& strings, std::size_t last, std::size_t count) {
  for (std::size_t n = count; n > 0; --n)
    if (!std::string_view(strings[last - (count - n)]).empty()) return n;
  return 0;
}
