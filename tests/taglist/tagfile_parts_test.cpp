// A file read in parts, on threads or one part after another, gives exactly the lines, format and
// count of the file read whole, wherever the parts are cut: through a CR LF pair, a run of CRs,
// the CR whose next byte is skipped, or a multi-byte character.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "files/files.h"
#include "support/temp_dir.h"
#include "taglist/plain_tag_reader.h"
#include "taglist/read_in_parts.h"
#include "taglist/tagfile.h"

namespace {

using Lines = std::vector<std::string>;

using Read = PartedRead;

Read Plain(const std::string& file) {
  const PlainTagFile plain = PlainTagRead(file);
  return {plain.lines, plain.format};
}

// Files where the rules meet at every offset: runs of CRs, CR LF and LF alone, NULs and Ctrl-Z at
// the end, characters of two, three and four bytes, and bytes that are not UTF-8.
const std::vector<std::string>& TrickyFiles() {
  static const std::vector<std::string> files = {
      "A\r\r\r\nB\r\nC",
      "\r\r\r\r\r\r\r",
      "\r\n\r\n\r\r\n\r",
      "AB\rXCD\r\n\r",
      "A\nB\r\nC\r\n",
      "A\r\nB\nC\n\r\r",
      "A\rB\r\nC\r\nD\n",
      "Caf\xC3\xA9\r\n\xE2\x82\xAC 5\r\n\xF0\x9F\x98\x80\r\n",
      "Caf\xC3\xA9\n\xE2\x82\xAC\n\xF0\x9F\x98\x80",
      "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xF0\x9F\x98\x80\xF0\x9F\x98\x80",
      "ok \xC3\xA9 then cut \xE2\x82",
      "\x82\x9C caf\x82 \xE9\r\n",
      "\xED\xA0\x80 a surrogate\n",
      std::string("A\r\n\0\x1a", 5),
      std::string("A\nB\n\x1a\0\0", 7),
      std::string("\r\r\n\n\0\r\x1a\x1a", 8),
  };
  return files;
}

TEST(TagFileParts, EveryCutGivesTheLinesOfTheWhole) {
  std::vector<std::string> files = TrickyFiles();
  std::mt19937 random(7);
  const char alphabet[] = {'a', 13, 13, 10, 0, 26, '\xC3', '\xA9', '\xE2', '\x82', '\xAC'};
  for (int round = 0; round < 200; ++round) {
    std::string file(std::uniform_int_distribution<std::size_t>(1, 24)(random), ' ');
    for (char& b : file) b = alphabet[random() % sizeof alphabet];
    files.push_back(file);
  }
  for (const std::string& file : files) {
    SCOPED_TRACE(::testing::PrintToString(file));
    const Read whole = ReadInParts(file, {});
    ASSERT_EQ(whole, Plain(file));
    const auto size = static_cast<int64_t>(file.size());
    std::vector<int64_t> everyByte;
    for (int64_t cut = 1; cut < size; ++cut) {
      ASSERT_EQ(ReadInParts(file, {cut}), whole) << "cut at " << cut;
      if (cut + 1 < size) {
        ASSERT_EQ(ReadInParts(file, {cut, cut + 1}), whole) << "cut at " << cut;
      }
      everyByte.push_back(cut);
    }
    ASSERT_EQ(ReadInParts(file, everyByte), whole) << "every byte a part";
  }
}

// Texts long enough to be checked for UTF-8 many bytes at a time: valid characters of every
// length at every offset, and now and then one fault (a lone continuation byte, an overlong
// form, a surrogate, a code point past U+10FFFF, a byte UTF-8 never holds, a character cut short,
// at the end too). The encoding found must be the plain reader's, however the text is cut.
TEST(TagFileParts, LongTextsAreUtf8ExactlyWhenEveryCharacterIs) {
  const std::vector<std::string> valid = {"a",
                                          "b c",
                                          "\n",
                                          "\r\n",
                                          "\xC3\xA9",
                                          "\xDF\xBF",
                                          "\xE2\x82\xAC",
                                          "\xE0\xA0\x80",
                                          "\xED\x9F\xBF",
                                          "\xEF\xBF\xBF",
                                          "\xF0\x9F\x98\x80",
                                          "\xF0\x90\x80\x80",
                                          "\xF4\x8F\xBF\xBF"};
  const std::vector<std::string> faults = {"\x80",
                                           "\xBF",
                                           "\xC0\x80",
                                           "\xC1\xBF",
                                           "\xE0\x9F\xBF",
                                           "\xED\xA0\x80",
                                           "\xF0\x8F\xBF\xBF",
                                           "\xF4\x90\x80\x80",
                                           "\xF5\x80\x80\x80",
                                           "\xFF",
                                           "\xC3",
                                           "\xE2\x82",
                                           "\xF0\x9F\x98",
                                           "\xE2\x82\xAC\x80"};
  std::mt19937 random(11);
  for (int round = 0; round < 600; ++round) {
    std::string file;
    const auto size = std::uniform_int_distribution<std::size_t>(64, 400)(random);
    while (file.size() < size) file += valid[random() % valid.size()];
    if (round % 3 != 0) {
      const std::string& fault = faults[random() % faults.size()];
      const std::size_t at = round % 7 == 0 ? file.size() : random() % file.size();
      // Inserted between characters, so that only the fault can make the text invalid.
      std::size_t start = std::min(at, file.size());
      while (start > 0 && start < file.size() && (file[start] & 0xC0) == 0x80) --start;
      file.insert(start, fault);
    }
    SCOPED_TRACE(::testing::PrintToString(file));
    const Read whole = ReadInParts(file, {});
    ASSERT_EQ(whole, Plain(file));
    const auto cut = static_cast<int64_t>(random() % file.size());
    ASSERT_EQ(ReadInParts(file, {cut}), whole) << "cut at " << cut;
    ASSERT_EQ(ReadInParts(file, {cut / 2, cut}), whole) << "cut at " << cut / 2 << ", " << cut;
  }
}

class TagFileThreads : public ::testing::Test {
 protected:
  TempDir dir;

