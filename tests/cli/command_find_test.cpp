// ravuzer find: every saying of the files that holds a text, as FILE:LINE:SAYING.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/command_fixture.h"
#include "cli/find.h"

namespace {

namespace fs = std::filesystem;

TEST_F(CommandTest, FindGivesEverySayingThatHoldsTheTextWithItsFileAndLine) {
  // A is CP437 (82h is é), B is UTF-8; the banner and blank lines are no sayings.
  dir.Write("A.TAG", kBannerCrLf + "Mr Smith\r\n\r\nsmyth of Caf\x82\r\nnobody\r\n");
  dir.Write("B.TAG", "J. SMITH\nCAF\xC3\x89 SMATH\n");
  struct Case {
    std::vector<std::string> words;
    std::string out;
  } cases[] = {
      {{"find", "sm?th", "."},
       "./A.TAG:2:Mr Smith\n./A.TAG:4:smyth of Caf\xC3\xA9\n./B.TAG:1:J. SMITH\n"
       "./B.TAG:2:CAF\xC3\x89 SMATH\n"},
      {{"find", "^Sm", "A.TAG", "B.TAG"}, "A.TAG:2:Mr Smith\n"},
      {{"find", "caf\xC3\xA9", "B.TAG", "A.TAG"},
       "B.TAG:2:CAF\xC3\x89 SMATH\nA.TAG:4:smyth of Caf\xC3\xA9\n"},
      {{"find", "-- ", "."}, ""},
  };
  for (const Case& c : cases) {
    const CommandResult r = RunWords(c.words);
    EXPECT_EQ(r.out, c.out) << c.words[1];
    EXPECT_EQ(r.exitCode, c.out.empty() ? kNothingToDo : kCommandDone) << c.words[1] << r.err;
  }
}

TEST_F(CommandTest, FindExitCodes) {
  dir.Write("A.TAG", "one\r\n");
  struct Case {
    std::vector<std::string> words;
    int exitCode;
    std::string err;
  } cases[] = {
      {{"find"}, kUsageError, "ravuzer find: give a TEXT and a PATH\n"},
      {{"find", "one"}, kUsageError, "ravuzer find: give a TEXT and a PATH\n"},
      {{"find", "^", "A.TAG"}, kUsageError, "ravuzer find: TEXT needs a character to look for\n"},
      {{"find", "two", "A.TAG"}, kNothingToDo, "ravuzer find: no saying holds the text\n"},
      {{"find", "one", "NONE.TAG"}, kCommandFailed, "ravuzer find: NONE.TAG: "},
  };
  for (const Case& c : cases) {
    const CommandResult r = RunWords(c.words);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.words.size();
    if (c.exitCode == kCommandFailed) {
      EXPECT_NE(r.err.find("NONE.TAG"), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.err.substr(0, r.err.find("Usage")), c.err);
    }
    EXPECT_EQ(r.out, "");
  }
}

// In a locale that cannot write a saying found, nothing is printed and nothing is replaced.
TEST_F(CommandTest, FindPrintsNothingWhereTheLocaleCannotWriteASayingFound) {
  dir.Write("A.TAG", "Caf\xC3\xA9 au lait\nCafe noir\n");
  const CommandResult r = RunWords({"find", "caf", "A.TAG"}, {.charset = Charset::kLocale});
  EXPECT_EQ(r.exitCode, kCommandFailed);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("A.TAG:1"), std::string::npos) << r.err;
}

}  // namespace
