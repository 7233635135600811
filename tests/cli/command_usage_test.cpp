// What every command shares: its own help for -h and --help, "-" for standard input wherever
// sayings are read, and standard output that cannot be written, said with the reason.
#include <gtest/gtest.h>

#include <cerrno>

#include "cli/command_fixture.h"

namespace {

TEST_F(CommandTest, EveryCommandAnswersItsOwnHelp) {
  dir.Write("A.TAG", "Alpha\r\n");
  for (const char* command : {"pick", "add", "dups", "stats", "import", "export"}) {
    for (const char* help : {"-h", "--help"}) {
      // The help word comes after a file name on purpose: add would otherwise have it as a saying
      // to write, and the check of A.TAG at the end shows that no command changed the file.
      const CommandResult r = RunWords({command, "A.TAG", help});
      const std::string label = std::string(command) + " " + help;
      EXPECT_EQ(r.exitCode, kCommandDone) << label << r.err;
      // rfind with position 0 can match only at the very start, so nothing may be printed ahead of
      // the usage line.
      EXPECT_EQ(r.out.rfind("Usage: ravuzer " + std::string(command) + " ", 0), 0u) << label;
      EXPECT_NE(r.out.find("Exit status"), std::string::npos) << label;
      EXPECT_EQ(r.err, "") << label;
      for (std::size_t at = 0, next; at < r.out.size(); at = next + 1) {
        next = r.out.find('\n', at);
        EXPECT_LE(next - at, 80u) << label;
      }
    }
  }
  EXPECT_EQ(dir.Read("A.TAG"), "Alpha\r\n");
}

// The cases cover "-" alone, given twice, and on either side of a file. In the dups case "alpha"
// and "Alpha" count as the same saying, and the copies are listed in the order of the paths, with
// "-" as the name of standard input.
TEST_F(CommandTest, StandardInputIsAPathOfEveryCommandThatReadsSayings) {
  dir.Write("A.TAG", "Alpha\r\n");
  struct Case {
    std::vector<std::string> words;
    std::string input;
    int exitCode;
    std::string out;
  } cases[] = {
      {{"pick", "-"}, "Only one\n", kCommandDone, "Only one\n"},
      {{"pick", "-m", "two", "-", "-"}, "One\nTwo\n", kCommandDone, "Two\n"},
      {{"export", "A.TAG", "-"}, "Caf\xC3\xA9\r\n", kCommandDone, "Alpha\nCaf\u00E9\n"},
      {{"export", "--fortune", "-"}, "", kNothingToDo, ""},
      {{"dups", "-", "A.TAG"}, "alpha\n", kCommandDone, "-:1:alpha\nA.TAG:1:Alpha\n"},
      {{"stats", "-"},
       "One\nTwo\n",
       kCommandDone,
       " sayings duplicates shortest longest    mean  encoding line ends file\n"
       "       2          0        3       3     3.0  CP437    LF        -\n"
       "       2          0        3       3     3.0  CP437    LF        (all)\n"},
  };
  for (const Case& c : cases) {
    CommandSetting setting;
    setting.input = c.input;
    const CommandResult r = RunWords(c.words, setting);
    EXPECT_EQ(r.exitCode, c.exitCode) << testing::PrintToString(c.words) << r.err;
    EXPECT_EQ(r.out, c.out) << testing::PrintToString(c.words);
  }
  CommandSetting setting;
  setting.input = "Alpha\n";
  // Deleting means writing the path back, which standard input does not allow; one "-" among the
  // paths is enough for a usage error, though A.TAG could be changed.
  const CommandResult r = RunWords({"dups", "--delete", "A.TAG", "-"}, setting);
  EXPECT_EQ(r.exitCode, kUsageError);
  EXPECT_EQ(r.err.rfind("ravuzer dups: --delete cannot change standard input (-)\n", 0), 0u);
}

TEST_F(CommandTest, OutputThatCannotBeWrittenFailsWithTheReason) {
  dir.Write("A.TAG", "Alpha\r\n");
  for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
           {"pick", "--help"}, {"pick", "A.TAG"}, {"export", "A.TAG"}, {"stats", "A.TAG"}}) {
    std::string err;
    // The run is built by hand rather than through RunWords so that its writer can fail.
    const CommandRun run{
        .name = words[0],
        .args = {words.begin() + 1, words.end()},
        .encoding = std::nullopt,
        .charset = Charset::kUtf8,
        .writeOut =
            [](std::string_view) {
              // errno must be set before the writer returns false, since the expected message ends
              // with the system's text for ENOSPC.
              errno = ENOSPC;
              return false;
            },
        .writeErr = [&](std::string_view bytes) { err += bytes; },
        .readInPart =
            [](std::string& bytes) {
              // An empty part with a true result means the end of input, not a failure to read.
              bytes.clear();
              return true;
            },
        .randomSeed = 1,
    };
    // The second word is the label because pick is run twice, once for its help and once on a
    // file.
    EXPECT_EQ(RunCommand(run), kCommandFailed) << words[1];
    EXPECT_EQ(err, "ravuzer " + words[0] + ": cannot write to standard output: No space left on " +
                       "device\n")
        << words[1];
  }
}

}  // namespace
