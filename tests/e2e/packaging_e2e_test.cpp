// The program as a user installs and first runs it: --help, --version and a bad option, the main
// screen on the terminals people use, the program installed under a prefix and started from an
// empty directory, the Debian package and the man page.
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/program_steps.h"
#include "e2e/tmux_session.h"
#include "support/program_texts.h"
#include "support/temp_dir.h"
#include "terminal/cell_look.h"

namespace {

// The single quotes keep a path with spaces one word in the shell lines built from it; a path that
// itself holds a single quote would break them.
const std::string kRavuzer = std::string("'") + RAVUZER_EXE + "'";
// Goes in front of a program call and ends in "&&": if the copy fails the program does not start,
// and the test then fails in its wait for the menu help line.
const std::string kWithScreenFile = std::string("cp '") + RAVUZER_SCREEN_FILE + "' RAVUZER.SCR && ";
// In screen order, since tests use the position: entry i is expected on row 3 + i, so the first on
// row 3 and the sixth on row 8.
const std::vector<std::string> kMenuItems = {"Edit .TAG file",   "Clone .TAG file",
                                             "Rename .TAG file", "Delete .TAG file",
                                             "Switch Directory", "Quit RAVUZER"};
// The menu window's entries start in this column, the first one on row 3.
constexpr int kMenuColumn = 55;

// Splits at newlines and drops them. A final newline adds no empty line, so "a\nb\n" gives two
// lines and an empty text none; blank lines in between are kept.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A value of the build tree's CMake cache, such as the cmake it was configured with.
std::string CacheValue(const std::string& name) {
  // If the cache can't be opened the loop below never runs, and the caller gets the empty string
  // as for a name that isn't there.
  std::ifstream cache(std::string(RAVUZER_BINARY_DIR) + "/CMakeCache.txt");
  // An entry reads NAME:TYPE=VALUE. The colon added to the name keeps a longer name with the same
  // beginning from matching, and the cut is at the first "=", so a value may hold further ones:
  // CMAKE_BUILD_TYPE:STRING=Debug gives "Debug".
  for (std::string line; std::getline(cache, line);)
    if (line.rfind(name + ":", 0) == 0) return line.substr(line.find('=') + 1);
  // Stands for a missing entry as well as an empty one. Tests that run the value as a command
  // assert first that it isn't empty.
  return "";
}

// The result of one RunDetached call. It holds the output itself, so it stays valid when a later
// run in the same directory overwrites the files.
struct Outcome {
  int status = -1;
  std::string out, err;
};

// Runs a shell command outside any terminal: no controlling terminal, no standard input.
Outcome RunDetached(const std::string& command, const TempDir& dir) {
  // The command goes to an inner shell as one quoted word, so the redirections cover all of it,
  // even a chain with "&&". With -w setsid waits for the command and hands on its exit status;
  // without it the output could be read too early.
  std::string line = "setsid -w sh -c " + ShellQuoted(command) + " </dev/null >" +
                     ShellQuoted(dir / "out") + " 2>" + ShellQuoted(dir / "err");
  int status = std::system(line.c_str());
  Outcome run;
  // std::system returns a wait status, not an exit code. A shell that didn't exit normally gives
  // -1, which no real exit code (0 to 255) can equal.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = dir.Read("out");
  run.err = dir.Read("err");
  return run;
}

// The name goes into the shell line unquoted, so it must be a plain word. Tests use this to skip,
// or leave out a step, where a tool isn't installed.
bool HaveCommand(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

using Cells = std::vector<std::vector<PaneCell>>;

// What a cell of the pane looks like, blinking aside.
Look LookOf(const Cells& cells, int row, int col) {
  // Rows and columns count from 1 as on the screen: row 3, column 55 is cells[2][54]. With at() a
  // capture that is too small throws and fails the test instead of reading past the end.
  const PaneCell& cell =
      cells.at(static_cast<std::size_t>(row - 1)).at(static_cast<std::size_t>(col - 1));
  return {.foreground = cell.fg, .background = cell.bg, .bold = cell.bold, .reverse = cell.reverse};
}

// For failure messages only, for example "fg -1 bg -1 reverse", where -1 is the terminal's own
// colour.
std::string Describe(const Look& look) {
  return "fg " + std::to_string(look.foreground) + " bg " + std::to_string(look.background) +
         (look.bold ? " bold" : "") + (look.reverse ? " reverse" : "");
}

// Text stands out from its background: in colours that differ, or in the terminal's own ones.
bool Readable(const Look& look) {
  // The terminal's own two colours are both reported as -1 though they are different colours, so
  // the comparison below would wrongly call them unreadable.
  if (look.foreground == -1 && look.background == -1) return true;
  return look.foreground != look.background;
}

class PackagingE2e : public TmuxTest {};

// Runs each case twice. The detached run is checked against the table, and its output is then the
// expected text for the run in a terminal, so both must answer alike.
TEST_F(PackagingE2e, HelpVersionAndABadOptionAnswerOnTheirStreamsWithoutTheScreen) {
  struct Case {
    std::string args;
    int exitCode;
    std::string outStart;  // standard output begins with this
    std::string errStart;  // standard error begins with this
  };
  // Taken from the build tree so that the expected text follows the project's version without a
  // change here.
  const std::string version = CacheValue("CMAKE_PROJECT_VERSION");
  ASSERT_FALSE(version.empty());
  const std::vector<Case> cases = {
      {"--help", 0, "Usage: ravuzer [/43 | /50] [DIRECTORY | TAGFILE]\n", ""},
      {"--version", 0, "ravuzer " + version + "\n", ""},
      {"--frobnicate", 2, "", "ravuzer: unknown option '--frobnicate'\n"},
      {"/50 -x", 2, "", "ravuzer: unknown option '-x'\n"},
  };
  for (const Case& c : cases) {
    // Without a terminal at all: a program that set up the screen first could not answer.
    TempDir dir;
    Outcome run = RunDetached(kRavuzer + " " + c.args, dir);
    EXPECT_EQ(run.status, c.exitCode) << c.args << ": " << run.err;
    EXPECT_EQ(run.out.substr(0, c.outStart.size()), c.outStart) << c.args;
    EXPECT_EQ(run.err.substr(0, c.errStart.size()), c.errStart) << c.args;
    // An empty expected start matches any output in the prefix checks above. These two lines make
    // it mean that the stream stays silent, and a non-empty one that it doesn't.
    EXPECT_EQ(run.out.empty(), c.outStart.empty()) << c.args;
    EXPECT_EQ(run.err.empty(), c.errStart.empty()) << c.args;
    EXPECT_EQ(run.out.find('\033'), std::string::npos) << c.args << ": escape sequences in output";
    for (const std::string& line : Lines(run.out))
      EXPECT_LE(line.size(), 80u) << c.args << ": wider than the terminal: " << line;

    // In a terminal: the text stands below the shell's last line, the screen otherwise untouched.
    TmuxSession session(kRavuzer + " " + c.args + " 2>err");
    std::optional<int> code = session.WaitForExit();
    ASSERT_TRUE(code.has_value()) << c.args << "\n" << session.Screen();
    EXPECT_EQ(*code, c.exitCode) << c.args;
    std::vector<std::string> rows = session.Capture();
    std::vector<std::string> expected = {TmuxSession::kReadyLine};
    for (std::string line : Lines(run.out)) {
      // Trailing blanks are taken off before the comparison with the captured rows. For a line of
      // blanks only, npos + 1 wraps to 0 and the whole line is erased.
      line.erase(line.find_last_not_of(' ') + 1);
      expected.push_back(line);
    }
    // Rows below the expected text aren't compared. If the capture is the shorter one it keeps its
    // size, and the comparison fails on the length.
    rows.resize(std::min(rows.size(), expected.size()));
    EXPECT_EQ(rows, expected) << c.args << "\n" << session.Screen();
    EXPECT_EQ(ReadFileBytes(session.WorkDir() + "/err"), run.err) << c.args;
    EXPECT_EQ(session.TtyAfter(), session.TtyBefore()) << c.args;
  }
}

TEST_F(PackagingE2e, MainScreenWorksOnEveryKindOfTerminal) {
  struct Case {
    std::string name;
    std::string term;
    std::string lang;
    bool noColor;
    bool colours;  // the cells carry colours (else reverse and bold only)
  };
  const std::vector<Case> cases = {
      {"256 colours", "xterm-256color", "C.UTF-8", false, true},
      {"tmux", "tmux-256color", "C.UTF-8", false, true},
      {"screen", "screen", "C.UTF-8", false, true},
      {"16 colours", "rxvt-unicode", "C.UTF-8", false, true},
      {"8 colours", "xterm", "C.UTF-8", false, true},
      {"monochrome terminal", "vt100", "C.UTF-8", false, false},
      {"Linux console", "linux", "C.UTF-8", false, true},
      {"NO_COLOR", "xterm-256color", "C.UTF-8", true, false},
      {"no UTF-8", "xterm-256color", "C", false, true},
      {"no UTF-8 in screen", "screen", "C", false, true},
  };
  for (const Case& c : cases) {
    TmuxOptions options;
    options.term = c.term;
    options.lang = c.lang;
    options.noColor = c.noColor;
    TmuxSession session(kWithScreenFile + kRavuzer, options);
    // A failed ASSERT leaves the whole test, not just this case: the terminals after it in the
    // table are then not tried.
    ASSERT_TRUE(session.WaitFor(kMenuHelpLine)) << c.name << "\n" << session.Screen();
    for (std::size_t i = 0; i < kMenuItems.size(); ++i)
      EXPECT_NE(session.Row(3 + static_cast<int>(i)).find(kMenuItems[i]), std::string::npos)
          << c.name << "\n"
          << session.Screen();

    Cells cells = session.CaptureCells();
    // The corner is read with unchecked indexing, so the number of rows is made sure of first. A
    // failure stops here rather than reading outside the capture.
    ASSERT_GE(cells.size(), 25u) << c.name;
    // The window's top-left corner: its own glyph in UTF-8, the terminal's line set otherwise.
    const PaneCell& corner = cells[1][kMenuColumn - 2];
    bool utf8 = c.lang != "C";
    // The corner is at row 2, column 54, one up and one left of the first entry. In the VT100
    // line-drawing set the letter "l" stands for this corner, so the letter is right only together
    // with the lineDrawing flag checked next.
    EXPECT_EQ(corner.text, utf8 ? "\u250C" : "l") << c.name;
    EXPECT_EQ(corner.lineDrawing, !utf8) << c.name;
    // Outside UTF-8 a cell may hold only one byte below 0x80. Offending characters are gathered
    // first, so that one failure message shows them all.
    if (!utf8) {
      std::string nonAscii;
      for (const auto& row : cells)
        for (const PaneCell& cell : row)
          if (cell.text.size() != 1 || static_cast<unsigned char>(cell.text[0]) >= 0x80)
            nonAscii += cell.text;
      EXPECT_EQ(nonAscii, "") << c.name;
    }

    // At start-up the cursor bar stands on the first entry, so row 3 gives the bar's look and row
    // 4 that of an entry without it. Both are kept for the check after the bar has moved.
    Look bar = LookOf(cells, 3, kMenuColumn), entry = LookOf(cells, 4, kMenuColumn);
    EXPECT_NE(bar, entry) << c.name << ": the cursor bar looks like the entries, " << Describe(bar);
    EXPECT_TRUE(Readable(bar) && Readable(entry))
        << c.name << ": " << Describe(bar) << " / " << Describe(entry);
    // Without colours both cells must keep the terminal's own ones, so the difference between bar
    // and entry can come only from reverse or bold.
    if (!c.colours) {
      EXPECT_TRUE(bar.foreground == -1 && bar.background == -1 && entry.foreground == -1 &&
                  entry.background == -1)
          << c.name;
      EXPECT_TRUE(bar.reverse || bar.bold) << c.name << ": " << Describe(bar);
    }

    // The bar moves: the second entry takes its look and the first one the entries' look.
    session.SendKeys({"Down"});
    // The rows handed to the condition are text without looks, so it takes a capture of its own on
    // each try. The size check keeps LookOf from throwing on a short capture.
    ASSERT_TRUE(session.WaitFor([&](const std::vector<std::string>&) {
      Cells now = session.CaptureCells();
      return now.size() >= 4 && LookOf(now, 4, kMenuColumn) == bar;
    })) << c.name;
    EXPECT_EQ(LookOf(session.CaptureCells(), 3, kMenuColumn), entry) << c.name;

    session.SendKeys({"Escape"});
    std::optional<int> code = session.WaitForExit();
    ASSERT_TRUE(code.has_value()) << c.name << "\n" << session.Screen();
    EXPECT_EQ(*code, 0) << c.name;
    // Also where the terminal has no second screen to leave: nothing of the program stays.
    std::string left = session.Screen();
    EXPECT_EQ(left.find("Options"), std::string::npos) << c.name << "\n" << left;
    EXPECT_EQ(session.TtyAfter(), session.TtyBefore()) << c.name;
  }
}

// Tags entries by a text search, then tells tagged from untagged rows by their text alone and
// compares the looks, so the looks under test play no part in the sorting.
TEST_F(PackagingE2e, WithoutColoursTaggedEntriesStandOut) {
  TmuxOptions options;
  options.noColor = true;
  const std::string demo = RAVUZER_SOURCE_DIR "/data/demo";
  // The program works on a copy of the tag file in the working directory, so nothing it does there
  // can change the demo data in the source tree.
  TmuxSession session(kWithScreenFile + "cp '" + demo + "/FUNNY.TAG' . && " + kRavuzer, options);
  ASSERT_TRUE(session.WaitFor(kMenuHelpLine)) << session.Screen();
  ASSERT_TRUE(OpenFromTheMenu(session, 1, "FUNNY.TAG")) << session.Screen();
  session.SendKeys({"F"});
  ASSERT_TRUE(session.WaitFor("SM Text Search")) << session.Screen();
  // Must be lower case, since the rows are lowered before this text is looked for in them.
  const std::string search = "the";
  session.SendText(search);
  session.SendKeys({"Enter"});
  // Waits until the search window's title has gone from every row. A capture taken earlier could
  // show the window instead of the entries.
  ASSERT_TRUE(session.WaitFor([](const std::vector<std::string>& rows) {
    return std::none_of(rows.begin(), rows.end(), [](const std::string& row) {
      return row.find("SM Text Search") != std::string::npos;
    });
  })) << session.Screen();

  // The bar stands on the first match in row 3; below it, find a tagged and an untagged entry.
  Cells cells = session.CaptureCells();
  ASSERT_GE(cells.size(), 20u);
  constexpr int kEntryColumn = 16;
  std::optional<int> taggedRow, plainRow;
  for (int row = 4; row <= 20; ++row) {
    std::string text = PaneCellsText(cells, row, kEntryColumn, kEntryColumn + 49);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    if (text.find_first_not_of(' ') == std::string::npos || text[0] == '?')
      continue;  // an empty slot
    // Picks the slot by the text, and only the first row of each kind fills it: "The Cat" becomes
    // "the cat", contains "the" and counts as tagged.
    std::optional<int>& slot = text.find(search) != std::string::npos ? taggedRow : plainRow;
    if (!slot) slot = row;
  }
  ASSERT_TRUE(taggedRow && plainRow) << session.Screen();
  Look tagged = LookOf(cells, *taggedRow, kEntryColumn);
  Look plain = LookOf(cells, *plainRow, kEntryColumn);
  Look bar = LookOf(cells, 3, kEntryColumn);
  EXPECT_NE(tagged, plain) << "a tagged entry looks like the others: " << Describe(tagged);
  EXPECT_NE(tagged, bar) << Describe(tagged);
  EXPECT_TRUE(tagged.reverse || tagged.bold) << Describe(tagged);
}

TEST_F(PackagingE2e, InstalledProgramStartsFromAnEmptyDirectory) {
  const std::string cmake = CacheValue("CMAKE_COMMAND");
  ASSERT_FALSE(cmake.empty());
  TempDir prefix;
  TempDir log;
  Outcome install =
      RunDetached(ShellQuoted(cmake) + " --install " + ShellQuoted(RAVUZER_BINARY_DIR) +
                      " --prefix " + ShellQuoted(prefix.Path()),
                  log);
  ASSERT_EQ(install.status, 0) << install.out << install.err;

  const std::string data = prefix / "share/ravuzer";
  struct stat info {};
  ASSERT_EQ(stat((prefix / "bin/ravuzer").c_str(), &info), 0);
  EXPECT_TRUE(info.st_mode & S_IXUSR);
  EXPECT_TRUE(std::filesystem::is_regular_file(prefix / "share/man/man1/ravuzer.1.gz"));
  // The completions where each shell looks under a prefix other than /usr.
  for (const char* completion :
       {"share/bash-completion/completions/ravuzer", "share/zsh/site-functions/_ravuzer",
        "share/fish/vendor_completions.d/ravuzer.fish"})
    EXPECT_TRUE(std::filesystem::is_regular_file(prefix / completion)) << completion;
  EXPECT_EQ(ReadFileBytes(data + "/RAVUZER.SCR"), ReadFileBytes(RAVUZER_SCREEN_FILE));
  for (int set = 0; set <= 9; ++set) {
    std::string name = "SM" + std::to_string(set) + ".CFG";
    EXPECT_EQ(ReadFileBytes(data + "/" + name),
              ReadFileBytes(RAVUZER_SOURCE_DIR "/data/demo/" + name))
        << name;
  }

  // Started by its path, and through a link in another directory, as from a user's ~/bin.
  std::filesystem::create_directory(prefix / "links");
  std::filesystem::create_symlink(prefix / "bin/ravuzer", prefix / "links/rz");
  for (const std::string& program : {prefix / "bin/ravuzer", prefix / "links/rz"}) {
    // Nothing is copied in beforehand, so the working directory starts without a screen file. The
    // check at the end of the loop shows that the program left nothing there either.
    TmuxSession session(ShellQuoted(program));
    ASSERT_TRUE(session.WaitFor(kMenuHelpLine)) << program << "\n" << session.Screen();
    EXPECT_NE(session.Row(3).find(kMenuItems[0]), std::string::npos) << program;
    session.SendKeys({"Escape"});
    std::optional<int> code = session.WaitForExit();
    ASSERT_TRUE(code.has_value()) << program;
    EXPECT_EQ(*code, 0) << program;
    EXPECT_TRUE(std::filesystem::is_empty(session.WorkDir())) << program << " left files behind";
  }

  // Its colours: the installed SM1.CFG at start-up, as if it stood in the working directory; the
  // user's own set in $XDG_CONFIG_HOME/ravuzer for a digit key, as if it stood there too.
  const std::string installed = ShellQuoted(prefix / "bin/ravuzer");
  TempDir config;
  std::filesystem::create_directory(config / "ravuzer");
  const std::string own = "BACKGROUND_COLOR 14,4\r\nHELP_LINE_COLOR 0,2\r\n";
  config.Write("ravuzer/SM2.CFG", own);
  TmuxOptions withConfig;
  withConfig.env = {{"XDG_CONFIG_HOME", config.Path()}};
  // Starts a fresh program and returns the looks of two cells, column 1 of rows 12 and 25. The
  // setup text is put straight before the program, so it must be empty or end in "&& "; an empty
  // key presses none.
  auto looks = [&](const std::string& setup, const std::string& key, const TmuxOptions& options) {
    TmuxSession session(setup + installed, options);
    EXPECT_TRUE(session.WaitFor(kMenuHelpLine)) << setup << "\n" << session.Screen();
    if (!key.empty()) {
      // The help line takes the new set's colour.
      const Look before = LookOf(session.CaptureCells(), 25, 1);
      session.SendKeys({key});
      // Waits for the change itself, as the new colours may come some time after the key. The
      // key's set must therefore give the help line another look than the one at start-up.
      EXPECT_TRUE(session.WaitFor([&](const std::vector<std::string>&) {
        return LookOf(session.CaptureCells(), 25, 1) != before;
      })) << setup
          << key;
    }
    const Cells cells = session.CaptureCells();
    return std::pair{LookOf(cells, 12, 1), LookOf(cells, 25, 1)};
  };
  const auto fromShare = looks("", "", {});
  EXPECT_EQ(fromShare, looks("cp " + ShellQuoted(data + "/SM1.CFG") + " . && ", "", {}));
  // An empty SM1.CFG in the working directory must give other colours than the installed set.
  // Otherwise the match above would prove nothing, as both runs could be showing the built-in
  // ones.
  EXPECT_NE(fromShare, looks(": > SM1.CFG && ", "", {})) << "the built-in colours";
  const auto fromConfig = looks("", "2", withConfig);
  EXPECT_NE(fromConfig, fromShare);
  // The same bytes in the working directory, this time without the configuration directory, must
  // give the same looks; '%s' has printf write them unchanged.
  EXPECT_EQ(fromConfig, looks("printf '%s' " + ShellQuoted(own) + " > SM2.CFG && ", "2", {}));
}

TEST_F(PackagingE2e, BuildTreeProgramRunFromElsewhereFindsTheScreenFileBesideIt) {
  TmuxSession session(kRavuzer);
  ASSERT_TRUE(session.WaitFor(kMenuHelpLine)) << session.Screen();
  EXPECT_NE(session.Row(3).find(kMenuItems[0]), std::string::npos) << session.Screen();
  // The program is still running here, so this shows that it creates no file while its menu is up.
  EXPECT_TRUE(std::filesystem::is_empty(session.WorkDir()));
}

TEST_F(PackagingE2e, DebianPackageHoldsTheProgramItsDataAndItsManPage) {
  for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps"})
    if (!HaveCommand(tool)) GTEST_SKIP() << tool << " is not installed (dpkg-dev)";
  const std::string cpack = CacheValue("CMAKE_CPACK_COMMAND");
  ASSERT_FALSE(cpack.empty());
  TempDir out;
  TempDir log;
  // With -B the package is written to an empty temporary directory, so a .deb found there comes
  // from this run and not from an earlier one in the build tree.
  Outcome pack =
      RunDetached(ShellQuoted(cpack) + " -G DEB --config " +
                      ShellQuoted(std::string(RAVUZER_BINARY_DIR) + "/CPackConfig.cmake") + " -B " +
                      ShellQuoted(out.Path()),
                  log);
  ASSERT_EQ(pack.status, 0) << pack.out << pack.err;
  std::string deb;
  for (const auto& entry : std::filesystem::directory_iterator(out.Path()))
    if (entry.path().extension() == ".deb") deb = entry.path().string();
  ASSERT_FALSE(deb.empty()) << pack.out;

  Outcome fields =
      RunDetached("dpkg-deb --field " + ShellQuoted(deb) + " Package Version Depends", log);
  ASSERT_EQ(fields.status, 0) << fields.err;
  // The newline is part of the text looked for, so the whole value must match: version 1.2 would
  // not pass for 1.2.3.
  EXPECT_NE(fields.out.find("Package: ravuzer\n"), std::string::npos) << fields.out;
  EXPECT_NE(fields.out.find("Version: " + CacheValue("CMAKE_PROJECT_VERSION") + "\n"),
            std::string::npos)
      << fields.out;
  EXPECT_NE(fields.out.find("libncursesw6"), std::string::npos) << fields.out;

  Outcome contents = RunDetached("dpkg-deb --contents " + ShellQuoted(deb), log);
  ASSERT_EQ(contents.status, 0) << contents.err;
  // Under /usr the zsh completion belongs in vendor-completions, not in site-functions as under
  // the other prefix in the install test.
  std::vector<std::string> wanted = {"./usr/bin/ravuzer",
                                     "./usr/share/man/man1/ravuzer.1.gz",
                                     "./usr/share/ravuzer/RAVUZER.SCR",
                                     "./usr/share/doc/ravuzer/copyright",
                                     "./usr/share/doc/ravuzer/changelog.gz",
                                     "./usr/share/bash-completion/completions/ravuzer",
                                     "./usr/share/zsh/vendor-completions/_ravuzer",
                                     "./usr/share/fish/vendor_completions.d/ravuzer.fish"};
  for (int set = 0; set <= 9; ++set)
    wanted.push_back("./usr/share/ravuzer/SM" + std::to_string(set) + ".CFG");
  // The path ends its line in the listing. The blank before it and the newline after it make the
  // whole path match, not just the beginning of a longer one.
  for (const std::string& path : wanted)
    EXPECT_NE(contents.out.find(" " + path + "\n"), std::string::npos) << path << "\n"
                                                                       << contents.out;

  // Debian's checker: no error and no warning.
  if (HaveCommand("lintian")) {
    Outcome lint = RunDetached("lintian --fail-on error,warning " + ShellQuoted(deb), log);
    EXPECT_EQ(lint.status, 0) << lint.out << lint.err;
    EXPECT_EQ(lint.out.find("\nE: "), std::string::npos) << lint.out;
    EXPECT_EQ(lint.out.find("\nW: "), std::string::npos) << lint.out;
  } else {
    // A message rather than GTEST_SKIP, which would leave the test here and drop the start of the
    // unpacked program below.
    std::printf("lintian is not installed: the package is not checked by Debian's checker\n");
  }

  // Unpacked, not installed: the packaged program finds its screen file beside it.
  TempDir root;
  // With -x only the files are unpacked: no package script runs, the system's package database
  // isn't touched and no root rights are needed.
  Outcome unpack =
      RunDetached("dpkg-deb -x " + ShellQuoted(deb) + " " + ShellQuoted(root.Path()), log);
  ASSERT_EQ(unpack.status, 0) << unpack.err;
  TmuxSession session(ShellQuoted(root / "usr/bin/ravuzer"));
  EXPECT_TRUE(session.WaitFor(kMenuHelpLine)) << session.Screen();
}

// The release build carries the hardening a distribution asks for: a position-independent
// program, relocations read-only and bound at start-up, fortified libc calls, stack protection.
TEST(ReleaseBuild, IsHardened) {
  if (!HaveCommand("readelf")) GTEST_SKIP() << "readelf is not installed (binutils)";
  if (CacheValue("CMAKE_BUILD_TYPE") == "Debug") GTEST_SKIP() << "a Debug build is not hardened";
  TempDir dir;
  const std::string program = ShellQuoted(RAVUZER_EXE);
  // Each mark comes from its own part of the output: the file type from -h, GNU_RELRO from -l and
  // BIND_NOW from -d. With -W long lines aren't broken.
  const Outcome header = RunDetached("readelf -h -d -lW " + program, dir);
  ASSERT_EQ(header.status, 0) << header.err;
  for (const char* mark : {"DYN (Position-Independent Executable file)", "GNU_RELRO", "BIND_NOW"})
    EXPECT_NE(header.out.find(mark), std::string::npos) << mark;
  // Looks at the names the program imports. One use of each is enough to pass, so this shows that
  // the options were on, not that every function or call is covered.
  const Outcome symbols = RunDetached("readelf --dyn-syms -W " + program, dir);
  EXPECT_NE(symbols.out.find("__stack_chk_fail"), std::string::npos);
  EXPECT_NE(symbols.out.find("__memcpy_chk"), std::string::npos) << "no fortified call";
}

TEST(ManPage, FormatsWithoutWarnings) {
  if (!HaveCommand("groff")) GTEST_SKIP() << "groff is not installed";
  TempDir dir;
  Outcome run = RunDetached(
      "groff -man -ww -z " + ShellQuoted(std::string(RAVUZER_SOURCE_DIR) + "/data/ravuzer.1"), dir);
  EXPECT_EQ(run.status, 0);
  // groff reports warnings on standard error and can still exit with 0, so the status alone
  // wouldn't show them. With -z it formats the page without printing it, and -ww turns all
  // warnings on.
  EXPECT_EQ(run.err, "");
}

}  // namespace
