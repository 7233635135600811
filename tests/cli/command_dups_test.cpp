// ravuzer dups: sayings that stand more than once within a file and across files, each place as
// file and line; --delete keeping the first place in the order the paths were named, saving each
// changed file with its backup.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "cli/command_fixture.h"
#include "cli/dups.h"
#include "files/file_replace.h"

namespace {

namespace fs = std::filesystem;

const std::string kA = kBannerCrLf + "Same here\r\nOnly in A\r\n  SAME HERE\r\nCaf\x82\r\n";
const std::string kB = kBannerCrLf + "only in b\r\nCAF\x90 \r\n\r\nsame here\r\n";

TEST_F(CommandTest, DupsShowsEveryPlaceWithinAndAcrossFiles) {
  dir.Write("A.TAG", kA);
  dir.Write("B.TAG", kB);
  dir.Write("C.TAG", "Nothing twice\r\n");
  fs::create_directory(dir / "sub");
  dir.Write("sub/D.TAG", "nothing TWICE\r\n");
  struct Case {
    std::vector<std::string> words;
    int exitCode;
    std::string out;
  } cases[] = {
      // Within one file: the banner stands in both, but is no saying.
      {{"dups", "A.TAG"}, kCommandDone, "A.TAG:2:Same here\nA.TAG:4:  SAME HERE\n"},
      // Across files, in the order named; the groups in the order of their first places.
      {{"dups", "A.TAG", "B.TAG"},
       kCommandDone,
       "A.TAG:2:Same here\nA.TAG:4:  SAME HERE\nB.TAG:5:same here\n\n"
       "A.TAG:5:Café\nB.TAG:3:CAFÉ \n"},
      {{"dups", "B.TAG", "A.TAG"},
       kCommandDone,
       "B.TAG:3:CAFÉ \nA.TAG:5:Café\n\n"
       "B.TAG:5:same here\nA.TAG:2:Same here\nA.TAG:4:  SAME HERE\n"},
      {{"dups", "C.TAG", "sub"},
       kCommandDone,
       "C.TAG:1:Nothing twice\nsub/D.TAG:1:nothing TWICE\n"},
      // A file reached twice is one file: its sayings are not its own duplicates.
      {{"dups", "C.TAG", "./C.TAG"}, kNothingToDo, ""},
      {{"dups", "sub/D.TAG", "sub", "./sub/"}, kNothingToDo, ""},
  };
  for (const Case& c : cases) {
    const CommandResult r = RunWords(c.words);
    const std::string label = testing::PrintToString(c.words);
    EXPECT_EQ(r.exitCode, c.exitCode) << label << r.err;
    EXPECT_EQ(r.out, c.out) << label;
    if (c.exitCode == kNothingToDo) {
      EXPECT_EQ(r.err, "ravuzer dups: no saying stands more than once\n") << label;
    }
  }
  // Looking changes nothing.
  EXPECT_EQ(dir.Read("A.TAG"), kA);
  EXPECT_FALSE(dir.Exists("A.BAK"));
}

TEST_F(CommandTest, DupsDeleteKeepsTheFirstPlaceAndSavesWithBackups) {
  struct Case {
    std::vector<std::string> words;
    std::string aBefore;
    std::string a, b;  // the files afterwards
  } cases[] = {
      {{"dups", "--delete", "A.TAG", "B.TAG"},
       kA,
       kBannerCrLf + "Same here\r\nOnly in A\r\nCaf\x82\r\n",
       // The empty line left at the end is not written, as the editor's save does.
       kBannerCrLf + "only in b\r\n"},
      {{"dups", "B.TAG", "A.TAG", "--delete"}, kA, kBannerCrLf + "Only in A\r\n", kB},
      // Only A's banner is left when every saying of A stands in B before it.
      {{"dups", "B.TAG", "--delete", "A.TAG"},
       kBannerCrLf + "CAF\x90\r\nSame HERE\r\n",
       kBannerCrLf,
       kB},
  };
  for (const Case& c : cases) {
    dir.Write("A.TAG", c.aBefore);
    dir.Write("B.TAG", kB);
    fs::remove(dir / "A.BAK");
    fs::remove(dir / "B.BAK");
    const CommandResult r = RunWords(c.words);
    const std::string label = testing::PrintToString(c.words);
    EXPECT_EQ(r.exitCode, kCommandDone) << label << r.err;
    EXPECT_FALSE(r.out.empty()) << label;  // the places are shown as without --delete
    EXPECT_EQ(dir.Read("A.TAG"), c.a) << label;
    EXPECT_EQ(dir.Read("B.TAG"), c.b) << label;
    // Each changed file has its previous version as its backup; an unchanged one has none.
    EXPECT_EQ(dir.Exists("A.BAK"), c.a != c.aBefore) << label;
    EXPECT_EQ(dir.Exists("B.BAK"), c.b != kB) << label;
    if (c.a != c.aBefore) {
      EXPECT_EQ(dir.Read("A.BAK"), c.aBefore) << label;
      EXPECT_NE(r.err.find("removed "), std::string::npos) << r.err;
    }
    if (c.b != kB) {
      EXPECT_EQ(dir.Read("B.BAK"), kB) << label;
    }
  }
}

TEST_F(CommandTest, DupsDeleteRemovesOnlyLaterPlacesAndKeepsLineOrder) {
  dir.Write("A.TAG", "one\r\ntwo\r\nONE\r\nthree\r\n two\r\nfour\r\none\r\n\r\n");
  const CommandResult r = RunWords({"dups", "--delete", "A.TAG"});
  EXPECT_EQ(r.exitCode, kCommandDone) << r.err;
  EXPECT_EQ(r.out, "A.TAG:1:one\nA.TAG:3:ONE\nA.TAG:7:one\n\nA.TAG:2:two\nA.TAG:5: two\n");
  EXPECT_EQ(dir.Read("A.TAG"), "one\r\ntwo\r\nthree\r\nfour\r\n");
  EXPECT_EQ(r.err, "ravuzer dups: removed 3 from A.TAG; the previous version is A.BAK\n");
  // Done again, nothing is left to do, and the backup stays the version before the first run.
  EXPECT_EQ(RunWords({"dups", "--delete", "A.TAG"}).exitCode, kNothingToDo);
  EXPECT_EQ(dir.Read("A.BAK"), "one\r\ntwo\r\nONE\r\nthree\r\n two\r\nfour\r\none\r\n\r\n");
}

TEST_F(CommandTest, DupsDeleteGoesOnWhenOneFileCannotBeSaved) {
  dir.Write("A.TAG", "x\r\ny\r\nX\r\n");
  dir.Write("B.TAG", "Y\r\nz\r\n");
  int saves = 0;
  // The first save (A.TAG) fails with a full disk; B.TAG is still saved.
  SetReplaceStepHook([&](ReplaceStep step) {
    if (step != ReplaceStep::kCreateTemp) return 0;
    return ++saves == 1 ? ENOSPC : 0;
  });
  const CommandResult r = RunWords({"dups", "--delete", "A.TAG", "B.TAG"});
  SetReplaceStepHook({});
  EXPECT_EQ(r.exitCode, kCommandFailed);
  EXPECT_NE(r.err.find("ravuzer dups: A.TAG: disk full; it was not changed"), std::string::npos)
      << r.err;
  EXPECT_EQ(dir.Read("A.TAG"), "x\r\ny\r\nX\r\n");
  EXPECT_FALSE(dir.Exists("A.BAK"));
  // y's first place is in A, which kept it: every saying still stands somewhere.
  EXPECT_EQ(dir.Read("B.TAG"), "z\r\n");
  EXPECT_EQ(dir.Read("B.BAK"), "Y\r\nz\r\n");
}

TEST_F(CommandTest, DupsUsageAndFailures) {
  dir.Write("A.TAG", "a\r\na\r\n");
  struct Case {
    std::vector<std::string> words;
    int exitCode;
    std::string err;
  } cases[] = {
      {{"dups"}, kUsageError, "ravuzer dups: no PATH given\n"},
      {{"dups", "--remove", "A.TAG"}, kUsageError, "ravuzer dups: unknown option '--remove'\n"},
      {{"dups", "A.TAG", "GONE.TAG"}, kCommandFailed, "ravuzer dups: GONE.TAG: file not found\n"},
  };
  for (const Case& c : cases) {
    const CommandResult r = RunWords(c.words);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.err;
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(dir.Read("A.TAG"), "a\r\na\r\n");
}

// Any file is a tag file: --delete saves it with its backup beside it, as its name gives it, and
// names the backup; a file reached through a link is saved where the link leads.
TEST_F(CommandTest, DupsDeletesFromFilesOfAnyName) {
  fs::create_directory(dir / "real");
  dir.Write("list.txt", "a\r\nA\r\n");
  dir.Write("real/sigs", "a\nb\n");
  fs::create_symlink("real/sigs", dir / "sigs");
  dir.Write("listBAK", "someone else's");
  const CommandResult r = RunWords({"dups", "--delete", "list.txt", "sigs"});
  EXPECT_EQ(r.exitCode, kCommandDone) << r.err;
  EXPECT_EQ(r.out, "list.txt:1:a\nlist.txt:2:A\nsigs:1:a\n");
  const std::string real = fs::canonical(dir / "real").string();
  EXPECT_EQ(r.err,
            "ravuzer dups: removed 1 from list.txt; the previous version is list.BAK\n"
            "ravuzer dups: removed 1 from sigs; the previous version is " +
                real + "/sigs.BAK\n");
  EXPECT_EQ(dir.Read("list.txt"), "a\r\n");
  EXPECT_EQ(dir.Read("list.BAK"), "a\r\nA\r\n");
  EXPECT_EQ(dir.Read("real/sigs"), "b\n");
  EXPECT_EQ(dir.Read("real/sigs.BAK"), "a\nb\n");
  EXPECT_TRUE(fs::is_symlink(dir / "sigs"));
  EXPECT_FALSE(dir.Exists("sigs.BAK"));
  EXPECT_EQ(dir.Read("listBAK"), "someone else's");
}

TEST_F(CommandTest, DupsComparesUtf8AndCp437Files) {
  dir.Write("A.TAG", "Caf\x82\r\n");
  dir.Write("U.TAG", "CAF\u00C9\n\u00DCber\n\u00FCBER\n");
  const CommandResult r = RunWords({"dups", "A.TAG", "U.TAG"});
  EXPECT_EQ(r.out, "A.TAG:1:Café\nU.TAG:1:CAFÉ\n\nU.TAG:2:Über\nU.TAG:3:üBER\n");
  EXPECT_EQ(RunWords({"dups", "--delete", "U.TAG", "A.TAG"}).exitCode, kCommandDone);
  EXPECT_EQ(dir.Read("U.TAG"), "CAF\u00C9\n\u00DCber\n");
  EXPECT_EQ(dir.Read("A.TAG"), kBannerCrLf);
}

// A precomposed and a decomposed é are the same saying, within a file and across encodings.
TEST_F(CommandTest, DupsTakesCanonicallyEquivalentSayingsAsTheSame) {
  dir.Write("A.TAG", "\x82t\x82\r\n");
  dir.Write("U.TAG", "e\u0301te\u0301\n\u00C9T\u00C9\nete\n");
  const CommandResult r = RunWords({"dups", "A.TAG", "U.TAG"});
  EXPECT_EQ(r.out, "A.TAG:1:été\nU.TAG:1:e\u0301te\u0301\nU.TAG:2:ÉTÉ\n");
}

}  // namespace
