#include "taglist/textbuf.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "files/files.h"
#include "taglist/text_lines.h"

namespace {

const uint8_t* Bytes(const std::string& s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}

// The counts as written out byte by byte, to hold the fast versions to.
int64_t PlainLineCount(const uint8_t* b, int64_t n) {
  if (n == 0) return 0;
  int64_t lines = 1;
  for (int64_t i = 0; i < n; ++i) {
    if (b[i] != 13 || i + 1 >= n) continue;
    bool onlyLfThenNul = i + 2 == n && b[i + 1] == 10 && b[n] == 0;
    if (!onlyLfThenNul) ++lines;
  }
  return lines;
}

int64_t PlainNextLineLength(const uint8_t* b, int64_t& position, int64_t end) {
  for (int64_t c = position; c <= end; ++c) {
    if (b[c] == 13) {
      int64_t length = c - position;
      position = c + 2;
      return length;
    }
  }
  int64_t length = end - position + 1;
  position = end + 2;
  return length;
}

TEST(TextLastIndexTest, SkipsNulsAndAFinalCtrlZ) {
  struct Case {
    std::string bytes;
    int64_t expected;
  };
  const Case cases[] = {
      {std::string("AB\0\0", 4), 1},    {std::string("A\r\n\x1A\0", 5), 2},
      {std::string("\0\0\0\0", 4), 0},  {std::string("\x1A", 1), 0},
      {std::string("\x1A\0", 2), 0},    {std::string("AB", 2), 1},
      {std::string("A\x1A\x1A", 3), 1},  // only the last Ctrl-Z goes
      {std::string("\0\0X", 3), 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TextLastIndex(Bytes(c.bytes), static_cast<int64_t>(c.bytes.size())), c.expected)
        << testing::PrintToString(c.bytes);
}

TEST(TextLineCountTest, CountsLinesByTheCrRule) {
  struct Case {
    std::string bytes;  // the range plus the byte just past it
    int64_t n;
    int64_t expected;
  };
  const Case cases[] = {
      {std::string("A\r\nB\r\0", 6), 5, 2},
      {std::string("", 1), 0, 0},
      {std::string("A\0", 2), 1, 1},
      {std::string("A\r\n\0", 4), 3, 1},  // the final CR LF with NUL past it starts no line
      {std::string("A\r\nB", 4), 3, 2},   // ... but with text past it, it does
      {std::string("\r\n\0", 3), 2, 1},
      {std::string("A\r\r\0", 4), 3, 2},  // a CR followed by anything but LF counts
      {std::string("\r\n\r\n\0", 5), 4, 2},
      {std::string("A\r\0", 3), 2, 1},  // a CR at the end of the range has nothing after it
      {std::string("\r\r\r\r\0", 5), 4, 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TextLineCount(Bytes(c.bytes), c.n), c.expected) << testing::PrintToString(c.bytes);
}

TEST(NextLineLengthTest, StepsOverEachCrAndTheByteAfterIt) {
  const std::string text = "A\r\nBC";
  int64_t position = 0;
  EXPECT_EQ(NextLineLength(Bytes(text), position, 4), 1);
  EXPECT_EQ(position, 3);
  EXPECT_EQ(NextLineLength(Bytes(text), position, 4), 2);
  EXPECT_EQ(position, 6);

  const std::string crOnly = "AB\rCD";
  position = 0;
  EXPECT_EQ(NextLineLength(Bytes(crOnly), position, 4), 2);
  EXPECT_EQ(position, 4);  // C is taken for the LF
  EXPECT_EQ(NextLineLength(Bytes(crOnly), position, 4), 1);
  EXPECT_EQ(position, 6);
}

// The fast paths must agree with the byte-by-byte rules on every layout: long runs without CR,
// CRs at vector-block edges, lines of every length and ends of every alignment.
TEST(TextBufferTest, FastCountsMatchThePlainRulesOnRandomText) {
  // Nothing but CRs fills every lane of the vector count in every block.
  const std::string crs(100000, '\r');
  EXPECT_EQ(TextLineCount(Bytes(crs + '\0'), 100000), 100000);
  std::mt19937 random(20240601);
  for (int round = 0; round < 300; ++round) {
    const std::size_t size = random() % (round < 200 ? 200 : 20000);
    std::string bytes(size + 1, '\0');
    const std::size_t crEvery = 1 + random() % 90;
    for (std::size_t i = 0; i < size; ++i) {
      std::size_t pick = random() % crEvery;
      bytes[i] = pick == 0 ? '\r' : pick == 1 ? '\n' : pick == 2 ? '\0' : 'a';
    }
    if (size >= 2 && random() % 2) {
      bytes[size - 2] = '\r';
      bytes[size - 1] = '\n';
    }
    bytes[size] = random() % 2 ? '\0' : 'z';
    const auto* b = Bytes(bytes);
    const auto n = static_cast<int64_t>(size);
    ASSERT_EQ(TextLineCount(b, n), PlainLineCount(b, n)) << "round " << round;
    if (n == 0) continue;
    int64_t fast = 0, plain = 0;
    const int64_t end = n - 1;
    while (plain <= end) {
      int64_t expected = PlainNextLineLength(b, plain, end);
      ASSERT_EQ(NextLineLength(b, fast, end), expected) << "round " << round;
      ASSERT_EQ(fast, plain) << "round " << round;
    }
  }
}

TEST(TextBufferTest, LinesJoinAndSplitRoundTrip) {
  const std::vector<std::string> lines = {"first", "", "x\ny", std::string(300, 'q'), "last"};
  const int64_t size = LinesTextSize(lines, 0, lines.size());
  EXPECT_EQ(size, 5 + 0 + 3 + 300 + 4 + 2 * 5);
  EXPECT_EQ(LinesTextSize(lines, 1, 0), 0);

  std::vector<uint8_t> image(static_cast<std::size_t>(size) + 1, 0xEE);
  EXPECT_EQ(LinesJoin(lines, 0, image.data(), lines.size()), size);
  EXPECT_EQ(image.back(), 0xEE);  // nothing written past the size
  const std::string asText(image.begin(), image.end() - 1);
  EXPECT_EQ(asText.substr(0, 13), "first\r\n\r\nx\ny\r");

  // Size the strings from the image as the loader does, then fill them.
  const int64_t last = TextLastIndex(image.data(), size);
  const int64_t count = TextLineCount(image.data(), last);
  ASSERT_EQ(count, static_cast<int64_t>(lines.size()));
  std::vector<std::string> back(lines.size() + 1, "?");
  int64_t position = 0;
  for (std::size_t i = 1; i <= lines.size(); ++i)
    back[i].assign(static_cast<std::size_t>(NextLineLength(image.data(), position, last)), ' ');
  LinesSplit(back, 1, image.data(), lines.size());
  EXPECT_EQ(back[0], "?");
  EXPECT_EQ(std::vector<std::string>(back.begin() + 1, back.end()), lines);

  std::vector<std::string> partial = {"aa", "bbb"};
  const std::vector<std::string> source = {"11", "222", "zz"};
  std::vector<uint8_t> two(static_cast<std::size_t>(LinesTextSize(source, 1, 2)));
  LinesJoin(source, 1, two.data(), 2);
  LinesSplit(partial, 0, two.data(), 2);
  EXPECT_EQ(partial, (std::vector<std::string>{"22", "\nzz"}));  // lengths rule, not line ends
}

TEST(TextBufferTest, LastNonEmptyCountsUpToTheLastText) {
  const std::vector<std::string> s = {"", "a", "", "b", "", ""};
  EXPECT_EQ(LastNonEmpty(s, 5, 6), 4u);
  EXPECT_EQ(LastNonEmpty(s, 3, 4), 4u);
  EXPECT_EQ(LastNonEmpty(s, 2, 3), 2u);
  EXPECT_EQ(LastNonEmpty(s, 5, 2), 0u);
  EXPECT_EQ(LastNonEmpty(s, 0, 1), 0u);
  EXPECT_EQ(LastNonEmpty(s, 3, 0), 0u);
}

TEST(TextBufferTest, LeavesDosErrorAlone) {
  SetDosErrorCode(kErrDiskFull);
  const std::string text("A\r\nB\0", 5);
  int64_t position = 0;
  TextLastIndex(Bytes(text), 5);
  TextLineCount(Bytes(text), 4);
  NextLineLength(Bytes(text), position, 3);
  EXPECT_EQ(DosErrorCode(), kErrDiskFull);
}

}  // namespace
