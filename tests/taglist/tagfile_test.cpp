#include "taglist/tagfile.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "files/files.h"
#include "support/file_faults.h"
#include "support/tag_data.h"
#include "support/temp_dir.h"
#include "taglist/plain_tag_reader.h"

// The sanitizers' allocators end the program rather than fail an allocation.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define RAVUZER_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define RAVUZER_SANITIZER_ALLOCATOR 1
#endif
#endif

namespace {

using Lines = std::vector<std::string>;

class TagFileTest : public ::testing::Test {
 protected:
  TempDir dir;

  // Reads the file the way the menu opens one: a list of lines + spare entries, then filled.
  int64_t Load(const std::string& name, TagList& list, std::size_t spare = 2) {
    const TagFileRead tagRead = ReadTagFile(dir / name);
    const int64_t lines = tagRead.lines;
    list.Create(static_cast<std::size_t>(lines) + spare);
    FillTagList(list, tagRead);
    return lines;
  }
};

std::string Bytes(const char* text, std::size_t size) {
  return std::string(text, size);
}

constexpr TextFormat kCrLf{};
constexpr TextFormat kLf{.lineEnd = LineEnd::kLf};

TEST_F(TagFileTest, ReadsLinesAndWritesThemBack) {
  struct Case {
    const char* what;
    std::string bytes;
    Lines lines;
    std::string written;
    TextFormat format = kCrLf;
    int status = 0;
  };
  const Case cases[] = {
      // Lines that end in CR LF.
      {"two lines", "A\r\nB\r\n", {"A", "B"}, "A\r\nB\r\n"},
      {"last line without line end", "A\r\nB", {"A", "B"}, "A\r\nB\r\n"},
      {"one character", "A", {"A"}, "A\r\n"},
      {"two characters", "AB", {"AB"}, "AB\r\n"},
      {"line end then Ctrl-Z", "A\r\n\x1a", {"A"}, "A\r\n"},
      {"trailing NULs", Bytes("A\r\nB\r\n\0\0\0", 9), {"A", "B"}, "A\r\nB\r\n"},
      {"NUL padding before the Ctrl-Z", Bytes("A\r\n\0\x1a", 5), {"A"}, "A\r\n"},
      {"only Ctrl-Z", "\x1a", {}, ""},
      {"only NULs", Bytes("\0\0\0\0", 4), {}, ""},
      {"Ctrl-Z then NULs", Bytes("\x1a\0\0", 3), {}, ""},
      {"a character then Ctrl-Z", "X\x1a", {"X"}, "X\r\n"},
      {"only the last Ctrl-Z dropped", "\x1a\x1a", {"\x1a"}, "\x1a\r\n"},
      {"CR alone swallows the next byte", "AB\rXCD\r\n", {"AB", "CD"}, "AB\rXCD\r\n"},
      {"NUL inside a line stays", Bytes("A\0B\r\n", 5), {Bytes("A\0B", 3)}, Bytes("A\0B\r\n", 5)},
      {"empty lines in the middle", "A\r\n\r\n\r\nB\r\n", {"A", "", "", "B"}, "A\r\n\r\n\r\nB\r\n"},
      {"placeholder line", "?\r\nB\r\n", {"?", "B"}, "?\r\nB\r\n"},
      {"ends CR LF CR LF", "A\r\n\r\n", {"A", ""}, "A\r\n"},
      {"only empty lines", "\r\n\r\n", {"", ""}, ""},
      // The CR skipped after a line's CR leaves the LF to the next line; written back, that line
      // follows CR CR again, so that it reads the same.
      {"a line that starts with an LF", "A\r\r\nB\r\n", {"A", "\nB", ""}, "A\r\r\nB\r\n"},
      // Every CR counts a line, also one swallowed as the LF of the CR before it; the walk then
      // runs past the text, and those last lines are empty.
      {"CR CR LF line ends", "A\r\r\nB\r\r\n", {"A", "\nB", "\n", ""}, "A\r\r\nB\r\r\n\r\n"},
      {"empty file", "", {}, "", kCrLf, kErrEndOfFile},
      // Lines that end in LF.
      {"LF line ends", "A\nB\n", {"A", "B"}, "A\nB\n", kLf},
      {"LF, last line without line end", "A\nB", {"A", "B"}, "A\nB\n", kLf},
      {"LF, empty lines", "\nA\n\n\nB\n", {"", "A", "", "", "B"}, "\nA\n\n\nB\n", kLf},
      {"LF, ends LF LF", "A\n\n", {"A", ""}, "A\n", kLf},
      {"LF alone", "\n", {""}, "", kLf},
      {"LF, then Ctrl-Z and NULs", Bytes("A\nB\n\x1a\0\0", 7), {"A", "B"}, "A\nB\n", kLf},
      {"LF, NUL inside a line", Bytes("A\0B\n", 4), {Bytes("A\0B", 3)}, Bytes("A\0B\n", 4), kLf},
      {"LF, a CR at the end of the text", "A\nB\r", {"A", "B"}, "A\nB\n", kLf},
      {"LF, the CRs before an LF end the line", "A\r\r\nB\n", {"A", "B"}, "A\r\r\nB\n", kLf},
      // Both kinds: every LF ends a line, and every line keeps its own line end; the more
      // common one is the list's, for lines that have none.
      {"an LF alone among CR LF", "A\nB\r\nC\r\n", {"A", "B", "C"}, "A\nB\r\nC\r\n"},
      {"mostly LF", "A\r\nB\nC\n", {"A", "B", "C"}, "A\r\nB\nC\n", kLf},
      {"as many of each", "A\r\nB\n", {"A", "B"}, "A\r\nB\n", kLf},
      {"a CR inside a line stays", "A\rB\r\nC\r\nD\n", {"A\rB", "C", "D"}, "A\rB\r\nC\r\nD\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("IN.TAG", c.bytes);
    dir.Write("OUT.TAG", "an older and longer file\r\nto be replaced\r\n");
    const TagFileRead tagRead = ReadTagFile(dir / "IN.TAG");
    EXPECT_EQ(tagRead.lines, static_cast<int64_t>(c.lines.size()));
    EXPECT_EQ(DosErrorCode(), c.status);
    TagList list;
    list.format.lineEnd = LineEnd::kLf;  // what the list had before must not stay
    list.Create(c.lines.size() + 2);
    FillTagList(list, tagRead);
    EXPECT_EQ(DosErrorCode(), 0);
    EXPECT_EQ(list.format, c.format);
    Lines expected = c.lines;
    expected.resize(c.lines.size() + 2);
    EXPECT_EQ(Entries(list), expected);
    WriteTagFile(dir / "OUT.TAG", list);
    EXPECT_EQ(DosErrorCode(), 0);
    EXPECT_TRUE(dir.Exists("OUT.TAG"));
    EXPECT_EQ(dir.Read("OUT.TAG"), c.written);
  }
}

// Random mixes of the bytes the rules single out, long enough to run over many blocks of the
// scan, give the lines of the plain reading, in either kind of line end.
TEST_F(TagFileTest, LinesAreThoseOfThePlainReading) {
  std::mt19937 random(20240601);
  const char crAlphabet[] = {'A', 'b', '?', 13, 13, 13, 0, 26, '\x82'};
  const char lfAlphabet[] = {'A', 'b', '?', 13, 13, 13, 10, 10, 0, 26, '\x82'};
  for (int round = 0; round < 1000; ++round) {
    std::string bytes(std::uniform_int_distribution<std::size_t>(1, 300)(random), ' ');
    const bool sparse = round % 2 == 0;  // long lines with few line ends, or dense ones
    const bool lf = round % 4 < 2;
    for (char& b : bytes) {
      if (sparse && random() % 8 != 0) {
        b = 'x';
      } else if (lf) {
        b = lfAlphabet[random() % sizeof lfAlphabet];
      } else {
        b = crAlphabet[random() % sizeof crAlphabet];
        if (b == 13 && random() % 2 == 0) b = 10;  // an LF only after a CR: the CR LF rules
      }
    }
    if (!lf) {
      for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == 10 && (i == 0 || bytes[i - 1] != 13)) bytes[i] = 'x';
    }
    dir.Write("R.TAG", bytes);
    TagList list;
    const int64_t lines = Load("R.TAG", list, 0);
    const PlainTagFile expected = PlainTagRead(bytes);
    ASSERT_EQ(lines, static_cast<int64_t>(expected.lines.size()))
        << ::testing::PrintToString(bytes);
    ASSERT_EQ(Entries(list), expected.lines) << ::testing::PrintToString(bytes);
    ASSERT_EQ(list.format, expected.format) << ::testing::PrintToString(bytes);
  }
}

TEST_F(TagFileTest, FindsTheEncoding) {
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<Encoding> forced;
    Encoding encoding;
  };
  const std::string utf8 = "Caf\xC3\xA9\r\n\xE6\x97\xA5\xE6\x9C\xAC\r\n\xF0\x9F\x98\x80\r\n";
  const Case cases[] = {
      {"ASCII only", "plain\r\ntext\r\n", std::nullopt, Encoding::kCp437},
      {"UTF-8 of two, three and four bytes", utf8, std::nullopt, Encoding::kUtf8},
      {"CP437 bytes", "caf\x82 \x9C\r\n", std::nullopt, Encoding::kCp437},
      {"UTF-8 but for one byte", utf8 + "\xE9\r\n", std::nullopt, Encoding::kCp437},
      {"an overlong form", "\xC0\xAF\r\n", std::nullopt, Encoding::kCp437},
      {"a surrogate", "\xED\xA0\x80\r\n", std::nullopt, Encoding::kCp437},
      {"a character cut by the end", "caf\xC3", std::nullopt, Encoding::kCp437},
      {"UTF-8 forced as CP437", utf8, Encoding::kCp437, Encoding::kCp437},
      {"CP437 forced as UTF-8", "caf\x82\r\n", Encoding::kUtf8, Encoding::kUtf8},
      {"an empty file forced as UTF-8", "", Encoding::kUtf8, Encoding::kUtf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("E.TAG", c.bytes);
    const TagFileRead tagRead = ReadTagFile(dir / "E.TAG", c.forced);
    const int64_t lines = tagRead.lines;
    TagList list;
    list.format.encoding = c.encoding == Encoding::kUtf8 ? Encoding::kCp437 : Encoding::kUtf8;
    list.Create(static_cast<std::size_t>(lines));
    FillTagList(list, tagRead);
    EXPECT_EQ(list.format.encoding, c.encoding);
    // The encoding changes nothing in the bytes of the lines.
    Lines expected = PlainTagRead(c.bytes).lines;
    EXPECT_EQ(Entries(list), expected);
  }
}

// What was read is written back byte for byte, each line with the file's line end; an edited
// entry changes only its own line.
TEST_F(TagFileTest, RoundTripKeepsEveryByte) {
  std::string cp437;
  for (int b = 0x80; b <= 0xFF; ++b) cp437 += static_cast<char>(b);
  const std::string accents = "x" + [] {
    std::string e;
    for (int i = 0; i < 30; ++i) e += "\xC3\xA9";
    return e;
  }();  // 31 characters in 61 bytes: one of them across byte 50
  const std::string longLine(1 << 20, 'w');
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<Encoding> forced;
    TextFormat format;
    std::string edited;        // the file after entry 2 became "E"
    std::string written = "";  // when not the bytes read
  };
  const Case cases[] = {
      {"LF", "one\ntwo\nthree\n", std::nullopt, kLf, "one\nE\nthree\n"},
      {"CR LF", "one\r\ntwo\r\nthree\r\n", std::nullopt, kCrLf, "one\r\nE\r\nthree\r\n"},
      // Every line keeps its own line end; a changed one, and a last one without any, take the
      // more common one (LF when there are as many of each).
      {"mostly CR LF", "one\r\ntwo\nthree\r\n", std::nullopt, kCrLf, "one\r\nE\r\nthree\r\n"},
      {"the mixed poem", "Roses are red,\nViolets are blue\r\nSugar is sweet\nand so are you\r\n",
       std::nullopt, kLf, "Roses are red,\nE\nSugar is sweet\nand so are you\r\n"},
      {"CR CR LF in an LF file", "one\r\r\ntwo\nthree\n", std::nullopt, kLf, "one\r\r\nE\nthree\n"},
      {"CR CR LF in a CR LF file", "one\r\r\ntwo\r\n", std::nullopt, kCrLf, "one\r\rE\r\n"},
      {"LF before CR LF", "one\n\r\ntwo\r\n", std::nullopt, kCrLf, "one\nE\r\ntwo\r\n"},
      {"a last line without a line end", "one\r\ntwo\nthree", std::nullopt, kLf,
       "one\r\nE\nthree\n", "one\r\ntwo\nthree\n"},
      // The byte a lone CR swallows stays, and with it the file's encoding.
      {"a swallowed byte", "one\r\x82two\r\ncaf\xC3\xA9\r\n", std::nullopt, kCrLf,
       "one\r\x82"
       "E\r\ncaf\xC3\xA9\r\n"},
      {"UTF-8, a character across byte 50",
       "a\n" + accents + "\n",
       std::nullopt,
       {Encoding::kUtf8, LineEnd::kLf},
       "a\nE\n"},
      {"CP437 80h to FFh", cp437 + "\r\n" + cp437 + "\r\n", std::nullopt, kCrLf,
       cp437 + "\r\nE\r\n"},
      {"a 1 MB line", longLine + "\r\n" + longLine + "\r\n", std::nullopt, kCrLf,
       longLine + "\r\nE\r\n"},
      {"valid UTF-8 forced as CP437", "caf\xC3\xA9\r\n\xC3\xA9t\xC3\xA9\r\n", Encoding::kCp437,
       kCrLf, "caf\xC3\xA9\r\nE\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("IN.TAG", c.bytes);
    const TagFileRead tagRead = ReadTagFile(dir / "IN.TAG", c.forced);
    const int64_t lines = tagRead.lines;
    TagList list;
    list.Create(static_cast<std::size_t>(lines) + 20);
    FillTagList(list, tagRead);
    EXPECT_EQ(list.format, c.format);
    WriteTagFile(dir / "OUT.TAG", list);
    EXPECT_TRUE(ReadFileBytes(dir / "OUT.TAG") == (c.written.empty() ? c.bytes : c.written));
    list.Set(2, "E");
    WriteTagFile(dir / "OUT.TAG", list);
    EXPECT_TRUE(ReadFileBytes(dir / "OUT.TAG") == c.edited);
  }
}

TEST_F(TagFileTest, ListTooSmallIsLeftAlone) {
  dir.Write("TWO.TAG", "A\r\nB\r\n");
  TagList list;
  list.Create(1);
  list.Set(1, "old");
  const TagFileRead tagRead = ReadTagFile(dir / "TWO.TAG");
  EXPECT_EQ(tagRead.lines, 2);
  FillTagList(list, tagRead);
  EXPECT_EQ(DosErrorCode(), 100);
  EXPECT_EQ(Entries(list), Lines{"old"});
  // A read that loaded nothing gives nothing to take.
  FillTagList(list, TagFileRead{});
  EXPECT_EQ(DosErrorCode(), 0);
  EXPECT_EQ(Entries(list), Lines{"old"});
}

TEST_F(TagFileTest, MissingFileCopiesNothing) {
  dir.Write("ONE.TAG", "A\r\n");
  ASSERT_EQ(ReadTagFile(dir / "ONE.TAG").lines, 1);
  // A failed read has nothing of the one before it.
  const TagFileRead tagRead = ReadTagFile(dir / "NONE.TAG");
  EXPECT_EQ(tagRead.lines, 0);
  EXPECT_EQ(DosErrorCode(), kErrNotFound);
  TagList list;
  list.Create(2);
  list.Set(1, "kept");
  FillTagList(list, tagRead);
  EXPECT_EQ(DosErrorCode(), 0);
  EXPECT_EQ(Entries(list), (Lines{"kept", ""}));
}

TEST_F(TagFileTest, EntriesOutliveLaterReads) {
  dir.Write("A.TAG", "a1\r\na2\r\na3\r\n");
  dir.Write("B.TAG", "b1\r\nb2\r\nb3\r\n");
  dir.Write("C.TAG", "c1\r\n");
  TagList first, second;
  Load("A.TAG", first, 0);
  Load("B.TAG", second, 1);
  second.Set(4, "set");
  // Filled again without being created anew: the entries behind the new line keep their texts,
  // though the bytes they came from are released.
  const TagFileRead tagRead = ReadTagFile(dir / "C.TAG");
  ASSERT_EQ(tagRead.lines, 1);
  FillTagList(second, tagRead);
  EXPECT_EQ(DosErrorCode(), 0);
  EXPECT_EQ(Entries(first), (Lines{"a1", "a2", "a3"}));
  EXPECT_EQ(Entries(second), (Lines{"c1", "b2", "b3", "set"}));
  WriteTagFile(dir / "OUT.TAG", second);
  EXPECT_EQ(dir.Read("OUT.TAG"), "c1\r\nb2\r\nb3\r\nset\r\n");
}

TEST_F(TagFileTest, WritesChangedEntriesAndSkipsTrailingEmptyOnes) {
  TagList list;
  list.Create(6);
  list.Set(1, "first");
  list.Set(3, std::string(70000, 'x'));
  list.Set(4, "?");
  WriteTagFile(dir / "OUT.TAG", list);
  EXPECT_EQ(DosErrorCode(), 0);
  EXPECT_EQ(dir.Read("OUT.TAG"), "first\r\n\r\n" + std::string(70000, 'x') + "\r\n?\r\n");
}

TEST_F(TagFileTest, FailedCreateKeepsItsStatus) {
  TagList list;
  list.Create(1);
  list.Set(1, "A");
  WriteTagFile(dir / "NO-SUCH-DIR/OUT.TAG", list);
  EXPECT_EQ(DosErrorCode(), kErrPathNotFound);
  EXPECT_FALSE(dir.Exists("NO-SUCH-DIR"));
}

// Large files are read and written whole, well past the 64 KB of one 16-bit transfer.
TEST_F(TagFileTest, LargeFilesRoundTrip) {
  const std::string_view words = "the quick brown fox jumps over it";
  auto line = [&](int64_t i) {
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, i).ptr;
    std::string text = "Saying ";
    text.append(digits, static_cast<std::size_t>(end - digits))
        .append(": ")
        .append(words.substr(0, static_cast<std::size_t>(i % 32)));
    return text;
  };
  for (int64_t count : {3000, 1000000}) {
    SCOPED_TRACE(count);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(count) * 40);
    for (int64_t i = 1; i <= count; ++i) bytes.append(line(i)).append("\r\n");
    ASSERT_GT(bytes.size(), 65536u);
    dir.Write("BIG.TAG", bytes);
    TagList list;
    ASSERT_EQ(Load("BIG.TAG", list, 20), count);
    EXPECT_EQ(DosErrorCode(), 0);
    for (int64_t i : {int64_t{1}, count / 2, count})
      EXPECT_EQ(list.Get(static_cast<std::size_t>(i)), line(i));
    EXPECT_EQ(list.Get(static_cast<std::size_t>(count) + 1), "");
    WriteTagFile(dir / "OUT.TAG", list);
    EXPECT_EQ(DosErrorCode(), 0);
    EXPECT_TRUE(ReadFileBytes(dir / "OUT.TAG") == bytes);
  }
}

