/*
 * Drives the main menu, its file pickers and its name and directory prompts with scripted keys and
 * clicks, then checks the files on disk, the shell state and the screen. A test writes its tag
 * files, queues the input on the memory device, runs start-up and lets the menu consume the
 * script. When the script is used up the run stops wherever the program was waiting, so checks on
 * the screen see that last moment. Boxes that have gone by then are looked for in the recorded
 * frames, and Do steps act or take readings between two keys.
 */
#include "shell/menu.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "support/screen_text.h"
#include "support/shell_fixture.h"

namespace {

namespace fs = std::filesystem;

// A run started in a directory of tag files, the menu ready.
struct MenuRun : ShellRun {
  // The files are written before start-up runs, so the program finds them there. With the default
  // pair, FUNNY.TAG comes first in the pickers and WISE.TAG second.
  explicit MenuRun(std::initializer_list<std::pair<std::string, std::string>> files =
                       {{"FUNNY.TAG", "One\r\nTwo\r\n"}, {"WISE.TAG", "Three\r\n"}})
      : ShellRun(25, true, true) {
    for (const auto& [name, bytes] : files) dir.Write(name, bytes);
  }
  // Runs menu cycles until the script is used up.
  void Drive() { EXPECT_EQ(RunMenu(), MemoryDevice::kScriptEndedExitCode); }
};

// Runs start-up first, then scripts keys and drives the menu.
void StartAndDrive(MenuRun& run) {
  // Input has to be queued before this call, since the menu reads the script until it ends. A test
  // that passes start arguments or changes something between start-up and the menu calls the two
  // steps itself.
  run.Start();
  run.Drive();
}

TEST(MainMenu, ShowsTheOptionsWindowOverThePicture) {
  MenuRun run;
  StartAndDrive(run);
  // The expected bytes are CP437 line-drawing characters. The row is 18 cells wide: a corner, 9
  // for the title, 7 of line and a corner, in columns 54 to 71.
  EXPECT_EQ(RowText(2, 54, 71), "\xDA[Options]\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(RowText(3, 55, 70), "Edit .TAG file  ");
  EXPECT_EQ(RowText(8, 55, 70), "Quit RAVUZER    ");
  EXPECT_EQ(RowText(9, 54, 71), "\xC0" + std::string(16, '\xC4') + "\xD9");
  const ColorScheme& c = run.state.colors;
  EXPECT_EQ(CellAttr(3, 55), c.slots[kWindowCursorColor].attr);
  EXPECT_EQ(CellAttr(4, 55), c.slots[kWindowTextColor].attr);
  // One row below the bottom border and one column left of the frame.
  EXPECT_EQ(CellAttr(10, 53), 8);  // the shadow
}

TEST(MainMenu, NewFileIsCreatedWithTheBannerAndOpened) {
  MenuRun run;
  // The first Enter takes "< New File >", the top entry of the Edit picker; the name is typed
  // without extension and in small letters, and becomes NEW.TAG.
  run.device.Key('e').Key(kEnterChar).Keys("new").Key(kEnterChar);
  StartAndDrive(run);
  EXPECT_EQ(run.dir.Read("NEW.TAG"), kBannerCrLf);
  EXPECT_EQ(run.state.tagFileName, "NEW.TAG");
  EXPECT_EQ(run.state.tagFilePath, run.state.directory + "NEW.TAG");
  // The one banner line and 20 empty slots after it, which hold "?".
  ASSERT_EQ(run.state.tagList.Capacity(), 21u);
  EXPECT_EQ(run.state.tagList.Get(1), kBanner);
  for (std::size_t i = 2; i <= 21; ++i) EXPECT_EQ(run.state.tagList.Get(i), "?");
  EXPECT_EQ(run.state.loadedLines, 1);
  EXPECT_EQ(run.state.menuPosition.cursorRow, 1);
}

TEST(MainMenu, EditLoadsThePickedFile) {
  MenuRun run({{"FUNNY.TAG", "One\r\nTwo\r\n  \r\n"}, {"WISE.TAG", "Three\r\n"}});
  // The Edit picker starts with "< New File >", so one step down is needed to reach the first
  // file. The other pickers list files only.
  run.device.Key('E').Ext(kScanDown).Key(kEnterChar);
  StartAndDrive(run);
  EXPECT_EQ(run.state.tagFileName, "FUNNY.TAG");
  // Three lines in the file and 20 empty slots. The blank third line counts here though not in
  // loadedLines.
  ASSERT_EQ(run.state.tagList.Capacity(), 23u);
  EXPECT_EQ(run.state.tagList.Get(1), "One");
  EXPECT_EQ(run.state.tagList.Get(2), "Two");
  EXPECT_EQ(run.state.loadedLines, 2);  // the blank last line is an empty slot
  EXPECT_EQ(run.state.tagList.Get(3), "?");
  EXPECT_EQ(run.state.tagList.Get(23), "?");
}

TEST(MainMenu, FilePickerListsSortedNamesUnderItsTitle) {
  MenuRun run({{"b.tag", "x\r\n"}, {"A.TAG", "x\r\n"}, {"C.TAG", "x\r\n"}, {"D.TXT", "x\r\n"}});
  // A directory must not be listed, even with a fitting name; nor must D.TXT.
  fs::create_directory(run.dir / "DIR.TAG");
  run.device.Key('c');
  StartAndDrive(run);
  EXPECT_EQ(RowText(3, 60, 73), "\xDA[*.TAG]\xC4\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(RowUtf8(4, 61, 72), "A.TAG       ");
  // The small b stands between A and C, so the order ignores case; by byte value it would come
  // last.
  EXPECT_EQ(RowUtf8(5, 61, 72), "b.tag       ");
  EXPECT_EQ(RowUtf8(6, 61, 72), "C.TAG       ");
  // The bottom border directly under the third name shows that nothing else was listed.
  EXPECT_EQ(RowText(7, 60, 73), "\xC0" + std::string(12, '\xC4') + "\xD9");
}

TEST(MainMenu, CloneCopiesTheFileAndPutsTheCursorBackOnEdit) {
  MenuRun run;
  run.device.Key('C').Key(kEnterChar).Keys("new").Key(kEnterChar);
  StartAndDrive(run);
  EXPECT_EQ(run.dir.Read("NEW.TAG"), "One\r\nTwo\r\n");
  EXPECT_EQ(run.dir.Read("FUNNY.TAG"), "One\r\nTwo\r\n");
  // The box is gone when the script ends, so it is searched for in the recorded frames.
  EXPECT_TRUE(AnyFrameShows(run.device.Frames(), " Cloning NEW.TAG file ", 8));
  EXPECT_TRUE(AnyFrameShows(run.device.Frames(), "[Clone .TAG File]", 7));
  EXPECT_EQ(run.state.menuPosition.cursorRow, 1);
  EXPECT_EQ(RowText(3, 55, 70), "Edit .TAG file  ");
  EXPECT_EQ(run.state.tagFileName, "NEW.TAG");
}

TEST(MainMenu, CloneOntoAnExistingNameAsksAgain) {
  MenuRun run({{"FUNNY.TAG", "One\r\n"}, {"NEW.TAG", "Old\r\n"}});
  // The blank puts the "already exists" box away and the name prompt returns. Esc there gives up,
  // which is what nameAborted records.
  run.device.Key('C').Key(kEnterChar).Keys("new").Key(kEnterChar).Key(' ').Key(kEscChar);
  StartAndDrive(run);
  EXPECT_TRUE(AnyFrameShows(run.device.Frames(), " NEW.TAG already exists. ", 8));
  EXPECT_TRUE(AnyFrameShows(run.device.Frames(), "[Duplicate File]", 6));
  EXPECT_EQ(run.dir.Read("NEW.TAG"), "Old\r\n");
  EXPECT_TRUE(run.state.nameAborted);
}

TEST(MainMenu, EmptyNameIsRefusedAndAskedAgain) {
  MenuRun run;
  // The second Enter accepts an empty name. No box needs putting away: the prompt is simply still
  // there, and takes both characters of "x1".
  run.device.Key('e').Key(kEnterChar).Key(kEnterChar).Keys("x1").Key(kEnterChar);
  StartAndDrive(run);
  EXPECT_FALSE(run.dir.Exists(".TAG"));
  EXPECT_EQ(run.dir.Read("X1.TAG"), kBannerCrLf);
}

TEST(MainMenu, RenameAndDelete) {
  MenuRun run;
  run.device.Key('R').Key(kEnterChar).Keys("renamed").Key(kEnterChar);  // FUNNY.TAG is first
  run.device.Key('D').Key(kEnterChar).Key('n');                         // RENAMED.TAG is first now
  // The x is neither yes nor no, so the question goes on waiting and the y after it deletes
  // WISE.TAG.
  run.device.Key('D').Ext(kScanDown).Key(kEnterChar).Key('x').Key('y');
  StartAndDrive(run);
  EXPECT_FALSE(run.dir.Exists("FUNNY.TAG"));
  EXPECT_EQ(run.dir.Read("RENAMED.TAG"), "One\r\nTwo\r\n");
  EXPECT_FALSE(run.dir.Exists("WISE.TAG"));
  EXPECT_TRUE(AnyFrameShows(run.device.Frames(), " Confirm deletion of RENAMED.TAG (Y/N)? ", 8));
  EXPECT_TRUE(AnyFrameShows(run.device.Frames(), " Deleting WISE.TAG file ", 8));
  EXPECT_EQ(run.state.menuPosition.cursorRow, 1);
}

TEST(MainMenu, SwitchDirectoryValidatesAndNeedsTagFiles) {
  MenuRun run;
  fs::create_directories(run.dir / "sigs");
  fs::create_directories(run.dir / "empty");
  run.dir.Write("sigs/OTHER.TAG", "x\r\n");
  std::string base = run.dir.Path() + "/";
  // The field comes up with text in it, so it has to be emptied or the new path would be mixed
  // with the old.
  auto typeDirectory = [&](const std::string& text) {
    run.device.Ext(kScanCtrlEnd).Keys(text).Key(kEnterChar);  // clear the field, type, accept
  };
  // A single S serves all three tries: after each refusal the blank puts the box away and the
  // directory prompt is back.
  run.device.Key('s');
  run.device.Ext(kScanCtrlEnd);
  typeDirectory(base + "nowhere/");
  run.device.Key(' ');
  typeDirectory(base + "empty/");
  run.device.Key(' ');
  typeDirectory(base + "sigs/");
  run.Start();
  run.Drive();
  EXPECT_TRUE(AnyFrameShows(run.device.Frames(), " Invalid directory or drive specification ", 8));
  EXPECT_TRUE(AnyFrameShows(run.device.Frames(), " No .TAG files in " + base + "empty/ ", 8));
  EXPECT_EQ(run.state.directory, base + "sigs/");
  EXPECT_TRUE(AnyFrameShows(run.device.Frames(), "[Switch Directory]", 7));
}

// HOME set for the scope, put back as it was after.
class HomeFor {
 public:
  explicit HomeFor(const std::string& home) {
    const char* was = std::getenv("HOME");
    // Copied into a string, because the pointer from getenv may no longer be good after setenv.
    if (was != nullptr) saved_ = was;
    setenv("HOME", home.c_str(), 1);
  }
  ~HomeFor() {
    // A HOME that was not set is removed again instead of being left as an empty string.
    if (saved_) {
      setenv("HOME", saved_->c_str(), 1);
    } else {
      unsetenv("HOME");
    }
  }
  // A copy would put HOME back a second time, perhaps over a value set since.
  HomeFor(const HomeFor&) = delete;
  HomeFor& operator=(const HomeFor&) = delete;

 private:
  // Empty when HOME was not set at all, which differs from being set to "".
  std::optional<std::string> saved_;
};

TEST(MainMenu, SwitchDirectoryTakesTheHomeAndDirectoriesWithoutTheirSlash) {
  struct Case {
    std::string typed;
    std::string directory;  // after the base
  };
  // Each case runs in a fresh directory whose path is not known yet, so "{base}" marks where it
  // goes. Whatever is typed, the directory stored ends in a slash.
  const std::vector<Case> cases = {
      {"~", ""},
      {"~/", ""},
      {"~/sigs", "sigs/"},
      {"~/sigs/", "sigs/"},
      {"{base}sigs", "sigs/"},
      {"{base}sigs/deeper", "sigs/deeper/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    MenuRun run;
    fs::create_directories(run.dir / "sigs/deeper");
    run.dir.Write("sigs/OTHER.TAG", "x\r\n");
    run.dir.Write("sigs/deeper/DEEP.TAG", "x\r\n");
    const std::string base = run.dir.Path() + "/";
    // Set after the run has made its directory, since that directory serves as the home.
    HomeFor home(run.dir.Path());
    std::string typed = c.typed;
    // "{base}" is 6 characters long, so "{base}sigs" leaves "sigs" to follow the real path.
    if (typed.starts_with("{base}")) typed = base + typed.substr(6);
    run.device.Key('s').Ext(kScanCtrlEnd).Keys(typed).Key(kEnterChar);
    StartAndDrive(run);
    EXPECT_EQ(run.state.directory, base + c.directory);
    EXPECT_TRUE(AnyFrameShows(run.device.Frames(),
                              " Directory name (ending in / or not; ~ for your home): ", 8));
  }
}

TEST(MainMenu, DigitsLoadColourSets) {
  MenuRun run;
  run.dir.Write("SM5.CFG", "BACKGROUND_COLOR 14,1\r\nHELP_LINE_COLOR 0,7\r\n");
  run.device.Key('5');
  run.Start();
  run.Drive();
  EXPECT_EQ(run.state.configFileName, "SM5.CFG");
  // The pair is foreground, background, and the attribute is background * 16 + foreground: 14,1
  // gives 1 * 16 + 14 = 0x1E, and 0,7 gives 0x70.
  EXPECT_EQ(CellAttr(12, 1), 0x1E);
  EXPECT_EQ(CellAttr(25, 1), 0x70);
  // The menu can be driven again after its script has ended: new keys are queued and the same
  // state goes on, still with the colours of SM5.CFG until this key.
  run.device.Key('7');  // no SM7.CFG: the built-in colours come back
  run.Drive();
  EXPECT_EQ(CellAttr(12, 1), 143);
  EXPECT_EQ(CellAttr(25, 1), 143);
}

TEST(MainMenu, QuitEscAndTheRightButtonEndTheProgram) {
  for (int way = 0; way < 4; ++way) {
    MenuRun run;
    if (way == 0) run.device.Key('q');
    if (way == 1) run.device.Key(kEscChar);
    if (way == 2) run.device.Click(1);
    // Ctrl-End moves the bar to the last row, Quit, and Enter chooses it.
    if (way == 3) run.device.Ext(kScanCtrlEnd).Key(kEnterChar);
    run.Start();
    // A real end returns 0, unlike the code for a script that has run out.
    EXPECT_EQ(run.RunMenu(), 0) << way;
    EXPECT_TRUE(run.state.finished);
  }
}

TEST(MainMenu, ALeftClickOnARowChoosesThatRow) {
  MenuRun run;
  // Down to Clone, then clicks on Edit in the menu and on "< New File >" in the file picker.
  run.device.Ext(kScanDown).ClickAt(3, 60).ClickAt(4, 62).Keys("mouse").Key(kEnterChar);
  StartAndDrive(run);
  // The banner shows that the click chose Edit and a new file; Clone, where the bar stood, would
  // have made a copy of FUNNY.TAG.
  EXPECT_EQ(run.dir.Read("MOUSE.TAG"), kBannerCrLf);
}

TEST(MainMenu, KeysThatNameNoEntryLeaveTheBarWhereItWas) {
  MenuRun run;
  run.device.Ext(kScanDown).Key('<').ClickBoth();
  StartAndDrive(run);
  EXPECT_EQ(run.state.menuPosition.cursorRow, 2);
  EXPECT_EQ(RowText(4, 55, 70), "Clone .TAG file ");
  EXPECT_EQ(CellAttr(4, 55), run.state.colors.slots[kWindowCursorColor].attr);
}

TEST(MainMenu, TwentyFiveFilesScrollAndEnterOpensTheFirstShownRow) {
  MenuRun run({});
  for (int i = 1; i <= 25; ++i) {
    char name[16];
    // Two digits keep the sorted order the same as the numeric one; otherwise F10 would come
    // before F2.
    std::snprintf(name, sizeof name, "F%02d.TAG", i);
    run.dir.Write(name, std::string("file ") + name + "\r\n");
  }
  // "< New File >" and 25 names in 18 rows: PgDn shows entries 9 to 26 with the bar on the
  // first shown row, entry 9 (F08).
  run.device.Key('e').Ext(kScanPgDn).Key(kEnterChar);
  StartAndDrive(run);
  EXPECT_EQ(run.state.tagFileName, "F08.TAG");
  EXPECT_EQ(run.state.tagList.Get(1), "file F08.TAG");
}

TEST(MainMenu, EnterInAnEmptyFileListDoesNothing) {
  MenuRun run({});
  // Enter has nothing to choose and the picker stays up, so Esc is still needed to leave it.
  run.device.Key('d').Key(kEnterChar).Key(kEscChar);
  StartAndDrive(run);
  EXPECT_TRUE(run.state.pickAborted);
  EXPECT_FALSE(AnyFrameShows(run.device.Frames(), "Confirm deletion"));
}

TEST(MainMenu, UnreadableTagFileIsReportedAndNotOpened) {
  MenuRun run;
  // The file is swapped for a directory after the picker has listed it, so the failure comes on
  // opening. Unlike permission bits, this also stops a test run as root.
  run.device.Key('e').Ext(kScanDown).Do([&] {
    fs::remove(run.dir / "FUNNY.TAG");
    fs::create_directory(run.dir / "FUNNY.TAG");
  });
  run.device.Key(kEnterChar).Key(' ').Key(kEscChar);
  StartAndDrive(run);
  EXPECT_TRUE(AnyFrameShows(run.device.Frames(), "Cannot read FUNNY.TAG", 8));
  EXPECT_TRUE(run.state.pickAborted);
  // Nothing was loaded: even an empty tag file would have brought 20 slots.
  EXPECT_EQ(run.state.tagList.Capacity(), 1u);
}

TEST(MainMenu, EmptyTagFileOpensAsPlaceholders) {
  MenuRun run({{"EMPTY.TAG", ""}});
  run.device.Key('e').Ext(kScanDown).Key(kEnterChar);
  StartAndDrive(run);
  // No lines in the file, so just the 20 empty slots.
  ASSERT_EQ(run.state.tagList.Capacity(), 20u);
  EXPECT_EQ(run.state.tagList.Get(1), "?");
  EXPECT_EQ(run.state.loadedLines, 0);
}

TEST(MainMenu, RenameOntoANameDifferingOnlyInCaseIsRefused) {
  MenuRun run({{"FUNNY.TAG", "One\r\n"}, {"other.tag", "x\r\n"}});
  // The typed name becomes OTHER.TAG. A file system that tells case apart would allow it beside
  // other.tag, but the program counts the two as the same name and refuses.
  run.device.Key('r').Key(kEnterChar).Keys("other").Key(kEnterChar).Key(' ');
  StartAndDrive(run);
  EXPECT_TRUE(AnyFrameShows(run.device.Frames(), " Cannot rename FUNNY.TAG to OTHER.TAG: ", 8));
  EXPECT_TRUE(AnyFrameShows(run.device.Frames(), "[Error]", 6));
  EXPECT_EQ(run.dir.Read("FUNNY.TAG"), "One\r\n");
  EXPECT_EQ(run.dir.Read("other.tag"), "x\r\n");
}

TEST(MainMenu, FailedCreateIsReported) {
  MenuRun run({});
  fs::create_directory(run.dir / "sub");
  // The directory the program works in disappears after the name is typed and before Enter creates
  // the file.
  run.device.Key('e').Key(kEnterChar).Keys("gone").Do([&] { fs::remove_all(run.dir / "sub"); });
  run.device.Key(kEnterChar).Key(' ').Key(kEscChar);
  // Start-up is given the directory to work in, hence no StartAndDrive here.
  run.Start({"sub/"});
  run.Drive();
  EXPECT_TRUE(AnyFrameShows(run.device.Frames(), " Cannot create GONE.TAG: ", 8));
  EXPECT_TRUE(run.state.pickAborted);
}

TEST(MainMenu, FailedCopyRemovesThePartialTarget) {
  MenuRun run({{"BIG.TAG", std::string(100000, 'x') + "\r\n"}});
  run.device.Key('c').Key(kEnterChar).Keys("copy").Key(kEnterChar).Key(' ');
  run.Start();
  struct rlimit saved {};
  getrlimit(RLIMIT_FSIZE, &saved);
  // Writing past the size limit raises SIGXFSZ, which by default ends the process. Ignored, it
  // lets the write fail with an error that the program can report.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered, so it can be raised again. At 50000 bytes the copy of the
  // 100002-byte file fails part way. The limit comes after the source file is written and after
  // start-up, so that it strikes the copy.
  small.rlim_cur = 50000;
  setrlimit(RLIMIT_FSIZE, &small);
  run.Drive();
  // Limit and signal belong to the whole process, so both are put back before the checks and later
  // tests.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_TRUE(AnyFrameShows(run.device.Frames(), "Cannot copy BIG.TAG to COPY.TAG", 8));
  EXPECT_FALSE(run.dir.Exists("COPY.TAG"));
  EXPECT_EQ(run.dir.Read("BIG.TAG").size(), 100002u);
}

// Names from the directory are used exactly as they stand: a leading blank belongs to the name,
// so " lead.TAG" is never taken for "lead.TAG".
TEST(MainMenu, PickedNamesAreUsedAsTheyStand) {
  // In the keys, \r is Enter. "d\ry" opens the Delete picker, takes the first file and answers
  // yes.
  struct Case {
    std::string name;
    std::string keys;  // from the main menu; " lead.TAG" is the first file in the picker
    std::map<std::string, std::string> after;  // files and their bytes; "" for none
  };
  const Case cases[] = {
      {"Delete", "d\ry", {{" lead.TAG", ""}, {"lead.TAG", "two\r\n"}}},
      {"Rename",
       "r\rmoved\r",
       {{" lead.TAG", ""}, {"lead.TAG", "two\r\n"}, {"MOVED.TAG", "one\r\n"}}},
      {"Clone",
       "c\rcopy\r",
       {{" lead.TAG", "one\r\n"}, {"lead.TAG", "two\r\n"}, {"COPY.TAG", "one\r\n"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuRun run({{" lead.TAG", "one\r\n"}, {"lead.TAG", "two\r\n"}});
    run.device.Keys(c.keys);
    StartAndDrive(run);
    for (const auto& [name, bytes] : c.after) {
      // Empty bytes stand for a file that must be gone, so the files that remain need some
      // content; different content in the two files shows which one was acted on.
      EXPECT_EQ(run.dir.Exists(name), !bytes.empty()) << name;
      EXPECT_EQ(run.dir.Read(name), bytes) << name;
    }
  }

  // Editing leaves the files as they are, so it does not fit the table and is checked through the
  // loaded name and text.
  MenuRun run({{" lead.TAG", "one\r\n"}, {"lead.TAG", "two\r\n"}});
  run.device.Key('e').Ext(kScanDown).Key(kEnterChar);
  StartAndDrive(run);
  EXPECT_EQ(run.state.tagFileName, " lead.TAG");
  EXPECT_EQ(run.state.tagList.Get(1), "one");
}

TEST(MainMenu, TheFileListIsReadAfreshAfterAFailedOpen) {
  MenuRun run({{"A.TAG", "a\r\n"}, {"B.TAG", "b\r\n"}});
  std::vector<std::string> shown;
  // A.TAG is removed while the bar stands on it, so the list on the screen is out of date when
  // Enter comes.
  run.device.Key('e').Ext(kScanDown).Do([&] { fs::remove(run.dir / "A.TAG"); });
  run.device.Key(kEnterChar).Key(' ');  // the error, dismissed
  // Read while the picker is up again after the error, before Esc closes it.
  run.device.Do([&] {
              shown = {RowUtf8(4, 61, 72), RowUtf8(5, 61, 72), RowText(6, 60, 73)};
            })
      .Key(kEscChar);
  StartAndDrive(run);
  EXPECT_TRUE(AnyFrameShows(run.device.Frames(), "Cannot read A.TAG", 8));
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], "< New File >");
  EXPECT_EQ(shown[1], "B.TAG       ");
  // The border has moved up to row 6, so only two entries are left and A.TAG is no longer offered.
  EXPECT_EQ(shown[2], "\xC0" + std::string(12, '\xC4') + "\xD9");
  EXPECT_TRUE(run.state.pickAborted);
}

}  // namespace

namespace {

// Rows 4 on of the file picker, as a UTF-8 terminal shows them.
std::vector<std::string> PickerRows(int count) {
  // Reads the screen as it is at the call, so it belongs in a Do step while the picker is open.
  // Columns 61 to 72 are the 12 inside the frame.
  std::vector<std::string> rows;
  for (int row = 4; row < 4 + count; ++row) rows.push_back(RowUtf8(row, 61, 72));
  return rows;
}

// File names as they are: UTF-8 as itself, a byte of no UTF-8 character as U+FFFD, a name wider
// than the column cut with "…"; and the name chosen is the one on disk.
TEST(FilePicker, ShowsNamesAsTheyAreAndOpensTheOneChosen) {
  const std::string longName = std::string(36, 'L') + ".TAG";
  struct Case {
    std::string name;
    std::string shown;
  };
  // Widths are in columns, 12 in all. "日本語日本語.TAG" needs 16: five characters take 10 and "…" one,
  // and as a sixth would leave no room for "…", a blank fills the row. EXACTLY8.TAG is just 12
  // wide and is not cut.
  const std::vector<Case> cases = {
      {"café société.TAG", "café sociét…"}, {"日本語.TAG", "日本語.TAG  "},
      {"caf\xE9.TAG", "caf\uFFFD.TAG    "}, {"\xFF\xFE.TAG", "\uFFFD\uFFFD.TAG      "},
      {longName, "LLLLLLLLLLL…"},           {"日本語日本語.TAG", "日本語日本… "},
      {"EXACTLY8.TAG", "EXACTLY8.TAG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuRun run({{c.name, "Saying\r\n"}});
    std::vector<std::string> shown;
    run.device.Key('e').Do([&] { shown = PickerRows(2); }).Ext(kScanDown).Key(kEnterChar);
    StartAndDrive(run);
    EXPECT_EQ(shown, (std::vector<std::string>{"< New File >", c.shown}));
    // Only the display is changed or cut; the name kept is byte for byte the one on disk.
    EXPECT_EQ(run.state.tagFileName, c.name);
    EXPECT_EQ(run.state.tagList.Get(1), "Saying");
  }
}

// A letter or digit moves the bar to the next name that begins with it, in either case, round
// to the first; the list scrolls to show it; a letter no name begins with does nothing.
TEST(FilePicker, ALetterOrDigitJumpsToTheNextNameBeginningWithIt) {
  std::initializer_list<std::pair<std::string, std::string>> files = {
      {"APPLE.TAG", "a\r\n"},  {"banana.TAG", "b\r\n"}, {"BERRY.TAG", "c\r\n"},
      {"1ST.TAG", "d\r\n"},    {"ÉCLAIR.TAG", "e\r\n"}, {"UNDO.TAG", "f\r\n"},
      {"CHERRY.TAG", "g\r\n"},
  };
  // Sorted: 1ST, APPLE, banana, BERRY, CHERRY, UNDO, ÉCLAIR.
  struct Case {
    std::string typed;
    std::string opened;
  };
  // The bar starts on 1ST. "bbb" goes to banana, BERRY and round to banana; in "az" the z moves
  // nothing; in "cb" the search from CHERRY passes the end and comes round to banana.
  const std::vector<Case> cases = {
      {"b", "banana.TAG"}, {"bb", "BERRY.TAG"},  {"bbb", "banana.TAG"}, {"B", "banana.TAG"},
      {"1", "1ST.TAG"},    {"az", "APPLE.TAG"},  {"u", "UNDO.TAG"},     {"é", "ÉCLAIR.TAG"},
      {"É", "ÉCLAIR.TAG"}, {"cb", "banana.TAG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    MenuRun run(files);
    // Enter takes the file under the bar as the one to clone, and Esc leaves the prompt for the
    // copy's name. The choice can then be read from tagFileName without a file being made.
    run.device.Key('c').Text(c.typed).Key(kEnterChar).Key(kEscChar);
    StartAndDrive(run);
    EXPECT_EQ(run.state.tagFileName, c.opened);
  }
}

TEST(FilePicker, AJumpScrollsALongListToTheName) {
  MenuRun run({});
  for (char c = 'A'; c <= 'Y'; ++c) run.dir.Write(std::string(1, c) + ".TAG", "x\r\n");
  std::vector<std::string> shown;
  // From X the search for b runs past Y and round to the top, so the list must scroll back up as
  // well.
  run.device.Key('c').Key('x').Do([&] { shown = PickerRows(18); }).Key('b').Key(kEnterChar);
  run.device.Key(kEscChar);
  StartAndDrive(run);
  // X is the 24th of 25 names: the last 18 (H to Y) show, with the bar on X.
  ASSERT_EQ(shown.size(), 18u);
  EXPECT_EQ(shown.front(), "H.TAG       ");
  EXPECT_EQ(shown.back(), "Y.TAG       ");
  EXPECT_EQ(run.state.tagFileName, "B.TAG");
}

// The name prompts take letters of every script, in capitals where a letter has one, and still
// no dot, blank or path and at most 8 columns.
TEST(NamePrompt, TakesLettersOfEveryScriptInCapitals) {
  struct Case {
    char menuKey;
    std::string typed;
    std::string made;
  };
  // Dots, blanks, slashes and the euro sign, which is no letter, are dropped while the rest is
  // kept. The limit counts columns, not characters: "日本語日本語" stops after four characters of two
  // columns each.
  const std::vector<Case> cases = {
      {'C', "ÜBér1", "ÜBÉR1.TAG"},
      {'R', "ÜBér1", "ÜBÉR1.TAG"},
      {'E', "αβγ", "ΑΒΓ.TAG"},
      {'E', "日本", "日本.TAG"},
      {'C', "a.b c/d\\e", "ABCDE.TAG"},
      {'R', "abcdefghij", "ABCDEFGH.TAG"},
      {'E', "日本語日本語", "日本語日.TAG"},
      {'C', "ñ€1", "Ñ1.TAG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.menuKey) + " " + c.typed);
    MenuRun run({{"FUNNY.TAG", "One\r\n"}});
    run.device.Key(c.menuKey);
    // Edit needs this Enter to choose "< New File >". The Enter in the next line then meets an
    // empty name, which is refused, and the typing still goes into the prompt.
    if (c.menuKey == 'E') run.device.Key(kEnterChar);  // "< New File >"
    run.device.Key(kEnterChar).Text(c.typed).Key(kEnterChar);
    StartAndDrive(run);
    ASSERT_TRUE(run.dir.Exists(c.made));
    EXPECT_EQ(run.state.tagFileName, c.made);
    // A new file holds the banner, while a clone or a renamed file holds the bytes of FUNNY.TAG.
    if (c.menuKey == 'E') {
      EXPECT_EQ(run.dir.Read(c.made), kBannerCrLf);
    } else {
      EXPECT_EQ(run.dir.Read(c.made), "One\r\n");
    }
    // Only a rename takes the old name away.
    EXPECT_EQ(run.dir.Exists("FUNNY.TAG"), c.menuKey != 'R');
  }
}

}  // namespace
