#include "taglist/text_lines.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;

// The tests walk files of many megabytes, so the count goes 16 bytes at a time: each lane of a
// byte vector counts its matches, and the lanes are summed before any of them can overflow.
using Bytes16 = uint8_t __attribute__((vector_size(16)));
constexpr int kLanes = 16;
constexpr int64_t kBlocksPerSum = 255;

int64_t CountByte(const uint8_t* bytes, int64_t n, uint8_t value) {
  int64_t total = 0;
  int64_t i = 0;
  Bytes16 needle;
  for (int lane = 0; lane < kLanes; ++lane) needle[lane] = value;
  while (n - i >= kLanes) {
    const int64_t blocks = std::min<int64_t>((n - i) / kLanes, kBlocksPerSum);
    Bytes16 counts = {};
    for (int64_t b = 0; b < blocks; ++b, i += kLanes) {
      Bytes16 chunk;
      std::memcpy(&chunk, bytes + i, sizeof chunk);
      counts -= reinterpret_cast<Bytes16>(chunk == needle);  // a match is all ones: minus -1
    }
    for (int lane = 0; lane < kLanes; ++lane) total += counts[lane];
  }
  for (; i < n; ++i) total += bytes[i] == value;
  return total;
}

}  // namespace

int64_t TextLineCount(const uint8_t* buffer, int64_t n) {
  if (n <= 0) return 0;
  // Only a CR with a byte of the range after it starts another line.
  int64_t lines = 1 + CountByte(buffer, n - 1, kCr);
  if (n >= 2 && buffer[n - 2] == kCr && buffer[n - 1] == kLf && buffer[n] == 0) --lines;
  return lines;
}

int64_t NextLineLength(const uint8_t* buffer, int64_t& position, int64_t end) {
  const int64_t start = position;
  const int64_t span = end - start + 1;
  const void* cr =
      span > 0 ? std::memchr(buffer + start, kCr, static_cast<std::size_t>(span)) : nullptr;
  if (cr == nullptr) {
    position = end + 2;
    return span;
  }
  const int64_t at = static_cast<const uint8_t*>(cr) - buffer;
  position = at + 2;
  return at - start;
}

void LinesSplit(std::vector<std::string>& strings, std::size_t first, const uint8_t* buffer,
                std::size_t count) {
  const uint8_t* in = buffer;
  for (std::size_t i = first; i < first + count; ++i) {
    std::string& s = strings[i];
    if (!s.empty()) std::memcpy(s.data(), in, s.size());
    in += s.size() + 2;
  }
}