  ~TagFileThreads() override { SetReadPartBytes(0); }

  Read Load(const std::string& file, int64_t partBytes) {
    dir.Write("T.TAG", file);
    SetReadPartBytes(partBytes);
    const TagFileRead tagRead = ReadTagFile(dir / "T.TAG");
    const int64_t count = tagRead.lines;
    TagList list;
    list.Create(static_cast<std::size_t>(count));
    FillTagList(list, tagRead);
    EXPECT_EQ(DosErrorCode(), 0);
    Read read{{}, list.format};
    for (std::size_t i = 1; i <= list.Capacity(); ++i) read.lines.emplace_back(list.Get(i));
    return read;
  }
};

// Read on as many threads as there are cores, in parts of a few bytes or of the usual size.
TEST_F(TagFileThreads, ThreadsReadWhatOneReads) {
  std::mt19937 random(99);
  const char alphabet[] = {'a', 'b', ' ', 13, 10, '\xC3', '\xA9', '\xE2', '\x82', '\xAC'};
  for (const std::string& file : TrickyFiles()) {
    SCOPED_TRACE(::testing::PrintToString(file));
    for (int64_t part : {1, 2, 3, 5}) ASSERT_EQ(Load(file, part), Plain(file)) << part;
  }
  for (std::size_t size : {std::size_t{1000}, std::size_t{3} << 20}) {
    std::string file(size, 'x');
    for (char& b : file)
      if (random() % 6 == 0) b = alphabet[random() % sizeof alphabet];
    SCOPED_TRACE(size);
    const Read plain = Plain(file);
    ASSERT_EQ(Load(file, 7), plain);
    ASSERT_EQ(Load(file, 100'000), plain);
    ASSERT_EQ(Load(file, int64_t{1} << 20), plain);
  }
}

// The threads live only within the call: none is left when the reader or the filler returns.
TEST_F(TagFileThreads, NoThreadOutlivesTheCall) {
  int before = 0;
  auto countThreads = [] {
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
      while (const dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.';
      closedir(tasks);
    }
    return count;
  };
  // A joined thread may stay listed for a moment while the system releases it.
  auto threads = [&] {
    int count = countThreads();
    for (int wait = 0; wait < 100 && count > before; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      count = countThreads();
    }
    return count;
  };
  before = countThreads();
  ASSERT_GT(before, 0);
  std::string file;
  for (int i = 0; i < 2000; ++i) file += "line " + std::to_string(i) + "\r\n";
  dir.Write("T.TAG", file);
  SetReadPartBytes(100);
  const TagFileRead tagRead = ReadTagFile(dir / "T.TAG");
  const int64_t count = tagRead.lines;
  EXPECT_EQ(threads(), before);
  TagList list;
  list.Create(static_cast<std::size_t>(count));
  FillTagList(list, tagRead);
  EXPECT_EQ(threads(), before);
  EXPECT_EQ(list.Get(2000), "line 1999");
}

}  // namespace
