// ravuzer stats: the table of each file and of all: sayings, duplicates, lengths in characters,
// encoding and line ends.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/command_fixture.h"
#include "cli/stats.h"

namespace {

namespace fs = std::filesystem;

const std::string kHeader =
    " sayings duplicates shortest longest    mean  encoding line ends file\n";

TEST_F(CommandTest, StatsCountsEachFileAndAll) {
  // A: three sayings (the banner and the empty line are none), one of them twice.
  dir.Write("A.TAG", kBannerCrLf + "ab\r\n\r\nABC\r\nabcdef\r\n Ab\r\n");
  // B: "ab " stands in A too; é is one character of one byte.
  dir.Write("B.TAG", "ab \r\nCaf\x82\r\n");
  dir.Write("E.TAG", "");
  const CommandResult r = RunWords({"stats", ".", "E.TAG"});
  EXPECT_EQ(r.exitCode, kCommandDone) << r.err;
  EXPECT_EQ(r.out, kHeader +
                       "       4          1        2       6     3.5  CP437    CR LF     ./A.TAG\n"
                       "       2          0        3       4     3.5  CP437    CR LF     ./B.TAG\n"
                       "       0          0        -       -       -  CP437    CR LF     ./E.TAG\n"
                       "       6          2        2       6     3.5  CP437    CR LF     (all)\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(CommandTest, StatsExitCodes) {
  fs::create_directory(dir / "none");
  struct Case {
    std::vector<std::string> words;
    int exitCode;
    std::string err;
  } cases[] = {
      {{"stats"}, kUsageError, "ravuzer stats: no PATH given\n"},
      {{"stats", "-v", "none"}, kUsageError, "ravuzer stats: unknown option '-v'\n"},
      {{"stats", "none"}, kNothingToDo, "ravuzer stats: no tag file in the paths given\n"},
      {{"stats", "GONE.TAG"}, kCommandFailed, "ravuzer stats: GONE.TAG: file not found\n"},
  };
  for (const Case& c : cases) {
    const CommandResult r = RunWords(c.words);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.err;
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(CommandTest, StatsNamesEncodingsAndLineEnds) {
  dir.Write("A.TAG", "one\r\n");
  // Three characters in UTF-8: a base and its mark are one.
  dir.Write("U.TAG", "e\u0301t\u00E9\n");
  const CommandResult r = RunWords({"stats", "A.TAG", "U.TAG"});
  EXPECT_EQ(r.out, kHeader +
                       "       1          0        3       3     3.0  CP437    CR LF     A.TAG\n"
                       "       1          0        3       3     3.0  UTF-8    LF        U.TAG\n"
                       "       2          0        3       3     3.0  mixed    mixed     (all)\n");
}

}  // namespace
