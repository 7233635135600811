/*
 * Checks how a command line is sorted before the program acts on it: either it is answered at once
 * with text and an exit code, or its words are handed on. Two tables of argument lists go through
 * HandleOptions, one for help, version and usage errors, the other for the chosen encoding and the
 * words left over. The last test takes the help text from the same call and measures it against a
 * terminal screen.
 */
#include "shell/options.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// The order of the words decides between two answers: "-x" before "--help" is an unknown option,
// while "piks" before "--help" is reported as a mistyped command. The mistyped rows count on a
// working directory with no entry of that name, as their message says.
TEST(Options, HelpVersionAndUnknownOptions) {
  struct Case {
    std::vector<std::string> args;
    // True when the call itself gives the answer: exit code 0 for help and version, 2 for a usage
    // error.
    bool handled;
    int exitCode;
    // Only the beginning of the text, so a row need not repeat the whole help or command list.
    std::string outStart;
    std::string errStart;
  } cases[] = {
      {{"--help"}, true, 0, "Usage: ravuzer [/43 | /50] [DIRECTORY | TAGFILE]\n", ""},
      {{"sigs/", "-h"}, true, 0, "Usage:", ""},
      // A command answers its own --help; a word meant as a command that names nothing is a
      // usage error naming the commands and the nearest one.
      {{"pick", "--help"}, false, 0, "", ""},
      {{"stat", "FUNNY.TAG"},
       true,
       2,
       "",
       "ravuzer: 'stat' is not a command, nor a file or directory here; did you mean 'stats'?\n"
       "The commands: pick, add, dups, stats, import, export, find, take.\n"},
      {{"/50", "piks", "--help"},
       true,
       2,
       "",
       "ravuzer: 'piks' is not a command, nor a file or "
       "directory here; did you mean 'pick'?\n"},
      {{"dpus"},
       true,
       2,
       "",
       "ravuzer: 'dpus' is not a command, nor a file or directory here; "
       "did you mean 'dups'?\n"},
      {{"zzzz", "-x"},
       true,
       2,
       "",
       "ravuzer: 'zzzz' is not a command, nor a file or directory "
       "here\nThe commands:"},
      {{"FUNNY", "sigs/"}, false, 0, "", ""},
      {{"--version"}, true, 0, "ravuzer ", ""},
      {{"--frobnicate"}, true, 2, "", "ravuzer: unknown option '--frobnicate'"},
      {{"-x", "--help"}, true, 2, "", "ravuzer: unknown option '-x'"},
      {{"-x", "pick"}, true, 2, "", "ravuzer: unknown option '-x'"},
      {{"--encoding"}, true, 2, "", "ravuzer: use --encoding=NAME, such as --encoding=latin1"},
      {{"--encoding", "utf-8"}, true, 2, "", "ravuzer: use --encoding=NAME"},
      {{"--encoding=no-such-set"},
       true,
       2,
       "",
       "ravuzer: unknown encoding 'no-such-set': use cp437, utf-8 or a character set that iconv"},
      {{"pick", "--encoding=", "A.TAG"}, true, 2, "", "ravuzer: unknown encoding ''"},
      {{"/50", "sigs/"}, false, 0, "", ""},
      {{}, false, 0, "", ""},
  };
  for (const Case& c : cases) {
    OptionsResult r = HandleOptions(c.args);
    std::string label = testing::PrintToString(c.args);
    EXPECT_EQ(r.handled, c.handled) << label;
    EXPECT_EQ(r.exitCode, c.exitCode) << label;
    // An empty start matches whatever was printed; the check on handled rows below is what catches
    // text in the wrong stream.
    EXPECT_EQ(r.out.substr(0, c.outStart.size()), c.outStart) << label;
    EXPECT_EQ(r.err.substr(0, c.errStart.size()), c.errStart) << label;
    if (c.handled) {
      // Exactly one of the two streams has text: help and version in out, errors in err.
      EXPECT_NE(r.out.empty(), r.err.empty()) << label;
    } else {
      // None of the unhandled rows here has an --encoding to take out, so the words must come back
      // unchanged.
      EXPECT_EQ(r.rest, c.args) << label;
    }
  }
}

TEST(Options, EncodingAndTheArgumentsLeft) {
  using Args = std::vector<std::string>;
  struct Case {
    Args args;
    // Empty when no --encoding was meant for the program, as when it stands after a command's
    // "--".
    std::optional<NamedEncoding> encoding;
    Args rest;
  } cases[] = {
      {{"--encoding=cp437", "/50", "sigs/"}, Encoding::kCp437, {"/50", "sigs/"}},
      {{"sigs/", "--encoding=UTF-8"}, Encoding::kUtf8, {"sigs/"}},
      {{"--encoding=utf8"}, Encoding::kUtf8, {}},
      // Any other character set of the C library's converter is held as UTF-8.
      {{"--encoding=latin1"}, NamedEncoding(Encoding::kUtf8, "latin1"), {}},
      {{"--encoding=KOI8-R"}, NamedEncoding(Encoding::kUtf8, "KOI8-R"), {}},
      {{"--encoding=cp1252"}, NamedEncoding(Encoding::kUtf8, "cp1252"), {}},
      {{"--encoding=utf-8", "--encoding=cp437"}, Encoding::kCp437, {}},  // the last one holds
      // A command's words are its own, options and all, before and after its "--".
      {{"--encoding=utf-8", "pick", "-m", "x", "A.TAG"},
       Encoding::kUtf8,
       {"pick", "-m", "x", "A.TAG"}},
      {{"pick", "-n", "5", "--encoding=cp437", "tags/"},
       Encoding::kCp437,
       {"pick", "-n", "5", "tags/"}},
      {{"add", "A.TAG", "--", "--encoding=cp437", "-h"},
       std::nullopt,
       {"add", "A.TAG", "--", "--encoding=cp437", "-h"}},
      // For the program, "--" only ends the options: a directory may begin with "-".
      {{"--", "-dir/"}, std::nullopt, {"-dir/"}},
      {{"pick"}, std::nullopt, {"pick"}},
  };
  for (const Case& c : cases) {
    const OptionsResult r = HandleOptions(c.args);
    const std::string label = testing::PrintToString(c.args);
    // The error text joins the label, so a row refused by mistake shows the reason.
    EXPECT_FALSE(r.handled) << label << r.err;
    EXPECT_EQ(r.encoding, c.encoding) << label;
    // Order counts: "pick -n 5 --encoding=cp437 tags/" must leave "pick -n 5 tags/", with only the
    // encoding word gone.
    EXPECT_EQ(r.rest, c.rest) << label;
  }
}

TEST(Options, HelpDescribesEveryCommandInATerminalOf24Rows) {
  const std::string help = HandleOptions({"--help"}).out;
  for (const char* command :
       {"pick [-cef] [-m TEXT] [-l N] [-n N] [-o FILE] [N%] PATH...", "add FILE TEXT...",
        "dups [--delete] PATH...", "stats PATH...", "import [-o FILE] SOURCE...",
        "export [--fortune] PATH...", "--encoding=E", "Exit status"})
    EXPECT_NE(help.find(command), std::string::npos) << command;
  std::istringstream lines(help);
  int rows = 0;
  // Counts a last line without a line end too, while a final line end adds no row. The width is in
  // bytes, which equals columns as long as the help is plain ASCII.
  for (std::string line; std::getline(lines, line); ++rows) EXPECT_LE(line.size(), 80u) << line;
  EXPECT_LE(rows, 23);  // with the shell's prompt line above it
}

}  // namespace
