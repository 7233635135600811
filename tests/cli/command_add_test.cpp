// ravuzer add: sayings added at the end of a tag file in its encoding, duplicates refused
// (ignoring case and blanks at the ends), a character the file cannot hold refusing everything,
// a missing file made as the editor makes one, and the save with its backup.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>

#include "cli/add.h"
#include "cli/command_fixture.h"
#include "cli/notices.h"
#include "files/file_replace.h"
#include "support/file_faults.h"

namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

const std::string kBefore = kBannerCrLf + "Old one\r\nCaf\x82 \x84 la\r\n";

TEST_F(CommandTest, AddPutsNewSayingsAtTheEndAndRefusesDuplicates) {
  struct Case {
    std::string name;
    std::string before;  // "" for no file
    std::vector<std::string> texts;
    std::string input;  // standard input, for "-"
    int exitCode;
    std::string after;              // the file's bytes afterwards
    std::vector<std::string> said;  // lines standard error must hold
  } cases[] = {
      {"new", kBefore, {"New one"}, "", kCommandDone, kBefore + "New one\r\n", {}},
      {"the file's encoding",
       kBefore,
       {"Tr\u00E8s bien", "\u2554\u2550\u2557"},
       "",
       kCommandDone,
       kBefore + "Tr\x8A"
                 "s bien\r\n\xC9\xCD\xBB\r\n",
       {}},
      {"duplicate ignoring case and blanks",
       kBefore,
       {"  OLD ONE ", "CAF\u00C9 \u00C4 LA"},
       "",
       kNothingToDo,
       kBefore,
       {"already in A.TAG, not added:   OLD ONE ", "already in A.TAG, not added: CAFÉ Ä LA",
        "nothing new to add to A.TAG"}},
      {"some new, some not",
       kBefore,
       {"old one", "Fresh", "fresh "},
       "",
       kCommandDone,
       kBefore + "Fresh\r\n",
       {"already in A.TAG", "given twice, added once: fresh "}},
      {"no sayings",
       kBefore,
       {"", "   ", "?", "Scribblemark 2, your way to one-liner stardom"},
       "",
       kNothingToDo,
       kBefore,
       {"not a saying, not added: ", "not a saying, not added: ?"}},
      {"after the last line that is not empty",
       "One\r\n\r\n\r\n",
       {"Two"},
       "",
       kCommandDone,
       "One\r\nTwo\r\n",
       {}},
      {"a blank line stays",
       "One\r\n  \r\n",
       {"Two"},
       "",
       kCommandDone,
       "One\r\n  \r\nTwo\r\n",
       {}},
      {"a last line without its end",
       "One\r\nTwo",
       {"Three"},
       "",
       kCommandDone,
       "One\r\nTwo\r\nThree\r\n",
       {}},
      {"standard input",
       kBefore,
       {"-", "Last"},
       "From input\r\n\nold one\nSecond line",
       kCommandDone,
       kBefore + "From input\r\nSecond line\r\nLast\r\n",
       {"already in A.TAG"}},
      {"a missing file is made with the banner",
       "",
       {"First"},
       "",
       kCommandDone,
       kBannerCrLf + "First\r\n",
       {}},
      {"a missing file in UTF-8 when CP437 lacks a character",
       "",
       {"Caf\u00E9", "5 \u20AC"},
       "",
       kCommandDone,
       kBannerCrLf + "Caf\u00E9\r\n5 \u20AC\r\n",
       {}},
  };
  for (const Case& c : cases) {
    fs::remove(dir / "A.TAG");
    fs::remove(dir / "A.BAK");
    if (!c.before.empty()) dir.Write("A.TAG", c.before);
    std::vector<std::string> words{"add", "A.TAG"};
    words.insert(words.end(), c.texts.begin(), c.texts.end());
    CommandSetting setting;
    setting.input = c.input;
    const CommandResult r = RunWords(words, setting);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    EXPECT_EQ(dir.Read("A.TAG"), c.after) << c.name;
    for (const std::string& line : c.said)
      EXPECT_NE(r.err.find("ravuzer add: " + line), std::string::npos) << c.name << ": " << r.err;
    // The previous version is the backup whenever the file changed, and only then.
    const bool changed = !c.before.empty() && c.after != c.before;
    EXPECT_EQ(dir.Exists("A.BAK"), changed) << c.name;
    if (changed) {
      EXPECT_EQ(dir.Read("A.BAK"), c.before) << c.name;
    }
    EXPECT_EQ(r.out, "") << c.name;
  }
}

