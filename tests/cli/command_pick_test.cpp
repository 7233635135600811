// ravuzer pick: which sayings can come out (never the banner, a blank line or "?"; -m by the
// editor's find rules, -n by columns; several files and directories), that each is as likely as
// any other, -o, the locale's charset and every exit code.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>

#include "cli/command_fixture.h"
#include "cli/pick.h"
#include "support/file_faults.h"

namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

constexpr int kDrawsForEverySaying = 300;

// Every output that some of the first kDrawsForEverySaying seeds give. With at most six sayings
// a saying that can come out is missed with a chance below (5/6)^300, about 1e-24; the seeds are
// fixed, so the test gives the same answer every run.
std::set<std::string> Outcomes(const std::vector<std::string>& words, CommandSetting setting = {}) {
  std::set<std::string> seen;
  for (int seed = 0; seed < kDrawsForEverySaying; ++seed) {
    setting.seed = static_cast<uint64_t>(seed);
    const CommandResult r = RunWords(words, setting);
    EXPECT_EQ(r.exitCode, kCommandDone) << r.err;
    seen.insert(r.out);
  }
  return seen;
}

TEST_F(CommandTest, PickChoosesOnlySayingsThatQualify) {
  dir.Write("A.TAG", kBannerCrLf + "Alpha beta\r\n\r\n   \r\n?\r\nGamma\r\n");
  dir.Write("B.TAG", "Smith and Jones\r\nSMITH AND JONES\r\nsmooth\r\n \x82t\x82 \r\n");
  fs::create_directory(dir / "more");
  dir.Write("more/C.tag", "In a directory\r\n");
  dir.Write("more/NOTE.TXT", "Not a tag file\r\n");
  // A directory's name is taken as it stands, never as a pattern.
  fs::create_directory(dir / "wild*");
  dir.Write("wild*/W.TAG", "From the wild\r\n");
  fs::create_directory(dir / "wildcat");
  dir.Write("wildcat/X.TAG", "Not from here\r\n");
  struct Case {
    std::vector<std::string> words;
    std::set<std::string> outputs;
  } cases[] = {
      {{"pick", "A.TAG"}, {"Alpha beta\n", "Gamma\n"}},
      {{"pick", "A.TAG", "more"}, {"Alpha beta\n", "Gamma\n", "In a directory\n"}},
      {{"pick", "more/"}, {"In a directory\n"}},
      {{"pick", "wild*"}, {"From the wild\n"}},
      // The editor's find: "?" any character, case ignored unless the text begins with "^".
      {{"pick", "-m", "sm??th", "B.TAG"}, {"smooth\n"}},
      {{"pick", "-m", "SMITH", "B.TAG"}, {"Smith and Jones\n", "SMITH AND JONES\n"}},
      {{"pick", "-m", "^Smith", "B.TAG"}, {"Smith and Jones\n"}},
      {{"pick", "-mgamma", "A.TAG", "B.TAG"}, {"Gamma\n"}},
      // é is 82h in a CP437 file; the search matches its bytes as the editor's does.
      {{"pick", "-m", "été", "B.TAG"}, {" été \n"}},
      // -n counts the columns of the saying as stored.
      {{"pick", "-n", "6", "A.TAG", "B.TAG"}, {"Gamma\n", "smooth\n", " été \n"}},
      {{"pick", "-n", "5", "A.TAG", "B.TAG"}, {"Gamma\n", " été \n"}},
      {{"pick", "-n", "10", "-m", "a", "A.TAG"}, {"Alpha beta\n", "Gamma\n"}},
      // -l is the lower bound beside -n.
      {{"pick", "-l", "6", "A.TAG", "B.TAG"},
       {"Alpha beta\n", "Smith and Jones\n", "SMITH AND JONES\n", "smooth\n"}},
      {{"pick", "-l6", "-n", "10", "A.TAG", "B.TAG"}, {"Alpha beta\n", "smooth\n"}},
      {{"pick", "-l", "5", "-n", "5", "A.TAG", "B.TAG"}, {"Gamma\n", " été \n"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Outcomes(c.words), c.outputs) << testing::PrintToString(c.words);
  }
}

// A chi-square bound that a fair pick exceeds with a chance below 1e-9: 56 for 7 degrees of
// freedom, 38 for 1. The seeds are fixed, so the test never flakes; a fair pick would pass with
// any seeds all the same.
double ChiSquare(const std::map<std::string, int>& counts, const std::vector<double>& shares,
                 int draws, const std::vector<std::string>& names) {
  double chi = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const double expected = shares[i] * draws;
    const auto it = counts.find(names[i]);
    const double got = it == counts.end() ? 0 : it->second;
    chi += (got - expected) * (got - expected) / expected;
  }
  return chi;
}

