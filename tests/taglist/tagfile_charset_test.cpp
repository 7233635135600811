// A tag file in a character set the user named: read as UTF-8 with the charset in its format,
// and written back in it byte for byte; bytes that are no text there, and characters it has not,
// are refused.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "files/files.h"
#include "support/tag_data.h"
#include "support/temp_dir.h"
#include "taglist/tagfile.h"

namespace {

TEST(TagFileCharset, ALatin1FileIsHeldAsUtf8AndWrittenBackAsItWas) {
  TempDir dir;
  const std::string bytes = "Caf\xE9\r\nna\xEFve \x85\x01\r\n\r\nlast\xFF";
  dir.Write("L.TAG", bytes);
  const NamedEncoding latin1(Encoding::kUtf8, "latin1");
  const TagFileRead tagRead = ReadTagFile(dir / "L.TAG", latin1);
  const int64_t lines = tagRead.lines;
  ASSERT_EQ(lines, 4);
  TagList list;
  list.Create(static_cast<std::size_t>(lines));
  FillTagList(list, tagRead);
  EXPECT_EQ(Entries(list),
            (std::vector<std::string>{"Caf\u00E9", "na\u00EFve \u0085\x01", "", "last\u00FF"}));
  EXPECT_EQ(list.format.encoding, Encoding::kUtf8);
  EXPECT_EQ(list.format.charset, "latin1");

  std::string written;
  EXPECT_EQ(WriteTagLines(list, list.Capacity(),
                          [&](const char* b, std::size_t size) {
                            written.append(b, size);
                            return 0;
                          }),
            0);
  EXPECT_EQ(written, bytes + "\r\n");  // the missing last line end is added, as always

  // A character Latin-1 has not stops the writing.
  list.Set(1, "5 \u20AC");
  EXPECT_EQ(WriteTagLines(list, list.Capacity(), [](const char*, std::size_t) { return 0; }),
            EILSEQ);
  WriteTagFile(dir / "OUT.TAG", list);
  EXPECT_EQ(DosErrorCode(), kErrNotInCharset);
}

TEST(TagFileCharset, BytesThatAreNoTextInTheCharsetAreRefused) {
  TempDir dir;
  dir.Write("W.TAG", "abc\x81\r\n");
  const TagFileRead tagRead = ReadTagFile(dir / "W.TAG", NamedEncoding(Encoding::kUtf8, "cp1252"));
  EXPECT_EQ(tagRead.lines, 0);
  EXPECT_EQ(DosErrorCode(), kErrNotTextInCharset);
  // A new file (nothing read) keeps the charset for its save.
  TagList list;
  FillTagList(list, tagRead);
  EXPECT_EQ(list.format.charset, "cp1252");
}

}  // namespace
