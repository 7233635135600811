// Large files, read a part at a time and searched for line ends in blocks: the lines must be those
// of the one walk over the whole text, wherever the CRs fall against the blocks and the parts.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "files/files.h"
#include "support/temp_dir.h"
#include "taglist/tagfile.h"
#include "taglist/text_lines.h"
#include "taglist/textbuf.h"

namespace {

// The lines of a file by the text-buffer services alone: the image padded with NULs as the
// reader pads it, the line count, then NextLineLength from the start (empty lines once the walk
// has run past the text).
std::vector<std::string> WalkedLines(const std::string& file) {
  std::string image = file;
  image.resize((file.size() + 2) & ~std::size_t{1}, '\0');
  const auto* bytes = reinterpret_cast<const uint8_t*>(image.data());
  const int64_t end = TextLastIndex(bytes, static_cast<int64_t>(image.size()));
  const int64_t count = end > 0 ? TextLineCount(bytes, end)
                        : image[0] == 0 || (image[0] == 26 && image[1] == 0) ? 0
                                                                             : 1;
  std::vector<std::string> lines;
  int64_t position = 0;
  for (int64_t i = 0; i < count; ++i) {
    const int64_t from = position;
    const int64_t length = NextLineLength(bytes, position, end);
    lines.push_back(
        length > 0 ? image.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(length))
                   : std::string());
  }
  return lines;
}

TEST(TagFileScan, LinesOfLargeFilesAreThoseOfTheWalk) {
  struct Case {
    const char* what;
    std::size_t size;
    int crEvery;  // a CR on average every so many bytes
    bool runs;    // CRs often two or three in a row
    std::string tail;
  };
  const Case cases[] = {
      {"sayings", 2'500'000, 90, false, "\r\n"},
      {"dense line ends", 2'200'000, 3, false, ""},
      {"CR CR LF and runs of CRs", 2'100'000, 20, true, std::string("\r\n\0\0\x1a", 5)},
      {"exactly two parts, ending in CR", std::size_t{2} << 20, 40, true, "\r"},
  };
  TempDir dir;
  std::mt19937 random(11);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string file(c.size - c.tail.size(), 'a');
    for (std::size_t i = 0; i < file.size(); ++i) {
      if (random() % c.crEvery != 0) continue;
      file[i] = '\r';
      if (c.runs && random() % 3 == 0 && i + 1 < file.size()) file[++i] = '\r';
      if (i + 1 < file.size()) file[++i] = random() % 4 == 0 ? '\r' : '\n';
    }
    // CRs at the edges of the 64-byte blocks and of the first megabyte.
    for (std::size_t at : {std::size_t{63}, std::size_t{64}, std::size_t{127}, std::size_t{1} << 20,
                           (std::size_t{1} << 20) - 1, (std::size_t{1} << 20) + 1})
      if (at < file.size()) file[at] = '\r';
    file += c.tail;
    ASSERT_EQ(file.size(), c.size);
    dir.Write("BIG.TAG", file);

    const std::vector<std::string> expected = WalkedLines(file);
    const TagFileRead tagRead = ReadTagFile(dir / "BIG.TAG");
    ASSERT_EQ(tagRead.lines, static_cast<int64_t>(expected.size()));
    TagList list;
    list.Create(expected.size());
    FillTagList(list, tagRead);
    ASSERT_EQ(DosErrorCode(), 0);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (list.Get(i + 1) == expected[i]) continue;
      ADD_FAILURE() << "line " << i + 1 << " of " << expected.size();
      break;
    }
  }
}

}  // namespace