std::map<std::string, int> Draw(const std::vector<std::string>& words, int draws) {
  std::map<std::string, int> counts;
  for (int seed = 0; seed < draws; ++seed) {
    CommandSetting setting;
    setting.seed = static_cast<uint64_t>(seed) * 7919 + 13;
    ++counts[RunWords(words, setting).out];
  }
  return counts;
}

TEST_F(CommandTest, PickIsUniformOverEverySayingOfEveryFile) {
  // Eight sayings in files of one, two and five: a pick that chose a file first would give the
  // lone saying a third of the draws instead of an eighth.
  dir.Write("ONE.TAG", kBannerCrLf + "s1\r\n\r\n");
  dir.Write("TWO.TAG", "s2\r\n   \r\ns3\r\n");
  dir.Write("FIVE.TAG", "s4\r\ns5\r\ns6\r\n?\r\ns7\r\ns8\r\n");
  constexpr int kDraws = 16000;
  const std::map<std::string, int> counts =
      Draw({"pick", "ONE.TAG", "TWO.TAG", "FIVE.TAG"}, kDraws);
  std::vector<std::string> names;
  for (int i = 1; i <= 8; ++i) names.push_back("s" + std::to_string(i) + "\n");
  EXPECT_EQ(counts.size(), 8u);
  EXPECT_LT(ChiSquare(counts, std::vector<double>(8, 1.0 / 8), kDraws, names), 56.0)
      << testing::PrintToString(counts);
}

TEST_F(CommandTest, PickIsUniformWhenFewLinesQualify) {
  // Three sayings among three thousand lines: a random line is mostly no saying, so many draws
  // come from looking at every line, the others from a random line that was one.
  std::string blanks;
  for (int i = 0; i < 1500; ++i) blanks += "  \r\n";
  dir.Write("SPARSE.TAG", blanks + "one\r\n" + blanks);
  dir.Write("MORE.TAG", blanks + "two\r\n?\r\nthree\r\n");
  constexpr int kDraws = 6000;
  const auto counts = Draw({"pick", "SPARSE.TAG", "MORE.TAG"}, kDraws);
  // 42: what a fair pick exceeds with a chance below 1e-9 for 2 degrees of freedom.
  EXPECT_LT(ChiSquare(counts, {1.0 / 3, 1.0 / 3, 1.0 / 3}, kDraws, {"one\n", "two\n", "three\n"}),
            42.0)
      << testing::PrintToString(counts);
  EXPECT_EQ(RunWords({"pick", "-m", "four", "SPARSE.TAG", "MORE.TAG"}).exitCode, kNothingToDo);
}

// Files as fortune shares the chance among them: -e every file alike, "N%" before a PATH.
class PickShares : public CommandTest {
 protected:
  void SetUp() override {
    dir.Write("ONE.TAG", "s1\r\n");
    dir.Write("FOUR.TAG", "s2\r\ns3\r\n\r\ns4\r\na longer saying\r\n");
    fs::create_directory(dir / "sub");
    dir.Write("sub/X.TAG", "x1\r\nx2\r\n");
    dir.Write("sub/Y.TAG", "y1\r\ny2\r\ny3\r\n");
  }
};

TEST_F(PickShares, FListsTheChanceOfEveryFile) {
  struct Case {
    std::vector<std::string> words;
    std::string out;
  } cases[] = {
      // By default each saying is alike, so a file's chance is its share of the sayings.
      {{"pick", "-f", "ONE.TAG", "FOUR.TAG"}, " 20.00% ONE.TAG\n 80.00% FOUR.TAG\n"},
      {{"pick", "-f", "-e", "ONE.TAG", "FOUR.TAG"}, " 50.00% ONE.TAG\n 50.00% FOUR.TAG\n"},
      {{"pick", "-f", "30%", "ONE.TAG", "FOUR.TAG"}, " 30.00% ONE.TAG\n 70.00% FOUR.TAG\n"},
      {{"pick", "-f", "30%ONE.TAG", "70%", "FOUR.TAG"}, " 30.00% ONE.TAG\n 70.00% FOUR.TAG\n"},
      // A directory's share goes to its files, by sayings or alike with -e.
      {{"pick", "-f", "40%", "sub", "FOUR.TAG", "ONE.TAG"},
       " 16.00% sub/X.TAG\n 24.00% sub/Y.TAG\n 48.00% FOUR.TAG\n 12.00% ONE.TAG\n"},
      {{"pick", "-f", "-e", "40%", "sub", "FOUR.TAG", "ONE.TAG"},
       " 20.00% sub/X.TAG\n 20.00% sub/Y.TAG\n 30.00% FOUR.TAG\n 30.00% ONE.TAG\n"},
      // What does not qualify has no chance; the shares of the others grow to fill the whole.
      {{"pick", "-f", "-l", "10", "ONE.TAG", "FOUR.TAG"}, "  0.00% ONE.TAG\n100.00% FOUR.TAG\n"},
      {{"pick", "-f", "-e", "-m", "x", "50%", "sub", "50%", "ONE.TAG"},
       "100.00% sub/X.TAG\n  0.00% sub/Y.TAG\n  0.00% ONE.TAG\n"},
      // A file reached twice keeps its first place: ONE.TAG is the directory's, and 50% of
      // ONE.TAG names no file of its own.
      {{"pick", "-f", "50%", ".", "50%", "ONE.TAG"}, " 80.00% ./FOUR.TAG\n 20.00% ./ONE.TAG\n"},
  };
  for (const Case& c : cases) {
    const CommandResult r = RunWords(c.words);
    EXPECT_EQ(r.exitCode, kCommandDone) << testing::PrintToString(c.words) << r.err;
    EXPECT_EQ(r.out, c.out) << testing::PrintToString(c.words);
  }
}

