/*
 * Walks back from the buffer's end over trailing NULs, then over at most one Ctrl-Z.
 */
#include "taglist/textbuf.h"

#include <algorithm>

namespace {

constexpr uint8_t kCtrlZ = 26;

}  // namespace

int64_t TextLastIndex(const uint8_t* buffer, int64_t length) {
  int64_t last = length - 1;
  while (last > 0 && buffer[last] == 0) --last;
  if (last > 0 && buffer[last] == kCtrlZ) --last;
  return std::max<int64_t>(last, 0);
}