TEST_F(CommandTest, AddRefusesWhatTheFileCannotHoldAndWritesNothing) {
  struct Case {
    std::vector<std::string> texts;
    std::string said;
  } cases[] = {
      {{"Fine", "5 \u20AC", "Also fine"}, "A.TAG is CP437, which has no €: 5 €"},
      {{"Fine", "emoji \U0001F600"}, "A.TAG is CP437, which has no \U0001F600"},
      {{"two\nlines"}, "a saying is one line: two◙lines"},
      {{"a\rb"}, "a saying is one line: a♪b"},
  };
  for (const Case& c : cases) {
    dir.Write("A.TAG", kBefore);
    std::vector<std::string> words{"add", "A.TAG"};
    words.insert(words.end(), c.texts.begin(), c.texts.end());
    const CommandResult r = RunWords(words);
    EXPECT_EQ(r.exitCode, kCommandFailed) << c.said;
    EXPECT_NE(r.err.find("ravuzer add: " + c.said), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing was added to A.TAG"), std::string::npos) << r.err;
    // A character beyond CP437 is refused naming the way to convert the file.
    const bool beyond = c.said.find(", which has no") != std::string::npos;
    EXPECT_EQ(r.err.find("convert A.TAG to UTF-8 first") != std::string::npos, beyond) << r.err;
    EXPECT_EQ(dir.Read("A.TAG"), kBefore);
    EXPECT_FALSE(dir.Exists("A.BAK"));
  }
  // A UTF-8 file holds every character: what it refuses is a control character in a saying.
  dir.Write("U.TAG", "caf\u00E9\n");
  const CommandResult tab = RunWords({"add", "U.TAG", "tab\there"});
  EXPECT_EQ(tab.exitCode, kCommandFailed);
  EXPECT_NE(tab.err.find("ravuzer add: U.TAG is UTF-8, whose sayings hold no control character "
                         "such as U+0009: tab\u25CBhere\n"),
            std::string::npos)
      << tab.err;
  EXPECT_EQ(dir.Read("U.TAG"), "caf\u00E9\n");
  // A text that is not text in the locale's charset: in the C locale, any byte above 127.
  dir.Write("A.TAG", kBefore);
  CommandSetting ascii;
  ascii.charset = Charset::kLocale;
  const CommandResult r = RunWords({"add", "A.TAG", "caf\xC3\xA9"}, ascii);
  EXPECT_EQ(r.exitCode, kCommandFailed);
  EXPECT_NE(r.err.find("not text in the locale's character set: caf\\xC3\\xA9\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(dir.Read("A.TAG"), kBefore);
}

// A CP437 file of plain ASCII becomes UTF-8 for a character CP437 cannot hold; nothing else in
// it changes.
TEST_F(CommandTest, AddMakesAFileOfPlainAsciiUtf8ForItsCharacters) {
  const std::string before = kBannerCrLf + "Old one\r\nCafe\r\n";
  dir.Write("A.TAG", before);
  const CommandResult r = RunWords({"add", "A.TAG", "5 \u20AC and \U0001F600", "Old ONE"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(dir.Read("A.TAG"), before + "5 \u20AC and \U0001F600\r\n");
  EXPECT_EQ(dir.Read("A.BAK"), before);
}

TEST_F(CommandTest, AddUsageErrors) {
  dir.Write("A.TAG", kBefore);
  fs::create_directory(dir / "adir");
  struct Case {
    std::vector<std::string> words;
    int exitCode;
    std::string said;
  } cases[] = {
      {{"add"}, kUsageError, "FILE and a TEXT are needed"},
      {{"add", "A.TAG"}, kUsageError, "FILE and a TEXT are needed"},
      {{"add", "NO/SUCH/DIR.TAG", "x"}, kCommandFailed, "NO/SUCH/DIR.TAG: path not found"},
      {{"add", "adir", "x"}, kCommandFailed, "adir: is a directory"},
  };
  for (const Case& c : cases) {
    const CommandResult r = RunWords(c.words);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.said;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  }
  EXPECT_EQ(dir.Read("A.TAG"), kBefore);
  EXPECT_TRUE(fs::is_empty(dir / "adir"));
  // A text may begin with "-"; "--" ends the options, here none.
  EXPECT_EQ(RunWords({"add", "A.TAG", "-- Anonymous", "--", "-x"}).exitCode, kCommandDone);
  EXPECT_EQ(dir.Read("A.TAG"), kBefore + "-- Anonymous\r\n-x\r\n");
}

// Every file under the directory, by its path there, as its bytes.
std::map<std::string, std::string> FilesUnder(const std::string& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(directory))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), directory).string()] = ReadFileBytes(entry.path().string());
  return files;
}

// Any file may be a tag file: its backup is its name with its extension replaced by BAK, or with
// .BAK added, in its own directory, and no other file is touched; in particular not the one the
// last three letters replaced by BAK would name ("sBAK" for sigs).
TEST_F(CommandTest, AddTakesAFileOfAnyNameAndKeepsItsBackupBesideIt) {
  const std::string old = "An old one\n";
  struct Case {
    std::string file;
    std::string backup;  // "" for a new file
    std::string said;    // on standard error
  } cases[] = {
      {"sigs", "sigs.BAK", ""},
      {"taglines.txt", "taglines.BAK", ""},
      {"notes.md", "notes.BAK", ""},
      {"sub/quotes", "sub/quotes.BAK", ""},
      {"sub.d/FUNNY", "sub.d/FUNNY.BAK", ""},
      // The usual backup would be the file itself.
      {"OLD.BAK", "OLD.BAK.BAK", "ravuzer add: OLD.BAK saved; its backup is OLD.BAK.BAK\n"},
      {"sub/fresh", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir here{true};
    fs::create_directory(here / "sub");
    fs::create_directory(here / "sub.d");
    for (const char* name :
         {"sigs", "taglines.txt", "notes.md", "sub/quotes", "sub.d/FUNNY", "OLD.BAK"})
      here.Write(name, old);
    // What a backup rule that cut names short would hit.
    for (const char* name : {"sBAK", "taglinesBAK", "notesBAK", "sub/quBAK", "sub.BAK", "OBAK"})
      here.Write(name, "someone else's\n");
    auto expected = FilesUnder(here.Path());

    const CommandResult r = RunWords({"add", c.file, "A new one"});
    EXPECT_EQ(r.exitCode, kCommandDone) << r.err;
    EXPECT_EQ(r.err, c.said);
    expected[c.file] = c.backup.empty() ? kBannerCrLf + "A new one\r\n" : old + "A new one\n";
    if (!c.backup.empty()) expected[c.backup] = old;
    EXPECT_EQ(FilesUnder(here.Path()), expected);
  }
}

TEST_F(CommandTest, AddLeavesTheFileAsItWasWhenTheSaveFails) {
  dir.Write("A.TAG", kBefore);
  SetReplaceStepHook([](ReplaceStep step) { return step == ReplaceStep::kWriteTemp ? ENOSPC : 0; });
  const CommandResult r = RunWords({"add", "A.TAG", "New"});
  SetReplaceStepHook({});
  EXPECT_EQ(r.exitCode, kCommandFailed);
  EXPECT_NE(r.err.find("ravuzer add: A.TAG: disk full; nothing was added"), std::string::npos)
      << r.err;
  EXPECT_EQ(dir.Read("A.TAG"), kBefore);
  EXPECT_FALSE(dir.Exists("A.BAK"));
}

TEST_F(CommandTest, AddWritesUtf8AndLfFilesInTheirOwnFormat) {
  const std::string before = "Caf\u00E9\n\u65E5\u672C\n";
  dir.Write("U.TAG", before);
  const CommandResult r = RunWords({"add", "U.TAG", "CAF\u00C9", "5 \u20AC"});
  EXPECT_EQ(r.exitCode, kCommandDone) << r.err;
  EXPECT_NE(r.err.find("already in U.TAG, not added: CAFÉ"), std::string::npos) << r.err;
  EXPECT_EQ(dir.Read("U.TAG"), before + "5 \u20AC\n");
  EXPECT_EQ(dir.Read("U.BAK"), before);
}

}  // namespace

namespace {

// Runs add on standard input made on the fly: `copies` times the line, then the others once.
CommandResult AddFromGeneratedInput(const std::string& file, const std::string& line,
                                    std::size_t copies, const std::vector<std::string>& others) {
  CommandResult result;
  std::size_t given = 0;
  std::size_t other = 0;
  const CommandRun run{
      .name = "add",
      .args = {file, "-"},
      .encoding = std::nullopt,
      .charset = Charset::kUtf8,
      .writeOut = [](std::string_view) { return true; },
      .writeErr = [&](std::string_view bytes) { result.err += bytes; },
      .readInPart =
          [&](std::string& bytes) {
            bytes.clear();
            while (given < copies && bytes.size() + line.size() < kInputPartBytes) {
              bytes += line;
              ++given;
            }
            if (bytes.empty() && other < others.size()) bytes = others[other++];
            return true;
          },
      .randomSeed = 1,
  };
  result.exitCode = RunCommand(run);
  return result;
}

TEST_F(CommandTest, AddOfAMillionRepeatsNamesAFewAndCountsTheRest) {
  dir.Write("R.TAG", File({"Already here"}));
  const CommandResult result = AddFromGeneratedInput("R.TAG", "Said again and again\n", 1'000'000,
                                                     {"Already here\n", "New at last\n"});
  EXPECT_EQ(result.exitCode, kCommandDone);
  EXPECT_EQ(dir.Read("R.TAG"), File({"Already here", "Said again and again", "New at last"}));
  std::string said;
  for (std::size_t i = 0; i < kMostNoticesSaid; ++i)
    said += "ravuzer add: given twice, added once: Said again and again\n";
  said += "ravuzer add: and 999,989 more given twice\n";
  said += "ravuzer add: already in R.TAG, not added: Already here\n";
  EXPECT_EQ(result.err, said);
}

// Memory in proportion to what is kept: a gigabyte of one line given to add in a process that
// may map only 64 MB more than it has.
TEST_F(CommandTest, AddHoldsWhatItKeepsOfStandardInputNotAllOfIt) {
#ifdef RAVUZER_SANITIZER_ALLOCATOR
  GTEST_SKIP() << "the sanitizers' allocator maps more than the limit allows";
#else
  dir.Write("M.TAG", File({"One"}));
  const int status = RunInChild([&] {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    unsigned long long pages = 0;
    const bool read = f && std::fscanf(f, "%llu", &pages) == 1;
    if (f) std::fclose(f);
    const rlimit limit{pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (64 << 20),
                       RLIM_INFINITY};
    if (!read || setrlimit(RLIMIT_AS, &limit) != 0) return 200;
    const std::string line = "A line of standard input that comes again and again\n";
    return AddFromGeneratedInput("M.TAG", line, (std::size_t{1} << 30) / line.size(), {}).exitCode;
  });
  ASSERT_NE(status, 200) << "the address space could not be limited";
  EXPECT_EQ(status, kCommandDone);
  EXPECT_EQ(dir.Read("M.TAG"),
            File({"One", "A line of standard input that comes again and again"}));
#endif
}

}  // namespace