TEST_F(PickShares, DrawsFollowTheShares) {
  constexpr int kDraws = 8000;
  const std::vector<std::string> names = {"s1\n", "s2\n", "s3\n", "s4\n", "a longer saying\n"};
  struct Case {
    std::vector<std::string> words;
    std::vector<double> shares;  // of names
  } cases[] = {
      {{"pick", "ONE.TAG", "FOUR.TAG"}, {0.2, 0.2, 0.2, 0.2, 0.2}},
      // sub/X.TAG holds no "s": left out, its share goes to the others.
      {{"pick", "-e", "-m", "s", "ONE.TAG", "sub/X.TAG", "FOUR.TAG"},
       {0.5, 0.125, 0.125, 0.125, 0.125}},
      {{"pick", "30%", "ONE.TAG", "FOUR.TAG"}, {0.3, 0.175, 0.175, 0.175, 0.175}},
      {{"pick", "-e", "90%", "FOUR.TAG", "ONE.TAG"}, {0.1, 0.225, 0.225, 0.225, 0.225}},
  };
  for (const Case& c : cases) {
    const auto counts = Draw(c.words, kDraws);
    EXPECT_EQ(counts.size(), names.size()) << testing::PrintToString(counts);
    // 48: what a fair pick exceeds with a chance below 1e-9 for 4 degrees of freedom.
    EXPECT_LT(ChiSquare(counts, c.shares, kDraws, names), 48.0)
        << testing::PrintToString(c.words) << testing::PrintToString(counts);
  }
}

TEST_F(PickShares, CNamesTheFileOnStandardError) {
  CommandResult r = RunWords({"pick", "-c", "-m", "x2", "ONE.TAG", "sub"});
  EXPECT_EQ(r.exitCode, kCommandDone);
  EXPECT_EQ(r.out, "x2\n");
  EXPECT_EQ(r.err, "sub/X.TAG\n");
  r = RunWords({"pick", "-c", "-o", "sig", "ONE.TAG"});
  EXPECT_EQ(r.exitCode, kCommandDone);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "ONE.TAG\n");
  EXPECT_EQ(dir.Read("sig"), "s1\n");
}

TEST_F(CommandTest, PickCountsAFileReachedTwiceOnce) {
  dir.Write("A.TAG", "from a\r\n");
  dir.Write("B.TAG", "from b\r\n");
  fs::create_symlink("A.TAG", dir / "LINK.TAG");
  constexpr int kDraws = 4000;
  // A.TAG is named, reached through the directory and through a link: still one saying in two.
  const auto counts = Draw({"pick", "A.TAG", ".", "LINK.TAG", "./A.TAG"}, kDraws);
  EXPECT_LT(ChiSquare(counts, {0.5, 0.5}, kDraws, {"from a\n", "from b\n"}), 38.0)
      << testing::PrintToString(counts);
}

