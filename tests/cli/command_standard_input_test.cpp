// The commands that read "-" as a tag file (stats, dups, export, find, pick): standard input is
// spooled and held as its distinct lines, or read a window at a time; whatever stands on a
// window's edge, each must say what it says of a file of the same bytes, and hold what it keeps.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/command_fixture.h"
#include "cli/repeated_input.h"
#include "support/file_bytes.h"

namespace {

// Stepping on by to.size() keeps the search out of text just put in, so the loop ends even if `to`
// contains `from`. `from` must not be empty, as an empty string is found at every position.
// "source:1:b" becomes "-:1:b", and the search goes on from 1.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

TEST_F(CommandTest, ReadersOfStandardInputSayWhatTheySayOfAFile) {
  const std::string repeats = [] {
    std::string text;
    const char* lines[] = {"alpha e", "Beta", "ALPHA E", "gamma", "beta", ""};
    // As 7 % 6 is 1, the index runs 0, 1, 2, 3, 4, 5, 0 and so on: each of the six lines comes 20
    // times, the empty one too.
    for (int k = 0; k < 120; ++k) text += std::string(lines[(k * 7) % 6]) + "\n";
    return text;
  }();
  // The binary input states its length, 7, because a string built from the literal alone would end
  // at the NUL. No input may hold the word "source", which is replaced in the results below.
  const struct {
    const char* name;
    std::string input;
  } inputs[] = {
      {"plain list with repeats", "One e\none\nTwo\n\nOne e\nthree e\nOne e\nONE\n"},
      {"CR LF", "a e\r\nb\r\na e\r\nc\r\nb"},
      {"walked on CR", "a e\rx%\rb\ra e\r\r"},
      {"fortune file", "%\nfirst e\nrec\n%\nsecond\n%\nfirst e\nrec\n%\n%\nsecond"},
      {"binary", std::string("a e\n\0b\n", 7)},
      {"empty", ""},
      {"UTF-8", "caf\u00E9 e\nCAF\u00C9 E\ncaf\u00E9 e\n5 \u20AC\n"},
      {"many repeats", repeats},
  };
  ASSERT_TRUE(WriteFileBytes("other.TAG", "One e\r\nbeta\r\nsecond\r\n"));
  const std::vector<std::vector<std::string>> commands = {
      {"stats", "-"},
      {"stats", "other.TAG", "-"},
      {"dups", "-"},
      {"dups", "-", "other.TAG"},
      {"dups", "other.TAG", "-"},
      {"export", "-"},
      {"export", "--fortune", "-"},
      {"find", "e", "-"},
      {"find", "^One", "other.TAG", "-"},
      {"pick", "-"},
      {"pick", "-m", "e", "-"},
      {"pick", "-f", "-", "other.TAG"},
  };
  for (const auto& input : inputs) {
    ASSERT_TRUE(WriteFileBytes("source", input.input));
    // A window of 1 byte is shorter than a CR LF pair or a two-byte UTF-8 character, so these must
    // be recognised across an edge; 0 stands for the usual window.
    for (const std::size_t window : {1, 3, 17, 0}) {
      const SpoolWindow spool(window);
      for (const std::vector<std::string>& words : commands) {
        std::vector<std::string> fromFile = words;
        for (std::string& word : fromFile)
          if (word == "-") word = "source";
        SCOPED_TRACE(testing::Message() << input.name << ", window " << window << ": "
                                        << testing::PrintToString(words));
        CommandSetting setting;
        setting.input = input.input;
        const CommandResult fromInput = RunWords(words, setting);
        // The run on the file is the yardstick: where the file is refused, standard input must be
        // refused with the same exit code and message.
        const CommandResult expected = RunWords(fromFile);
        EXPECT_EQ(fromInput.exitCode, expected.exitCode);
        EXPECT_EQ(fromInput.out, Replaced(expected.out, "source", "-"));
        EXPECT_EQ(fromInput.err, Replaced(expected.err, "source", "-"));
      }
    }
  }
}

TEST_F(CommandTest, StandardInputOverTheLimitIsRefusedAsTooLarge) {
  SetTagFileByteLimit(64);
  CommandSetting setting;
  setting.input = std::string(100, 'x') + "\n";
  const CommandResult result = RunWords({"stats", "-"}, setting);
  SetTagFileByteLimit(0);
  EXPECT_EQ(result.exitCode, kCommandFailed);
  // A file's message gives its size; this one names only the limit, which the 101 bytes of input
  // pass.
  EXPECT_EQ(result.err,
            "ravuzer stats: -: too large: more than the 64 bytes a tag file may hold\n");
  EXPECT_EQ(result.out, "");
}

// 96 MB of one line through a pipe: each command holds a few windows (of 1 MB here) and four
// bytes a line where it must know each line's place (dups, pick), not the input.
TEST_F(CommandTest, ReadersOfStandardInputHoldWhatTheyKeep) {
#ifdef RAVUZER_SANITIZED_MEMORY
  GTEST_SKIP() << "the sanitizers' memory is no measure of the program's";
#endif
  const std::string line(kRepeatedLine.substr(0, kRepeatedLine.size() - 1));
  const std::size_t parts = 96 * 16;
  // The division rounds down because the child fills a part with whole lines only. With 38 bytes a
  // line and 64 KB a part that is 1,724 lines, times 1,536 parts: 2,648,064 lines.
  const std::size_t lines = parts * (kInputPartBytes / (line.size() + 1));
  // The output's lines, each checked against what it must be, the last one perhaps cut.
  auto linesOf = [](const std::function<bool(const std::string&, std::size_t)>& each,
                    std::size_t expected) {
    // The lambda owns its count and the unfinished line in `rest`, so a line cut between two
    // pieces of output is checked once, when its line feed comes. It reports on the current piece
    // only; RunOnRepeatedLine joins the answers.
    return [each, expected, count = std::size_t{0}, rest = std::string()](std::string_view bytes,
                                                                          bool end) mutable {
      rest += bytes;
      std::size_t start = 0;
      bool good = true;
      for (std::size_t lf; (lf = rest.find('\n', start)) != std::string::npos; start = lf + 1)
        good = each(rest.substr(start, lf - start), ++count) && good;
      rest.erase(0, start);
      return good && (!end || (rest.empty() && count == expected));
    };
  };
  const struct {
    std::vector<std::string> words;
    std::function<bool(std::string_view, bool)> check;
  } runs[] = {
      {{"stats", "-"},
       [&, out = std::string()](std::string_view bytes, bool end) mutable {
         out += bytes;
         if (!end) return true;
         // The first row's sayings and duplicates.
         std::istringstream row(out.substr(out.find('\n') + 1));
         std::size_t sayings = 0, duplicates = 0;
         row >> sayings >> duplicates;
         // The first of the equal lines is no duplicate, hence one less than the sayings.
         return sayings == lines && duplicates == lines - 1;
       }},
      {{"dups", "-"},
       linesOf([&](const std::string& text,
                   std::size_t n) { return text == "-:" + std::to_string(n) + ":" + line; },
               lines)},
      {{"export", "-"},
       linesOf([&](const std::string& text, std::size_t) { return text == line; }, lines)},
      {{"find", "same", "-"},
       linesOf([&](const std::string& text,
                   std::size_t n) { return text == "-:" + std::to_string(n) + ":" + line; },
               lines)},
      {{"pick", "-"},
       linesOf([&](const std::string& text, std::size_t) { return text == line; }, 1)},
  };
  const SpoolWindow spool(std::size_t{1} << 20);
  for (const auto& run : runs) {
    SCOPED_TRACE(run.words[0]);
    // The forked child starts out with this process's memory, so that is taken off its peak. Four
    // bytes for each line come to about 10 MB, which fits under the 24 MB bound; the 96 MB of
    // input would not.
    const long before = ResidentKb();
    const ChildRun child = RunOnRepeatedLine(run.words, parts, run.check);
    EXPECT_TRUE(child.done);
    EXPECT_LT(child.peakKb - before, 24 * 1024)
        << "peak " << child.peakKb << " kB, " << before << " kB before";
  }
}

}  // namespace
