// The lines of a tag file read the slow and obvious way, byte by byte, as the oracle the tests
// and the fuzz target hold the reader to: the text ends at the last byte that is not NUL, less a
// final Ctrl-Z. Without an LF that follows a byte other than CR, a line ends at a CR and the byte
// after that CR is skipped unread, the count is 1 plus every CR that another byte of the text
// follows, less one for a CR LF that ends the text, and lines the count has beyond the walk are
// empty. With such an LF, each LF ends a line, the CRs right before it (or at the end of the
// text) are part of the line end, and a last line counts when any byte follows the last LF.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "taglist/taglist.h"
#include "text/text.h"

struct PlainTagFile {
  std::vector<std::string> lines;
  TextFormat format;
};

inline PlainTagFile PlainTagRead(std::string_view file,
                                 std::optional<Encoding> forced = std::nullopt) {
  constexpr unsigned char kCr = 13, kLf = 10, kCtrlZ = 26;
  PlainTagFile read;
  read.format.encoding = forced                ? *forced
                         : LooksLikeUtf8(file) ? Encoding::kUtf8
                                               : Encoding::kCp437;
  if (file.empty()) return read;
  std::string image(file);
  image.resize((file.size() + 1) / 2 * 2 + 2, '\0');  // whole words, then NULs to read past
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(image[i]); };
  std::size_t last = image.size() - 1;
  while (last > 0 && at(last) == 0) --last;
  if (last > 0 && at(last) == kCtrlZ) --last;
  // Only the first byte can be text when last is 0: not a NUL, nor a Ctrl-Z that ends the file.
  const bool anyText = last > 0 || (at(0) != 0 && !(at(0) == kCtrlZ && at(1) == 0));

  std::size_t crs = 0, crLfs = 0, loneLfs = 0;
  for (std::size_t i = 0; anyText && i <= last; ++i) {
    crs += at(i) == kCr;
    if (at(i) == kLf) (i > 0 && at(i - 1) == kCr ? crLfs : loneLfs) += 1;
  }
  if (loneLfs > 0) {
    std::string line;
    for (std::size_t i = 0; i <= last; ++i) {
      if (at(i) != kLf) {
        line += image[i];
        continue;
      }
      while (!line.empty() && line.back() == '\r') line.pop_back();
      read.lines.push_back(line);
      line.clear();
    }
    const bool tail = at(last) != kLf;
    while (!line.empty() && line.back() == '\r') line.pop_back();
    if (tail) read.lines.push_back(line);
    read.format.lineEnd = crLfs > loneLfs ? LineEnd::kCrLf : LineEnd::kLf;
    return read;
  }

  std::size_t count = 0;
  if (last == 0) {
    count = anyText ? 1 : 0;
  } else {
    // The counted range is the bytes before the last one; the last one is looked at only to
    // see whether a CR LF ends the text.
    count = 1;
    for (std::size_t i = 0; i + 1 < last; ++i) count += at(i) == kCr;
    if (last >= 2 && at(last - 2) == kCr && at(last - 1) == kLf && at(last) == 0) --count;
  }
  std::size_t position = 0;
  for (std::size_t k = 0; k < count; ++k) {
    std::string line;
    if (position <= last) {
      std::size_t end = position;
      while (end <= last && at(end) != kCr) ++end;
      line = image.substr(position, end - position);
      position = end + 2;
    }
    read.lines.push_back(line);
  }
  return read;
}