TEST_F(CommandTest, PickExitCodes) {
  dir.Write("A.TAG", kBannerCrLf + "Only one\r\n");
  dir.Write("EMPTY.TAG", "");
  dir.Write("BLANK.TAG", kBannerCrLf + "  \r\n?\r\n");
  fs::create_directory(dir / "none");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  struct Case {
    std::vector<std::string> words;
    int exitCode;
    std::string err;  // the start of what standard error says
  } cases[] = {
      {{"pick", "A.TAG"}, kCommandDone, ""},
      {{"pick", "BLANK.TAG", "EMPTY.TAG"}, kNothingToDo, "ravuzer pick: no saying qualifies"},
      {{"pick", "none"}, kNothingToDo, "ravuzer pick: no saying qualifies"},
      {{"pick", "-m", "zebra", "A.TAG"}, kNothingToDo, "ravuzer pick: no saying qualifies"},
      {{"pick", "-m", "€", "A.TAG"}, kNothingToDo, "ravuzer pick: no saying qualifies"},
      {{"pick", "-n", "3", "A.TAG"}, kNothingToDo, "ravuzer pick: no saying qualifies"},
      {{"pick"}, kUsageError, "ravuzer pick: no PATH given\nUsage: ravuzer pick"},
      {{"pick", "-n", "0", "A.TAG"}, kUsageError, "ravuzer pick: -n needs a whole number"},
      {{"pick", "-n", "12x", "A.TAG"}, kUsageError, "ravuzer pick: -n needs a whole number"},
      {{"pick", "-m", "", "A.TAG"}, kUsageError, "ravuzer pick: -m needs a text"},
      {{"pick", "-m", "^", "A.TAG"}, kUsageError, "ravuzer pick: -m needs a text"},
      {{"pick", "-m", "\xFF", "A.TAG"}, kUsageError, "ravuzer pick: -m TEXT is not text"},
      {{"pick", "A.TAG", "-m"}, kUsageError, "ravuzer pick: -m needs a value"},
      {{"pick", "-m", "a", "-m", "b", "A.TAG"}, kUsageError, "ravuzer pick: -m is given twice"},
      {{"pick", "-x", "A.TAG"}, kUsageError, "ravuzer pick: unknown option '-x'"},
      {{"pick", "-l", "0", "A.TAG"}, kUsageError, "ravuzer pick: -l needs a whole number"},
      {{"pick", "-l", "9", "-n", "8", "A.TAG"}, kUsageError, "ravuzer pick: -l asks for more"},
      {{"pick", "30%"}, kUsageError, "ravuzer pick: 30% is not followed by a PATH"},
      {{"pick", "30%", "A.TAG"}, kUsageError, "ravuzer pick: the percentages add up to 30%, not"},
      {{"pick", "60%", "A.TAG", "50%BLANK.TAG", "none"},
       kUsageError,
       "ravuzer pick: the percentages add up to 110%, more than 100%"},
      {{"pick", "100%", "A.TAG", "none"},
       kUsageError,
       "ravuzer pick: the percentages add up to 100%,"},
      {{"pick", "101%", "A.TAG"}, kUsageError, "ravuzer pick: a percentage is a whole number"},
      {{"pick", "0%", "A.TAG", "none"},
       kUsageError,
       "ravuzer pick: a percentage is a whole number"},
      {{"pick", "-f", "-o", "sig", "A.TAG"}, kUsageError, "ravuzer pick: -f picks nothing"},
      {{"pick", "-f", "-m", "zebra", "A.TAG"}, kNothingToDo, "ravuzer pick: no saying qualifies"},
      {{"pick", "50%", "A.TAG", "50%", "MISSING.TAG"},
       kCommandFailed,
       "ravuzer pick: MISSING.TAG:"},
      {{"pick", "MISSING.TAG"}, kCommandFailed, "ravuzer pick: MISSING.TAG: file not found"},
      {{"pick", "A.TAG", "MISSING.TAG"}, kCommandFailed, "ravuzer pick: MISSING.TAG:"},
      {{"pick", "fifo"}, kCommandFailed, "ravuzer pick: fifo: not a regular file\n"},
      {{"pick", ""}, kCommandFailed, "ravuzer pick: : bad file name\n"},
  };
  for (const Case& c : cases) {
    const CommandResult r = RunWords(c.words);
    const std::string label = testing::PrintToString(c.words);
    EXPECT_EQ(r.exitCode, c.exitCode) << label;
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << label;
    // Output only when a saying was picked; a message whenever none was.
    EXPECT_EQ(r.out.empty(), c.exitCode != kCommandDone) << label;
    EXPECT_EQ(r.err.empty(), c.exitCode == kCommandDone) << label;
  }
}