// The entries view the file through 32-bit offsets: a larger file is refused as too large before
// anything is read.
TEST_F(TagFileTest, FileTooLargeForTheOffsetsIsRefused) {
  dir.Write("BIG.TAG", "");
  std::filesystem::resize_file(dir / "BIG.TAG", static_cast<std::uintmax_t>(kMaxTagFileBytes) + 1);
  const TagFileRead tagRead = ReadTagFile(dir / "BIG.TAG");
  EXPECT_EQ(tagRead.lines, 0);
  EXPECT_EQ(DosErrorCode(), kErrTooLarge);
  EXPECT_EQ(DosErrorText(kErrTooLarge), "too large");
}

// Lets the process map only `headroom` more bytes than it has mapped now.
bool LimitAddressSpace(std::size_t headroom) {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  unsigned long long pages = 0;
  const bool read = f && std::fscanf(f, "%llu", &pages) == 1;
  if (f) std::fclose(f);
  if (!read) return false;
  const rlimit limit{pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + headroom, RLIM_INFINITY};
  return setrlimit(RLIMIT_AS, &limit) == 0;
}

int64_t MachineMemory() {
  return static_cast<int64_t>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE);
}

constexpr int kNoLimit = 200;

// A file or list that does not fit in memory is refused before anything is read or written.
TEST_F(TagFileTest, MemoryShortage) {
  struct Case {
    const char* what;
    int64_t bytes;
    bool limit;
  };
  const Case cases[] = {
      {"larger than the machine's memory", MachineMemory() + (int64_t{1} << 30), false},
      {"the allocation fails", int64_t{512} << 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
#ifdef RAVUZER_SANITIZER_ALLOCATOR
    if (c.limit) continue;
#endif
    // Reading: a sparse file of that size.
    dir.Write("HUGE.TAG", "");
    std::filesystem::resize_file(dir / "HUGE.TAG", static_cast<std::uintmax_t>(c.bytes));
    int status = RunInChild([&] {
      if (c.limit && !LimitAddressSpace(64 << 20)) return kNoLimit;
      const TagFileRead tagRead = ReadTagFile(dir / "HUGE.TAG");
      const int64_t lines = tagRead.lines;
      return lines == 0 ? DosErrorCode() : 0;
    });
    // Past the largest tag file it is too large whatever the memory.
    EXPECT_EQ(status, c.limit ? 7 : c.bytes > kMaxTagFileBytes ? kErrTooLarge : 14);

    // Writing: entries viewing one large reserved (never touched) region, adding up to that size.
    const std::size_t region = std::size_t{1} << 29;
    void* reserved =
        mmap(nullptr, region, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(reserved, MAP_FAILED);
    TagList list;
    list.Create(static_cast<std::size_t>(c.bytes) / region + 1);
    list.TakeFileText(nullptr, static_cast<char*>(reserved), region, list.Capacity());
    for (std::size_t i = 1; i <= list.Capacity(); ++i) list.PutFileLine(i, 0, region);
    dir.Write("OLD.TAG", "old\r\n");
    status = RunInChild([&] {
      if (c.limit && !LimitAddressSpace(64 << 20)) return kNoLimit;
      WriteTagFile(dir / "OLD.TAG", list);
      return DosErrorCode();
    });
    munmap(reserved, region);
    EXPECT_EQ(status, 7);
    EXPECT_EQ(dir.Read("OLD.TAG"), "old\r\n");
  }
}

}  // namespace
