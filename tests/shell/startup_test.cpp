#include "shell/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "console/console.h"
#include "shell/main_screen.h"
#include "shell/run.h"
#include "support/program_texts.h"
#include "support/screen_text.h"
#include "support/shell_fixture.h"
#include "text/strings.h"

namespace {

// The help line as the grid holds it, to the last column.
const std::string kHelpWithF2 = kMenuHelpLine + "  ";

TEST(StartUp, ShowsThePictureAndTheHelpLine) {
  ShellRun run;
  run.Start();
  ASSERT_FALSE(run.state.finished);
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(RowText(r), ScreenFileRow(r)) << "row " << r;
  EXPECT_EQ(RowText(25), kHelpWithF2);
  EXPECT_EQ(RowAttrs(1, 1, 3), "8F 8F 8F");  // background colour, bright white on dark grey
  // 143 is 0x8F, the same attribute as in the picture, so the help line continues its colours.
  EXPECT_EQ(CellAttr(25, 1), 143);
  // Without an argument the run takes the working directory, with the closing "/" that lets a file
  // name be appended directly.
  EXPECT_EQ(run.state.directory, std::filesystem::current_path().string() + "/");
  EXPECT_EQ(run.state.maxScreenRows, 50);
  EXPECT_EQ(run.state.currentRows, 25);
  // With blinking on, the top bit of an attribute means blink instead of a bright background, and
  // 0x8F would show as blinking white on black. The colour 227 (0xE3) below needs that bit too.
  EXPECT_FALSE(TheConsole().video.blink);
  EXPECT_EQ(run.state.colors.slots[kTaggedCursorColor].attr, 227);
}

TEST(StartUp, F2SwitchesToTheTallScreenAndBackThenEscEnds) {
  ShellRun run(50);
  run.Start({"/50"});
  run.device.Ext(kScanF2);
  // The script holds nothing after F2, so the menu ends at its next wait with the tall screen
  // still up for the checks below.
  EXPECT_EQ(run.RunMenu(), MemoryDevice::kScriptEndedExitCode);
  EXPECT_EQ(run.state.currentRows, 50);
  EXPECT_EQ(TheConsole().video.displayRows, 50);
  // The Options window covers columns 54 to 71 of rows 2 to 9.
  for (int r = 1; r <= 10; ++r) {
    EXPECT_EQ(RowText(r, 1, 53), ScreenFileRow(r).substr(0, 53)) << "row " << r;
    EXPECT_EQ(RowText(r, 72, 80), ScreenFileRow(r).substr(71)) << "row " << r;
  }
  // The tall screen splits the picture: rows 1 to 10 stay on top, rows 12 to 23 move down by 13 to
  // rows 25 to 36, and the gaps are blank. Screen row 25, for example, shows picture row 12.
  for (int r = 11; r <= 24; ++r) EXPECT_EQ(RowText(r), std::string(80, ' ')) << "row " << r;
  for (int r = 25; r <= 36; ++r) EXPECT_EQ(RowText(r), ScreenFileRow(r - 13)) << "row " << r;
  for (int r = 37; r <= 49; ++r) EXPECT_EQ(RowText(r), std::string(80, ' ')) << "row " << r;
  EXPECT_EQ(RowText(50), kHelpWithF2);
  // A blank row still carries the picture's attribute, so the gaps are coloured rather than black.
  EXPECT_EQ(CellAttr(40, 10), 143);
  EXPECT_FALSE(TheConsole().video.blink);  // set again after the mode switch

  // The same run continues from the tall screen: F2 returns to 25 rows, then Esc leaves the menu
  // with exit code 0.
  run.device.Ext(kScanF2).Key(kEscChar);
  EXPECT_EQ(run.RunMenu(), 0);
  EXPECT_EQ(run.state.currentRows, 25);
  EXPECT_EQ(TheConsole().video.displayRows, 25);
  // Leaving by Esc clears the screen to attribute 7, light grey on black, and turns blinking on
  // again, undoing what the start had set.
  EXPECT_EQ(RowText(1), std::string(80, ' '));
  EXPECT_EQ(CellAttr(1, 1), 7);
  EXPECT_TRUE(TheConsole().video.blink);
}

TEST(StartUp, F2SaysSoWhenTheDisplayHasTooFewRows) {
  for (const char* rowSwitch : {"/43", "/50"}) {
    SCOPED_TRACE(rowSwitch);
    ShellRun run(30);
    run.Start({rowSwitch});
    std::string box;
    run.device.Ext(kScanF2).Do([&] { box = RowText(8); }).Key(' ');
    run.RunMenu();
    EXPECT_NE(
        box.find(std::string(" The tall screen needs a window of 80 x ") + (rowSwitch + 1) + " "),
        std::string::npos)
        << box;
    EXPECT_EQ(run.state.currentRows, 25);
    EXPECT_EQ(TheConsole().video.displayRows, 25);
    EXPECT_EQ(RowText(25), kHelpWithF2);
    EXPECT_EQ(RowText(8, 1, 40), ScreenFileRow(8).substr(0, 40));  // the box is gone
  }
}

TEST(StartUp, MissingScreenFileStopsAfterAKey) {
  ShellRun run;
  std::filesystem::remove(run.dir / "RAVUZER.SCR");
  // This key answers the pause after the message. ScriptDone below proves that the program did
  // wait for it and did not end at once.
  run.device.Key('x');
  run.Start();
  EXPECT_TRUE(run.state.finished);
  EXPECT_EQ(run.state.exitCode, 1);
  EXPECT_TRUE(run.device.ScriptDone());
}

TEST(StartUp, AScreenFileThatCannotBeUsedSaysWhy) {
  struct Case {
    std::string name;
    std::function<void(const std::string&)> make;  // what stands at the screen file's path
    std::string message;
  };
  const Case cases[] = {
      {"missing", [](const std::string&) {}, "RAVUZER.SCR file missing. Program terminated"},
      {"a directory", [](const std::string& path) { std::filesystem::create_directory(path); },
       "RAVUZER.SCR is a directory. Program terminated"},
      {"a named pipe", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
       "RAVUZER.SCR is not a regular file. Program terminated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShellRun run;
    // The path has to be free before make runs, since mkfifo fails on a name that exists.
    std::filesystem::remove(run.dir / "RAVUZER.SCR");
    c.make(run.dir / "RAVUZER.SCR");
    EXPECT_THROW(run.Start(), InputEnded);  // waiting for the key
    EXPECT_EQ(TrimRight(RowText(1)), c.message);
    EXPECT_EQ(RowText(2, 1, 16), "Press any key...");
  }
}

TEST(StartUp, BadDirectoryArgumentShowsThreeLines) {
  ShellRun run;
  // No key is queued, so the pause throws and the message stays on the screen to be read.
  EXPECT_THROW(run.Start({"nowhere/", "/43"}), InputEnded);
  EXPECT_EQ(RowText(1, 1, 31), "Invalid command-line parameter ");
  EXPECT_EQ(RowText(2, 1, 34), "or drive / subdirectory not found:");
  EXPECT_EQ(RowText(3, 1, 9), "nowhere/ ");
  EXPECT_EQ(RowText(4, 1, 16), "Press any key...");
}

TEST(StartUp, RowSwitches) {
  struct Case {
    std::vector<std::string> args;
    bool accepted;
    int maxRows;
    // Stays 0 when no row switch was given, which tells the default limit of 50 from an explicit
    // "/50".
    int switchGiven;
  } cases[] = {
      {{"/43"}, true, 43, 1},         {{"/50"}, true, 50, 1},         {{}, true, 50, 0},
      {{"/50", "/43"}, false, 43, 1},  // 43 wins and "/50" is left as the refused directory
      {{"/43", "/50"}, false, 43, 1}, {{"sub/", "/43"}, true, 43, 1},
  };
  for (const Case& c : cases) {
    ShellRun run;
    std::filesystem::create_directory(run.dir / "sub");
    // Answers the pause in the refused cases; without it Start would throw InputEnded there
    // instead of setting finished.
    run.device.Key('x');
    run.Start(c.args);
    EXPECT_EQ(!run.state.finished, c.accepted) << c.args.size();
    EXPECT_EQ(run.state.maxScreenRows, c.maxRows);
    EXPECT_EQ(run.state.rowsSwitchGiven, c.switchGiven);
  }
}

TEST(ValidateDirectory, AcceptsExistingDirectoriesWithOrWithoutTheirSlash) {
  ShellRun run;
  std::filesystem::create_directories(run.dir / "sigs/50s");
  run.dir.Write("file", "x");
  std::string cwd = std::filesystem::current_path().string();
  struct Case {
    std::string argument;
    bool error;
    std::string directory;
  } cases[] = {
      {"", false, cwd + "/"},
      {"sigs/", false, "sigs/"},
      {"sigs\\50s\\", false, "sigs/50s/"},
      {"sigs/50s/", false, "sigs/50s/"},
      {cwd + "/sigs/", false, cwd + "/sigs/"},
      {"/", false, "/"},
      {"Sigs/", true, ""},  // paths keep their case
      {"sigs", false, "sigs/"},
      {"sigs\\50s", false, "sigs/50s/"},
      {cwd + "/sigs/50s", false, cwd + "/sigs/50s/"},
      {"file", true, ""},
      {"D:", true, ""},
      {"x", true, ""},
      {"file/", true, ""},
      {"missing/", true, ""},
  };
  for (const Case& c : cases) {
    std::string directory = "unchanged";
    bool error = false;
    ValidateDirectory(c.argument, directory, error);
    EXPECT_EQ(error, c.error) << c.argument;
    EXPECT_EQ(directory, c.error ? "unchanged" : c.directory) << c.argument;
  }
}

TEST(ValidateDirectory, RootAsWorkingDirectory) {
  MemoryDevice device;
  ConsoleScope scope(device);
  auto previous = std::filesystem::current_path();
  // The root already ends in "/", so adding the closing slash blindly would give "//".
  std::filesystem::current_path("/");
  std::string directory;
  // Starts as true so that the call has to clear it.
  bool error = true;
  ValidateDirectory("", directory, error);
  // The working directory belongs to the whole process, so it is put back before the checks, for
  // the tests that follow.
  std::filesystem::current_path(previous);
  EXPECT_FALSE(error);
  EXPECT_EQ(directory, "/");
}

TEST(MenuHelpLine, OffersF2OnlyAboveCga) {
  EXPECT_EQ(BuildMenuHelpLine(7), kHelpWithF2);
  // The text is 71 characters long and 9 blanks fill the row to its 80 columns. The gap before
  // "1..0" is where nothing is offered at this value.
  EXPECT_EQ(BuildMenuHelpLine(3),
            "  Select option then <Enter>/ClickL         1..0=Chg Colors  <Esc>=Quit" +
                std::string(9, ' '));
}

TEST(RunRavuzer, EscEndsWithExitCodeZero) {
  TempDir dir(true);
  dir.Write("RAVUZER.SCR", ReadFileBytes(BuiltScreenFile()));
  MemoryDevice device;
  device.Key(kEscChar);
  EXPECT_EQ(RunRavuzer(device, {}), 0);
  // With no keys at all the menu's first wait ends the run, and RunRavuzer turns that into an exit
  // code instead of letting the exception out.
  MemoryDevice silent;
  EXPECT_EQ(RunRavuzer(silent, {}), MemoryDevice::kScriptEndedExitCode);
}

// A display of exactly 24 rows: the picture without its row 11, the help line on row 24, the
// menu and the boxes where they always are, and F2 to the tall screen once the display has it.
TEST(StartUp, ADisplayOf24RowsShowsTheScreenWithoutRow11) {
  ShellRun run(24);
  run.Start();
  ASSERT_FALSE(run.state.finished);
  EXPECT_EQ(run.state.currentRows, 24);
  for (int r = 1; r <= 10; ++r)
    EXPECT_EQ(RowText(r, 1, 53), ScreenFileRow(r).substr(0, 53)) << "row " << r;
  for (int r = 11; r <= 23; ++r) EXPECT_EQ(RowText(r), ScreenFileRow(r + 1)) << "row " << r;
  EXPECT_EQ(RowText(24), kHelpWithF2);
  EXPECT_EQ(CellAttr(24, 1), run.state.colors.slots[kHelpLineColor].attr);

  std::string options;
  int rowsAfterF2 = 0;
  run.device.Do([&] { options = RowText(2, 54, 71); });
  // F2 says that the display has too few rows for the tall screen.
  run.device.Ext(kScanF2).Do([&] { rowsAfterF2 = run.state.currentRows; }).Key(' ');
  run.device.Key('s').Key(kEscChar);  // a box, then back
  run.device.Do([&] { run.device.SetAvailableRows(50); }).Ext(kScanF2);
  EXPECT_EQ(run.RunMenu(), MemoryDevice::kScriptEndedExitCode);
  EXPECT_EQ(options, "\xDA[Options]\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(rowsAfterF2, 24);  // the display has no more rows
  EXPECT_TRUE(AnyFrameShows(run.device.Frames(), " The tall screen needs a window of 80 x 50 ", 8));
  EXPECT_TRUE(AnyFrameShows(run.device.Frames(), "[Switch Directory]", 7));
  EXPECT_EQ(run.state.currentRows, 50);
  EXPECT_EQ(RowText(50), kHelpWithF2);
}

TEST(StartUp, ADisplayOf24RowsIsUsedAsIs) {
  ShellRun run(24);
  run.Start();
  EXPECT_EQ(TheConsole().video.displayRows, 24);
  // The first F2 goes to 50 rows and the second comes back to 24, not 25: the run returns to the
  // height it started with, although the display now has room for more.
  run.device.Do([&] { run.device.SetAvailableRows(50); }).Ext(kScanF2).Ext(kScanF2);
  EXPECT_EQ(run.RunMenu(), MemoryDevice::kScriptEndedExitCode);
  EXPECT_EQ(run.state.currentRows, 24);
  EXPECT_EQ(TheConsole().video.displayRows, 24);
  EXPECT_EQ(RowText(24), kHelpWithF2);
  EXPECT_EQ(RowText(11), ScreenFileRow(12));
}

// A tag file on the command line, by any name: its directory becomes the run's and the editor
// opens on it at once.
TEST(StartUp, ATagFileOnTheCommandLineIsNamedForTheEditor) {
  struct Case {
    std::vector<std::string> args;  // "@" stands for the working directory
    std::string directory, name;
    int maxRows;
  } cases[] = {
      {{"sub/notes.txt"}, "sub/", "notes.txt", 50},
      {{"/43", "plain"}, "@/", "plain", 43},
      {{"@/sub/notes.txt"}, "@/sub/", "notes.txt", 50},
  };
  // Not const, because the "@" in the arguments is replaced in place below, once the working
  // directory of this ShellRun is known.
  for (Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    ShellRun run;
    std::filesystem::create_directory(run.dir / "sub");
    run.dir.Write("sub/notes.txt", "x\r\n");
    run.dir.Write("plain", "x\r\n");
    const std::string cwd = std::filesystem::current_path().string();
    auto inCwd = [&cwd](std::string text) { return text[0] == '@' ? cwd + text.substr(1) : text; };
    for (std::string& arg : c.args) arg = inCwd(arg);
    run.Start(c.args);
    ASSERT_FALSE(run.state.finished);
    EXPECT_TRUE(run.state.editAtStart);
    // A directory given in the argument is kept as written, relative or absolute; a bare name such
    // as "plain" gets the full working directory.
    EXPECT_EQ(run.state.directory, inCwd(c.directory));
    EXPECT_EQ(run.state.tagFileName, c.name);
    EXPECT_EQ(run.state.tagFilePath, inCwd(c.directory) + c.name);
    EXPECT_EQ(run.state.maxScreenRows, c.maxRows);
  }
}

TEST(StartUp, ANameThatIsNoTagFileSaysWhyAndEnds) {
  struct Case {
    std::string argument;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"NOPE.TAG", {"No such tag file or directory:", "NOPE.TAG"}},
      {"gone/NOPE.TAG", {"No such tag file or directory:", "gone/NOPE.TAG"}},
      {"pipe.TAG", {"Not a regular file:", "pipe.TAG"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    ShellRun run;
    std::filesystem::create_directory(run.dir / "sub");
    ASSERT_EQ(mkfifo((run.dir / "pipe.TAG").c_str(), 0600), 0);
    run.device.Key('x');
    run.Start({c.argument});
    EXPECT_TRUE(run.state.finished);
    EXPECT_EQ(run.state.exitCode, 1);
    EXPECT_FALSE(run.state.editAtStart);
    for (std::size_t i = 0; i < c.lines.size(); ++i)
      EXPECT_TRUE(AnyFrameShows(run.device.Frames(), c.lines[i], static_cast<int>(i) + 1))
          << c.lines[i];
    EXPECT_TRUE(AnyFrameShows(run.device.Frames(), "Press any key...",
                              static_cast<int>(c.lines.size()) + 1));
  }
}

// What stops the start-up is said on the console and given for standard error too, as one line;
// a directory written without its "/" is no such stop.
TEST(RunRavuzer, AStopAtStartUpGivesItsMessageForStandardError) {
  struct Case {
    std::vector<std::string> args;
    bool screenFile;
    int exitCode;
    std::string notice;
  };
  const std::vector<Case> cases = {
      {{"nowhere/"},
       true,
       1,
       "Invalid command-line parameter or drive / subdirectory not found: nowhere/"},
      {{"NOPE.TAG"}, true, 1, "No such tag file or directory: NOPE.TAG"},
      {{}, false, 1, "RAVUZER.SCR file missing. Program terminated"},
      {{"sub"}, true, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notice);
    TempDir dir(true);
    if (c.screenFile) dir.Write("RAVUZER.SCR", ReadFileBytes(BuiltScreenFile()));
    std::filesystem::create_directory(dir / "sub");
    dir.Write("sub/IN.TAG", "x\r\n");
    MemoryDevice device;
    std::string firstFile;
    device.Key('e').Do([&] { firstFile = RowUtf8(5, 61, 72); }).Key(kEscChar).Key(kEscChar);
    std::string notice = "unset";
    EXPECT_EQ(RunRavuzer(device, c.args, notice), c.exitCode);
    EXPECT_EQ(notice, c.notice);
    if (c.exitCode == 0) {
      EXPECT_EQ(firstFile, "IN.TAG      ");
    }
  }
}

// The whole run: the editor on the named file first, then the main menu of its directory.
TEST(RunRavuzer, OpensATagFileNamedOnTheCommandLineThenShowsItsDirectory) {
  TempDir dir(true);
  dir.Write("RAVUZER.SCR", ReadFileBytes(BuiltScreenFile()));
  std::filesystem::create_directory(dir / "sub");
  dir.Write("sub/notes.txt", "Old\r\n");
  dir.Write("sub/OTHER.TAG", "x\r\n");
  dir.Write("HERE.TAG", "x\r\n");
  MemoryDevice device;
  std::string title, firstFile;
  device.Do([&] { title = RowText(2); });
  device.Key('E').Keys("New").Key(kEnterChar).Key(kEscChar).Key('Y');
  device.Key('e').Do([&] { firstFile = RowUtf8(5, 61, 72); }).Key(kEscChar).Key(kEscChar);
  EXPECT_EQ(RunRavuzer(device, {"sub/notes.txt"}), 0);
  EXPECT_NE(title.find("[notes.txt File Maintenance]"), std::string::npos) << title;
  EXPECT_EQ(firstFile, "OTHER.TAG   ");
  EXPECT_EQ(dir.Read("sub/notes.txt"), "New\r\n");
  EXPECT_EQ(dir.Read("sub/notes.BAK"), "Old\r\n");
}

// A file of any name keeps its backup beside it, its name with the extension BAK.
TEST(RunRavuzer, SavesAFileWithoutAnExtensionWithItsBackupBesideIt) {
  TempDir dir(true);
  dir.Write("RAVUZER.SCR", ReadFileBytes(BuiltScreenFile()));
  std::filesystem::create_directory(dir / "sub");
  dir.Write("sub/notes", "Old\r\n");
  MemoryDevice device;
  // The Y saves and closes the editor; the last Esc then leaves the main menu, which gives exit
  // code 0.
  device.Key('E').Keys("New").Key(kEnterChar).Key(kEscChar).Key('Y').Key(kEscChar);
  EXPECT_EQ(RunRavuzer(device, {"sub/notes"}), 0);
  EXPECT_EQ(dir.Read("sub/notes"), "New\r\n");
  EXPECT_EQ(dir.Read("sub/notes.BAK"), "Old\r\n");
  // The full listing shows that the save leaves no working file behind. It is sorted because
  // directory_iterator promises no order.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "sub"))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"notes", "notes.BAK"}));
}

}  // namespace

namespace {

// The main screen shows the layout of `rows`: the picture (without its row 11 at 24 rows) and
// the help line on the last row.
void ExpectMainScreenOf(int rows) {
  EXPECT_EQ(TheConsole().video.displayRows, rows);
  EXPECT_EQ(RowText(rows), kHelpWithF2);
  EXPECT_EQ(RowText(11), ScreenFileRow(rows == 24 ? 12 : 11));
}

// The size of the display at any time: between 24 and 25 rows the layout switches with it,
// whatever the size at start-up, and the menu's bar stays where it was.
TEST(Resize, TheLayoutFollowsTheDisplayBetween24And25Rows) {
  struct Case {
    int startRows;
    std::vector<int> resizes;  // each followed by a look at the screen
  };
  const std::vector<Case> cases = {
      {25, {24, 25, 24}}, {24, {25, 24}}, {20, {24}}, {23, {30, 24}}, {24, {20, 24, 26}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.startRows);
    ShellRun run(c.startRows);
    run.Start();
    std::vector<int> rowsSeen;
    std::vector<std::string> helpLines, bars;
    run.device.Ext(kScanDown);
    for (int rows : c.resizes) {
      run.device.Resize(rows).Do([&, rows] {
        rowsSeen.push_back(run.state.currentRows);
        helpLines.push_back(RowText(std::min(rows, 25)));
        bars.push_back(TrimRight(RowText(2 + run.state.menuPosition.cursorRow, 55, 70)));
      });
    }
    run.RunMenu();
    std::vector<int> expected;
    for (int rows : c.resizes) expected.push_back(rows == 24 ? 24 : 25);
    // A display of fewer than 24 rows keeps the layout it had; the device holds it meanwhile.
    for (std::size_t i = 0; i < c.resizes.size(); ++i)
      if (c.resizes[i] < 24) expected[i] = i == 0 ? (c.startRows == 24 ? 24 : 25) : expected[i - 1];
    EXPECT_EQ(rowsSeen, expected);
    for (std::size_t i = 0; i < c.resizes.size(); ++i) {
      if (c.resizes[i] < 24) continue;
      EXPECT_EQ(helpLines[i], kHelpWithF2) << "after a resize to " << c.resizes[i];
      EXPECT_EQ(bars[i], "Clone .TAG file") << "after a resize to " << c.resizes[i];
    }
    ExpectMainScreenOf(expected.back());
  }
}

// A tall screen that no longer fits falls back to the normal one; one that still fits stays.
TEST(Resize, ATallScreenThatNoLongerFitsFallsBackToTheNormalOne) {
  ShellRun run(50);
  run.Start();
  std::vector<int> rowsSeen;
  auto look = [&] { rowsSeen.push_back(run.state.currentRows); };
  run.device.Ext(kScanF2).Do(look).Resize(60).Do(look).Resize(30).Do(look).Resize(24).Do(look);
  run.RunMenu();
  EXPECT_EQ(rowsSeen, (std::vector<int>{50, 50, 25, 24}));
  ExpectMainScreenOf(24);
}

// A list within a list (the sayings found in every file, over the main screen) that sees the
// resize leaves the new layout to the main menu, which draws it once that list is left.
TEST(Resize, TheMainMenuFollowsARowChangeThatAListOverItSaw) {
  ShellRun run(25);
  run.dir.Write("FUNNY.TAG", "One\r\nTwo\r\n");
  run.Start();
  std::string helpAfter;
  run.device.Key('/').Keys("One").Key(kEnterChar).Resize(24).Key(kEscChar);
  run.device.Do([&] { helpAfter = RowText(24); });
  run.RunMenu();
  EXPECT_EQ(run.state.currentRows, 24);
  EXPECT_EQ(helpAfter, kHelpWithF2);
  ExpectMainScreenOf(24);
}

// In the editor and the file picker a resize draws their screen for the new rows.
TEST(Resize, TheEditorAndTheFilePickerFollowTheRows) {
  ShellRun run(25);
  run.dir.Write("FUNNY.TAG", "One\r\nTwo\r\n");
  run.Start();
  std::string pickerRow, pickerHelp, editorHelp;
  int listBottom = 0;
  run.device.Key('e').Resize(24).Do([&] {
    pickerRow = RowUtf8(5, 61, 72);
    pickerHelp = RowText(24);
  });
  run.device.Ext(kScanDown).Key(kEnterChar);
  // In the editor, the bar on entry 22, the last of the list's 18 rows at 25 rows; at 24 rows the
  // list has 17 and the bar stays on the entry.
  run.device.Resize(25);
  for (int i = 1; i < 22; ++i) run.device.Ext(kScanDown);
  run.device.Resize(24).Do([&] {
    editorHelp = RowText(24);
    listBottom = run.state.editorPosition.cursorRow;
  });
  run.RunMenu();
  EXPECT_EQ(pickerRow, "FUNNY.TAG   ");
  EXPECT_EQ(pickerHelp, kHelpWithF2);
  EXPECT_EQ(TrimRight(editorHelp), kEditorHelpLine);
  EXPECT_EQ(run.state.editorPosition.topItem + run.state.editorPosition.cursorRow - 1, 22);
  EXPECT_EQ(listBottom, 17);
}

}  // namespace