TEST_F(CommandTest, PickShowsSayingsInTheLocaleCharset) {
  // CP437 bytes: é, a box corner, ESC (which shows as its glyph ←, never reaching a terminal as
  // a control), and a tab inside the line (its glyph ○, so the saying shows as it is stored).
  dir.Write("A.TAG", "Caf\x82 \xC9 \x1B[31m\tx\r\n");
  CommandSetting utf8;
  EXPECT_EQ(RunWords({"pick", "A.TAG"}, utf8).out, "Café ╔ ←[31m○x\n");
  // A saying the charset cannot write whole does not qualify: never one with a character lost.
  CommandSetting ascii;
  ascii.charset = Charset::kLocale;  // the tests run in the C locale: ASCII only
  dir.Write("B.TAG", "Plain ASCII\r\n");
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    ascii.seed = seed;
    EXPECT_EQ(RunWords({"pick", "A.TAG", "B.TAG"}, ascii).out, "Plain ASCII\n");
  }
  const CommandResult none = RunWords({"pick", "A.TAG"}, ascii);
  EXPECT_EQ(none.exitCode, kNothingToDo);
  EXPECT_EQ(none.err, "ravuzer pick: no saying qualifies\n");
}

TEST_F(CommandTest, PickWritesTheFileOfOptionOWholeAndKeepsItsMode) {
  dir.Write("A.TAG", "The one\r\n");
  dir.Write("sig", "old signature\n");
  chmod((dir / "sig").c_str(), 0640);
  const CommandResult r = RunWords({"pick", "-o", "sig", "A.TAG"});
  EXPECT_EQ(r.exitCode, kCommandDone) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(dir.Read("sig"), "The one\n");
  struct stat st {};
  ASSERT_EQ(stat((dir / "sig").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // Nothing left beside it: the temporary file became sig.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);

  // A file written each hour gathers no backup; one that is there stays as it was.
  dir.Write("sig.BAK", "a backup of the user's");
  EXPECT_EQ(RunWords({"pick", "-o", "sig", "A.TAG"}).exitCode, kCommandDone);
  EXPECT_EQ(dir.Read("sig.BAK"), "a backup of the user's");
  fs::remove(dir / "sig.BAK");

  // A link is followed: the file it leads to gets the saying, the link stays.
  fs::create_symlink("sig", dir / "link");
  EXPECT_EQ(RunWords({"pick", "-o", "link", "A.TAG"}).exitCode, kCommandDone);
  EXPECT_TRUE(fs::is_symlink(dir / "link"));
  EXPECT_EQ(dir.Read("sig"), "The one\n");

  // Nothing qualifies: the file keeps what it had.
  EXPECT_EQ(RunWords({"pick", "-m", "zebra", "-o", "sig", "A.TAG"}).exitCode, kNothingToDo);
  EXPECT_EQ(dir.Read("sig"), "The one\n");

  // A new file is made, also where a link that leads nowhere yet leads; what is not a regular
  // file is not replaced.
  EXPECT_EQ(RunWords({"pick", "-o", "new.sig", "A.TAG"}).exitCode, kCommandDone);
  EXPECT_EQ(dir.Read("new.sig"), "The one\n");
  fs::create_symlink("later.sig", dir / "dangling");
  EXPECT_EQ(RunWords({"pick", "-o", "dangling", "A.TAG"}).exitCode, kCommandDone);
  EXPECT_EQ(dir.Read("later.sig"), "The one\n");
  fs::create_directory(dir / "adir");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  const auto before = Snapshot(dir.Path());
  for (const auto& [name, said] :
       {std::pair{"adir", "adir: is a directory"}, std::pair{"fifo", "fifo: not a regular file"}}) {
    const CommandResult refused = RunWords({"pick", "-o", name, "A.TAG"});
    EXPECT_EQ(refused.exitCode, kCommandFailed);
    EXPECT_EQ(refused.err, "ravuzer pick: "s + said + "\n");
  }
  EXPECT_EQ(Snapshot(dir.Path()), before);
}

TEST_F(CommandTest, PickReadsUtf8FilesAndCountsTheirColumns) {
  // LF line ends; 日本 takes four columns, "Ça" two; case is ignored for every letter.
  dir.Write("U.TAG", "日本\nÇa\nnaïve\nNAÏVE\n");
  EXPECT_EQ(Outcomes({"pick", "-n", "3", "U.TAG"}), std::set<std::string>{"Ça\n"});
  EXPECT_EQ(Outcomes({"pick", "-m", "ïv", "U.TAG"}), (std::set<std::string>{"naïve\n", "NAÏVE\n"}));
  EXPECT_EQ(Outcomes({"pick", "-m", "^ïv", "U.TAG"}), std::set<std::string>{"naïve\n"});
  // Forced to CP437, the same bytes are CP437 characters.
  CommandSetting cp437;
  cp437.encoding = Encoding::kCp437;
  EXPECT_EQ(RunWords({"pick", "-m", "^NA", "U.TAG"}, cp437).out, "NA├ÅVE\n");
}

}  // namespace
