// A text spooled a part at a time and read back in windows must give the lines the reader finds
// in the whole text, however its parts and windows are cut.
#include "taglist/spooled_lines.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "files/files.h"
#include "taglist/plain_tag_reader.h"

namespace {

struct WindowsRead {
  std::vector<std::string> lines;
  std::vector<std::string> lastOfWindow;  // the last line of each window
  bool numbered = true;                   // each window's first line follows the one before
  int result = 0;
};

// The text spooled in parts of `partBytes`, read back in windows of `windowBytes`.
WindowsRead ReadInWindows(const std::string& text, std::size_t partBytes, std::size_t windowBytes,
                          bool recordEnds, std::optional<Encoding> forced, TextFormat& format) {
  const int spool = MakeSpool();
  EXPECT_NE(spool, -1);
  LineLookout lookout;
  for (std::size_t at = 0; at < text.size(); at += partBytes) {
    const std::string part = text.substr(at, partBytes);
    EXPECT_EQ(WriteAllBytes(spool, part.data(), part.size()), 0);
    lookout.Add(part);
  }
  format = lookout.Format(forced);
  WindowsRead read;
  read.result = ReadSpooledLines(
      spool, lookout, forced, {.windowBytes = windowBytes, .recordEnds = recordEnds},
      [&](LineWindow& window) {
        read.numbered = read.numbered && window.firstLine == read.lines.size() + 1;
        for (std::size_t k = 1; k <= window.lines; ++k) read.lines.emplace_back(window.list.Get(k));
        read.lastOfWindow.push_back(read.lines.back());
        return 0;
      });
  close(spool);
  return read;
}

// Texts of the bytes that decide lines: CR, LF, NUL, Ctrl-Z, "%", and UTF-8 (whole, cut, bad).
std::vector<std::string> Texts() {
  std::vector<std::string> texts = {
      "",
      "a",
      std::string(1, '\0'),
      std::string("\x1a\0", 2),
      "one\ntwo\n",
      "one\r\ntwo\r\n",
      "one\r\ntwo\r\nthree",
      "a\rb\rc\r\n",
      "a\r\r\nb\r\n",
      "a\r\n\r\n",
      std::string("a\r\n\0\0", 5),
      "a\nb\x1a",
      "a\n\x1a",
      "caf\xC3\xA9\n5 \xE2\x82\xAC\n",
      "caf\xC3\n",
      "%\nfirst\nrecord\n%\n%\nsecond\n%",
      "%\r\nx\r\n%\r\ny",
      std::string("x\n%\n\0y\n", 7),
      "a\rx%\rb\r",
  };
  const std::string alphabet[] = {
      "a",    "b",        "%",    "\r",   "\n", "\r\n", std::string(1, '\0'),
      "\x1a", "\xC3\xA9", "\xC3", "\xFF", " "};
  std::mt19937 random(2027);
  for (int k = 0; k < 400; ++k) {
    std::string text;
    const int pieces = static_cast<int>(random() % 16);
    for (int p = 0; p < pieces; ++p) text += alphabet[random() % std::size(alphabet)];
    texts.push_back(text);
  }
  return texts;
}

TEST(SpooledLinesTest, GivesTheLinesOfTheWholeTextWhateverTheCuts) {
  std::mt19937 random(7);
  for (const std::string& text : Texts()) {
    for (const std::optional<Encoding> forced :
         {std::optional<Encoding>(), std::optional(Encoding::kUtf8)}) {
      const PlainTagFile whole = PlainTagRead(text, forced);
      for (std::size_t window = 1; window <= text.size() + 2; ++window) {
        for (const bool recordEnds : {false, true}) {
          SCOPED_TRACE(testing::Message() << "text \"" << testing::PrintToString(text)
                                          << "\" window " << window << " records " << recordEnds);
          TextFormat format;
          const std::size_t part = 1 + random() % 5;
          const WindowsRead read = ReadInWindows(text, part, window, recordEnds, forced, format);
          ASSERT_EQ(read.result, 0);
          EXPECT_EQ(read.lines, whole.lines);
          EXPECT_TRUE(read.numbered);
          EXPECT_EQ(format.encoding, whole.format.encoding);
          if (whole.lines.empty()) continue;
          EXPECT_EQ(format.lineEnd, whole.format.lineEnd);
          // A fortune file's window ends after a line of a lone "%", but the last.
          if (!recordEnds) continue;
          for (std::size_t w = 0; w + 1 < read.lastOfWindow.size(); ++w)
            EXPECT_EQ(read.lastOfWindow[w], "%");
        }
      }
    }
  }
}

}  // namespace
