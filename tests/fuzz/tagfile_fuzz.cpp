// The tag file reader and writer on any bytes: no crash, no sanitizer report; the lines and the
// format read are those of a plain byte-by-byte reading, in either kind of line end and either
// encoding, also when the file is cut into parts at any offsets or read on threads in small
// parts; writing them gives the file's own bytes (each line with its own line end), and reading
// that back gives the same lines. A list too small for the file is left alone, and a list filled
// again keeps, intact, the entries the new file does not reach.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../taglist/plain_tag_reader.h"
#include "../taglist/read_in_parts.h"
#include "files/files.h"
#include "fuzz_support.h"
#include "taglist/tagfile.h"
#include "taglist/taglist.h"

namespace {

using Lines = std::vector<std::string>;

// True when `written` is the file's own bytes up to some point, followed by nothing, by the
// format's line end or by an LF: every line not changed keeps its bytes and its own line end; only
// a last line without one (or one that a Ctrl-Z or NULs followed) gets the format's, and a file
// read on LF that would have no LF alone left ends in one.
bool KeepsTheBytes(std::string_view written, std::string_view file, const TextFormat& format) {
  auto isPrefix = [&](std::string_view body) {
    return body.size() <= file.size() && file.substr(0, body.size()) == body;
  };
  if (isPrefix(written)) return true;
  for (std::string_view end : {LineEndBytes(format), std::string_view("\n")}) {
    if (written.ends_with(end) && isPrefix(written.substr(0, written.size() - end.size())))
      return true;
  }
  return false;
}

Lines WithoutEmptyEnd(Lines lines) {
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

Lines FirstEntries(const TagList& list, int64_t count) {
  Lines lines;
  for (int64_t i = 1; i <= count; ++i) lines.emplace_back(list.Get(static_cast<std::size_t>(i)));
  return lines;
}

// Reads path into a new list of its lines + spare entries; the lines as strings.
Lines ReadBack(const std::string& path, int64_t spare, TagList& list, int& status,
               std::optional<Encoding> forced = std::nullopt) {
  const TagFileRead tagRead = ReadTagFile(path, forced);
  int64_t count = tagRead.lines;
  status = DosErrorCode();
  list.Create(static_cast<std::size_t>(count + spare));
  FillTagList(list, tagRead);
  FUZZ_CHECK(DosErrorCode() == 0, std::to_string(DosErrorCode()));
  for (std::size_t i = static_cast<std::size_t>(count) + 1; i <= list.Capacity(); ++i)
    FUZZ_CHECK(list.Get(i).empty(), "a spare entry holds " + Shown(list.Get(i)));
  return FirstEntries(list, count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const ScratchDir dir;
  const std::string input = dir / "IN.TAG", output = dir / "OUT.TAG";
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  dir.Write("IN.TAG", file);

  const PlainTagFile expected = PlainTagRead(file);
  TagList list;
  int status = 0;
  SetReadPartBytes(0);
  Lines lines = ReadBack(input, 20, list, status);
  FUZZ_CHECK(status == (size == 0 ? kErrEndOfFile : 0), std::to_string(status));
  FUZZ_CHECK(lines == expected.lines, "read " + std::to_string(lines.size()) + " lines, expected " +
                                          std::to_string(expected.lines.size()) + " from " +
                                          Shown(file));
  FUZZ_CHECK(list.format == expected.format, "the format of " + Shown(file));

  // Cut anywhere, the parts give the same lines: cuts at offsets taken from the bytes
  // themselves, and every byte a part of its own.
  if (size > 1) {
    std::vector<int64_t> cuts;
    for (std::size_t i = 0; i < std::min<std::size_t>(size, 8); ++i)
      cuts.push_back(data[i] % static_cast<int64_t>(size));
    std::sort(cuts.begin(), cuts.end());
    std::vector<int64_t> everyByte;
    for (int64_t i = 1; i < static_cast<int64_t>(size) && size <= 256; ++i) everyByte.push_back(i);
    for (const std::vector<int64_t>& at : {cuts, everyByte}) {
      const PartedRead parted = ReadInParts(file, at);
      FUZZ_CHECK(parted.lines == lines, "read in parts, " + Shown(file));
      FUZZ_CHECK(parted.format == expected.format, "the format read in parts, " + Shown(file));
    }
  }
  // On threads, in parts of a few bytes (for one input in sixteen: threads cost more to start
  // than the rest of a run).
  if (size > 1 && data[size - 1] % 16 == 0) {
    SetReadPartBytes(1 + data[0] % 16);
    TagList threaded;
    FUZZ_CHECK(ReadBack(input, 0, threaded, status) == lines, "read on threads, " + Shown(file));
    FUZZ_CHECK(threaded.format == expected.format, "the format read on threads, " + Shown(file));
    SetReadPartBytes(0);
  }

  // A forced encoding changes the format only.
  for (Encoding forced : {Encoding::kCp437, Encoding::kUtf8}) {
    TagList forcedList;
    FUZZ_CHECK(ReadBack(input, 0, forcedList, status, forced) == lines, Shown(file));
    const TextFormat format{.encoding = forced, .lineEnd = expected.format.lineEnd};
    FUZZ_CHECK(forcedList.format == format, "the forced format of " + Shown(file));
  }

  // Written back: the lines up to the last one that is not empty, each with its own line end.
  const Lines kept = WithoutEmptyEnd(lines);
  WriteTagFile(output, list);
  FUZZ_CHECK(DosErrorCode() == 0, std::to_string(DosErrorCode()));
  const std::string written = ReadFileBytes(output);
  FUZZ_CHECK(KeepsTheBytes(written, file, list.format), Shown(written) + " from " + Shown(file));

  // Read again, the same lines (behind which the count may have empty ones of its own).
  TagList again;
  const Lines reread = ReadBack(output, 20, again, status);
  FUZZ_CHECK(WithoutEmptyEnd(reread) == kept, "read back " + std::to_string(reread.size()) +
                                                  " lines of " + std::to_string(kept.size()) +
                                                  " from " + Shown(file));
  // and written again, the same bytes.
  WriteTagFile(output, again);
  FUZZ_CHECK(ReadFileBytes(output) == written, "written again, " + Shown(written));

  // A list with fewer entries than the file has lines is not touched.
  if (!lines.empty()) {
    TagList small;
    const TagFileRead tagRead = ReadTagFile(input);
    int64_t count = tagRead.lines;
    small.Create(static_cast<std::size_t>(count - 1));
    FillTagList(small, tagRead);
    FUZZ_CHECK(DosErrorCode() == 100, std::to_string(DosErrorCode()));
    for (std::size_t i = 1; i <= small.Capacity(); ++i) FUZZ_CHECK(small.Get(i).empty(), "");
  }

  // Filling the first list again from the written file: entries past its lines keep the texts
  // they had, although the bytes they pointed into belonged to the earlier file.
  const TagFileRead tagRead = ReadTagFile(output);
  int64_t count = tagRead.lines;
  FillTagList(list, tagRead);
  for (std::size_t i = static_cast<std::size_t>(count) + 1; i <= lines.size(); ++i)
    FUZZ_CHECK(list.Get(i) == lines[i - 1],
               "entry " + std::to_string(i) + " became " + Shown(list.Get(i)));
  return 0;
}
