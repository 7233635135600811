// The tag file reader and writer on any bytes: no crash, no sanitizer report; the lines read are
// those of a plain byte-by-byte reading of the format; writing them gives each line and CR LF,
// and reading that back gives the same lines. A list too small for the file is left alone, and
// a list filled again keeps, intact, the entries the new file does not reach.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "services/files.h"
#include "taglist/tagfile.h"
#include "taglist/taglist.h"

namespace {

constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;
constexpr uint8_t kCtrlZ = 26;

// The lines of a file image, read the slow and obvious way: the text ends at the last byte that
// is not NUL, less a final Ctrl-Z; the count is 1 plus every CR that another byte of the text
// follows, less one for a CR LF that ends the text; a line ends at a CR and the byte after that
// CR is skipped unread. Lines the count has beyond the walk are empty.
std::vector<std::string> PlainLines(std::string_view file) {
  std::vector<std::string> lines;
  if (file.empty()) return lines;
  std::string image(file);
  image.resize((file.size() + 1) / 2 * 2 + 2, '\0');  // whole words, then NULs to read past
  auto at = [&](std::size_t i) { return static_cast<uint8_t>(image[i]); };
  std::size_t last = image.size() - 1;
  while (last > 0 && at(last) == 0) --last;
  if (last > 0 && at(last) == kCtrlZ) --last;
  std::size_t count = 0;
  if (last == 0) {
    // Only the first byte can be text: not a NUL, nor a Ctrl-Z that ends the file.
    bool text = at(0) != 0 && !(at(0) == kCtrlZ && at(1) == 0);
    count = text ? 1 : 0;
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
    lines.push_back(line);
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// Reads path into a new list of its lines + spare entries; the lines as strings.
std::vector<std::string> ReadBack(const std::string& path, int64_t spare, TagList& list,
                                  int& status) {
  int64_t count = ReadTagFile(path);
  status = DosErrorCode();
  list.Create(static_cast<std::size_t>(count + spare));
  FillTagList(list);
  FUZZ_CHECK(DosErrorCode() == 0, std::to_string(DosErrorCode()));
  std::vector<std::string> lines;
  for (int64_t i = 1; i <= count; ++i) lines.emplace_back(list.Get(static_cast<std::size_t>(i)));
  for (std::size_t i = static_cast<std::size_t>(count) + 1; i <= list.Capacity(); ++i)
    FUZZ_CHECK(list.Get(i).empty(), "a spare entry holds " + Shown(list.Get(i)));
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const ScratchDir dir;
  const std::string input = dir / "IN.TAG", output = dir / "OUT.TAG";
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  dir.Write("IN.TAG", file);

  const std::vector<std::string> expected = PlainLines(file);
  TagList list;
  int status = 0;
  std::vector<std::string> lines = ReadBack(input, 20, list, status);
  FUZZ_CHECK(status == (size == 0 ? kErrEndOfFile : 0), std::to_string(status));
  FUZZ_CHECK(lines == expected, "read " + std::to_string(lines.size()) + " lines, expected " +
                                    std::to_string(expected.size()) + " from " + Shown(file));

  // Written back: the lines up to the last one that is not empty, each with CR LF.
  std::vector<std::string> kept = lines;
  while (!kept.empty() && kept.back().empty()) kept.pop_back();
  WriteTagFile(output, list);
  FUZZ_CHECK(DosErrorCode() == 0, std::to_string(DosErrorCode()));
  const std::string written = ReadAll(output);
  FUZZ_CHECK(written == Joined(kept), Shown(written) + " from " + Shown(file));

  TagList again;
  std::vector<std::string> reread = ReadBack(output, 20, again, status);
  FUZZ_CHECK(reread == kept, "read back " + std::to_string(reread.size()) + " lines of " +
                                 std::to_string(kept.size()) + " from " + Shown(file));

  // A list with fewer entries than the file has lines is not touched.
  if (!lines.empty()) {
    TagList small;
    int64_t count = ReadTagFile(input);
    small.Create(static_cast<std::size_t>(count - 1));
    FillTagList(small);
    FUZZ_CHECK(DosErrorCode() == 100, std::to_string(DosErrorCode()));
    for (std::size_t i = 1; i <= small.Capacity(); ++i) FUZZ_CHECK(small.Get(i).empty(), "");
  }

  // Filling the first list again from the written file: entries past its lines keep the texts
  // they had, although the bytes they pointed into belonged to the earlier file.
  int64_t count = ReadTagFile(output);
  FillTagList(list);
  for (std::size_t i = static_cast<std::size_t>(count) + 1; i <= lines.size(); ++i)
    FUZZ_CHECK(list.Get(i) == lines[i - 1],
               "entry " + std::to_string(i) + " became " + Shown(list.Get(i)));
  return 0;
}
