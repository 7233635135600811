// A file's lines found with the file cut into parts at given offsets, each part scanned in two
// pieces and its lines put, one part after another on the calling thread: what threads would do
// at once, in an order the tests choose.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "taglist/linescan.h"
#include "taglist/taglist.h"

struct PartedRead {
  std::vector<std::string> lines;
  TextFormat format;
  bool operator==(const PartedRead&) const = default;
};

// cuts: offsets in increasing order; those not inside the file or not past the one before are
// passed over.
inline PartedRead ReadInParts(std::string_view file, const std::vector<int64_t>& cuts) {
  const auto size = static_cast<int64_t>(file.size());
  const int64_t length = (size + 2) & ~int64_t{1};
  auto bytes = std::make_shared<std::vector<uint8_t>>(file.begin(), file.end());
  bytes->resize(static_cast<std::size_t>(length), 0);
  std::vector<PartScan> parts;
  int64_t first = 0;
  for (int64_t cut : cuts) {
    if (cut <= first || cut >= size) continue;
    parts.push_back(StartPartScan(first, cut, true));
    first = cut;
  }
  parts.push_back(StartPartScan(first, size, true));
  for (PartScan& part : parts) {
    ScanPart(part, bytes->data(), part.first + (part.last - part.first) / 3);
    ScanPart(part, bytes->data(), part.last);
  }
  const TextLines lines = JoinParts(bytes->data(), size, length, parts, std::nullopt);
  TagList list;
  list.Create(static_cast<std::size_t>(lines.count));
  list.TakeFileText(bytes, reinterpret_cast<const char*>(bytes->data()), file.size(),
                    static_cast<std::size_t>(lines.count));
  std::vector<LongLine> longLines;
  for (std::size_t k = 0; k < parts.size(); ++k)
    PutPartLines(lines, parts[k], k, bytes->data(), list, longLines);
  for (const LongLine& line : longLines)
    list.PutFileLine(static_cast<std::size_t>(line.line) + 1, static_cast<uint64_t>(line.offset),
                     static_cast<uint64_t>(line.length));
  PutLastLines(lines, bytes->data(), list);
  PartedRead read{{}, lines.format};
  for (std::size_t i = 1; i <= list.Capacity(); ++i) read.lines.emplace_back(list.Get(i));
  return read;
}
