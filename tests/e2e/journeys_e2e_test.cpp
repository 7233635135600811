// Whole journeys a user takes in a real terminal: file maintenance from the main menu, clicks
// and the wheel in the lists, and an editing session saved with its backup, checked on screen and
// on disk.
#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "e2e/program_steps.h"
#include "e2e/tmux_session.h"
#include "support/program_texts.h"
#include "support/tag_data.h"
#include "support/temp_dir.h"

namespace {

const std::string kRavuzer = std::string("'") + RAVUZER_EXE + "'";
const std::string kDemo = RAVUZER_SOURCE_DIR "/data/demo";
// The demo's tag files and colour sets with the built screen file, then the program.
const std::string kDemoRun = std::string("cp '") + RAVUZER_SCREEN_FILE + "' RAVUZER.SCR && cp '" +
                             kDemo + "'/*.TAG '" + kDemo + "'/SM*.CFG . && " + kRavuzer;

bool FileExists(const std::string& path) {
  return std::ifstream(path).good();
}

// Waits until the main menu is back after an operation: its help line, its whole window (no box
// covers its last entry) and no information box.
bool BackAtTheMenu(TmuxSession& session) {
  return session.WaitFor([](const std::vector<std::string>& rows) {
    return rows.size() >= 25 && rows[24] == kMenuHelpLine &&
           rows[2].find("Edit .TAG file") != std::string::npos &&
           rows[7].find("Quit RAVUZER") != std::string::npos &&
           std::none_of(rows.begin(), rows.end(), [](const std::string& row) {
             for (const char* box : {"[*.TAG]", "Cloning ", "Renaming ", "Deleting ", "Saving "})
               if (row.find(box) != std::string::npos) return true;
             return false;
           });
  });
}

class JourneyE2e : public TmuxTest {};

TEST_F(JourneyE2e, CreateCloneRenameDeleteRecolourAndQuit) {
  TmuxSession session(kDemoRun);
  const std::string dir = session.WorkDir() + "/";
  ASSERT_TRUE(session.WaitFor(kMenuHelpLine)) << session.Screen();
  EXPECT_EQ(PaneCellsText(session.CaptureCells(), 2, 54, 71), "┌[Options]───────┐");
  EXPECT_EQ(PaneCellsText(session.CaptureCells(), 9, 54, 71), "└────────────────┘");

  // Create: E, "< New File >", a name; the new file opens in the editor.
  session.SendKeys({"e"});
  ASSERT_TRUE(session.WaitFor("< New File >")) << session.Screen();
  EXPECT_EQ(PaneCellsText(session.CaptureCells(), 3, 60, 73), "┌[*.TAG]─────┐");
  session.SendKeys({"Enter"});
  ASSERT_TRUE(session.WaitFor("Type name of new file (.TAG assumed)")) << session.Screen();
  session.SendText("journey");
  session.SendKeys({"Enter"});
  ASSERT_TRUE(session.WaitFor("JOURNEY.TAG File Maintenance")) << session.Screen();
  EXPECT_EQ(ReadFileBytes(dir + "JOURNEY.TAG"), kBannerCrLf);
  session.SendKeys({"Escape"});
  ASSERT_TRUE(BackAtTheMenu(session)) << session.Screen();

  // Clone it: the list is COMPUTER, FUNNY, JOURNEY, WISDOM.
  session.SendKeys({"c"});
  ASSERT_TRUE(session.WaitFor("JOURNEY.TAG")) << session.Screen();
  session.SendKeys({"Down", "Down", "Enter"});
  ASSERT_TRUE(session.WaitFor("Type name of clone file (.TAG assumed)")) << session.Screen();
  session.SendText("copy");
  session.SendKeys({"Enter"});
  ASSERT_TRUE(session.WaitFor("Cloning COPY.TAG file")) << session.Screen();
  ASSERT_TRUE(BackAtTheMenu(session)) << session.Screen();
  EXPECT_EQ(ReadFileBytes(dir + "COPY.TAG"), kBannerCrLf);

  // Rename the clone: COMPUTER, COPY, FUNNY, ...
  session.SendKeys({"r"});
  ASSERT_TRUE(session.WaitFor("COPY.TAG")) << session.Screen();
  session.SendKeys({"Down", "Enter"});
  ASSERT_TRUE(session.WaitFor("Type new filename (.TAG assumed)")) << session.Screen();
  session.SendText("moved");
  session.SendKeys({"Enter"});
  ASSERT_TRUE(BackAtTheMenu(session)) << session.Screen();
  EXPECT_FALSE(FileExists(dir + "COPY.TAG"));
  EXPECT_EQ(ReadFileBytes(dir + "MOVED.TAG"), kBannerCrLf);

  // Delete it: COMPUTER, FUNNY, JOURNEY, MOVED, WISDOM.
  session.SendKeys({"d"});
  ASSERT_TRUE(session.WaitFor("MOVED.TAG")) << session.Screen();
  session.SendKeys({"Down", "Down", "Down", "Enter"});
  ASSERT_TRUE(session.WaitFor("Confirm deletion of MOVED.TAG (Y/N)?")) << session.Screen();
  session.SendKeys({"y"});
  ASSERT_TRUE(BackAtTheMenu(session)) << session.Screen();
  EXPECT_FALSE(FileExists(dir + "MOVED.TAG"));
  EXPECT_EQ(ReadFileBytes(dir + "JOURNEY.TAG"), kBannerCrLf);

  // Another colour set changes the background's colours; the picture stays.
  PaneCell before = session.CaptureCells()[15][0];
  session.SendKeys({"2"});
  ASSERT_TRUE(session.WaitFor([&](const std::vector<std::string>&) {
    PaneCell now = session.CaptureCells()[15][0];
    return now.fg != before.fg || now.bg != before.bg;
  })) << session.Screen();
  ASSERT_TRUE(BackAtTheMenu(session)) << session.Screen();

  session.SendKeys({"q"});
  std::optional<int> code = session.WaitForExit();
  ASSERT_TRUE(code.has_value()) << session.Screen();
  EXPECT_EQ(*code, 0);
}

// True once the menu's bar stands on pane row `row` (from 1): the one of the six menu rows whose
// background differs from the others'.
bool MenuBarOn(TmuxSession& session, int row) {
  return session.WaitFor([&](const std::vector<std::string>&) {
    const auto cells = session.CaptureCells();
    auto background = [&](int r) { return cells[static_cast<std::size_t>(r - 1)][55].bg; };
    const int other = row == 3 ? 4 : 3;
    for (int r = 3; r <= 8; ++r)
      if (r != row && background(r) != background(other)) return false;
    return background(row) != background(other);
  });
}

TEST_F(JourneyE2e, ClicksChooseTheRowUnderThePointerAndTheWheelMovesTheBar) {
  using Mouse = TmuxSession::Mouse;
  TmuxSession session(kDemoRun);
  const std::string dir = session.WorkDir() + "/";
  ASSERT_TRUE(session.WaitFor(kMenuHelpLine)) << session.Screen();
  // One wheel step down puts the bar on "Clone .TAG file" (row 4).
  session.SendMouse(Mouse::kWheelDown, 3, 60);
  ASSERT_TRUE(MenuBarOn(session, 4)) << session.Screen();
  // The pointer moving away alone leaves the bar where it is, so Enter still means Clone.
  session.SendMouse(Mouse::kMove, 8, 60);
  session.SendMouse(Mouse::kMove, 20, 10);
  session.SendKeys({"Enter"});
  ASSERT_TRUE(session.WaitFor("[*.TAG]")) << session.Screen();
  EXPECT_EQ(PaneCellsText(session.CaptureCells(), 4, 61, 72), "COMPUTER.TAG");  // not Edit
  session.SendKeys({"Escape"});
  ASSERT_TRUE(BackAtTheMenu(session)) << session.Screen();

  // A click on "Rename .TAG file" (row 5) with the pointer jumping there from elsewhere, then a
  // click on FUNNY.TAG, the picker's second row (COMPUTER, FUNNY, WISDOM from row 4).
  session.SendMouse(Mouse::kLeftClick, 5, 58);
  ASSERT_TRUE(session.WaitFor("[*.TAG]")) << session.Screen();
  session.SendMouse(Mouse::kLeftClick, 12, 30);  // beside the list: nothing
  session.SendMouse(Mouse::kLeftClick, 5, 70);
  ASSERT_TRUE(session.WaitFor("Type new filename (.TAG assumed)")) << session.Screen();
  session.SendText("clicked");
  session.SendKeys({"Enter"});
  ASSERT_TRUE(BackAtTheMenu(session)) << session.Screen();
  EXPECT_FALSE(FileExists(dir + "FUNNY.TAG"));
  EXPECT_TRUE(FileExists(dir + "CLICKED.TAG"));

  // Edit by a click on row 3, then WISDOM.TAG, the fourth row after "< New File >", COMPUTER
  // and CLICKED: the editor opens on it.
  session.SendMouse(Mouse::kLeftClick, 3, 55);
  ASSERT_TRUE(session.WaitFor("< New File >")) << session.Screen();
  session.SendMouse(Mouse::kLeftClick, 7, 61);
  ASSERT_TRUE(session.WaitFor("WISDOM.TAG File Maintenance")) << session.Screen();
  session.SendKeys({"Escape"});
  ASSERT_TRUE(BackAtTheMenu(session)) << session.Screen();

  // The right button is Esc wherever the pointer is, which ends the program from the menu.
  session.SendMouse(Mouse::kRightClick, 20, 5);
  std::optional<int> code = session.WaitForExit();
  ASSERT_TRUE(code.has_value()) << session.Screen();
  EXPECT_EQ(*code, 0);
}

// The sort key of a signature: from its first letter, upper case.
std::string SortKey(const std::string& line) {
  auto first = std::find_if(line.begin(), line.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
  std::string key(first, line.end());
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return key.empty() ? std::string(1, '\xFF') : key;
}

std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t end = bytes.find("\r\n", at);
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

TEST_F(JourneyE2e, EditFindReplaceSortAndSaveWithABackup) {
  TmuxSession session(kDemoRun);
  const std::string dir = session.WorkDir() + "/";
  const std::string original = ReadFileBytes(kDemo + "/FUNNY.TAG");
  ASSERT_TRUE(session.WaitFor(kMenuHelpLine)) << session.Screen();
  // < New File >, COMPUTER.TAG, FUNNY.TAG
  ASSERT_TRUE(OpenFromTheMenu(session, 2, "FUNNY.TAG")) << session.Screen();

  // Edit entry 2: clear the field and type a new saying.
  session.SendKeys({"Down", "e"});
  session.SendKeys({"C-End"});
  session.SendText("A freshly edited saying.");
  session.SendKeys({"Enter"});
  ASSERT_TRUE(session.WaitFor("A freshly edited saying.")) << session.Screen();

  // Find "floppy" and replace it with "hard" in the tagged entry.
  session.SendKeys({"f"});
  ASSERT_TRUE(session.WaitFor("Please type SM search argument below:")) << session.Screen();
  session.SendText("flo?py");
  session.SendKeys({"Enter"});
  ASSERT_TRUE(session.WaitFor([](const std::vector<std::string>& rows) {
    return rows.size() > 2 && rows[2].find("My dog ate my floppy disk.") != std::string::npos;
  })) << session.Screen();
  session.SendKeys({"r"});
  ASSERT_TRUE(session.WaitFor("Type replacement text for: flo?py")) << session.Screen();
  session.SendText("hard");
  session.SendKeys({"Enter"});
  ASSERT_TRUE(session.WaitFor("My dog ate my hard disk.")) << session.Screen();

  // Sort, leave, save.
  session.SendKeys({"s"});
  session.SendKeys({"Escape"});
  ASSERT_TRUE(session.WaitFor("FUNNY.TAG file has changed.  Save before exit (Y/N/Oops)?"))
      << session.Screen();
  session.SendKeys({"y"});
  ASSERT_TRUE(session.WaitFor("Saving FUNNY.TAG File")) << session.Screen();
  ASSERT_TRUE(BackAtTheMenu(session)) << session.Screen();

  std::vector<std::string> expected = Lines(original);
  expected[1] = "A freshly edited saying.";
  std::replace(expected.begin(), expected.end(),
               std::string("My dog ate my floppy disk. It took him two bytes."),
               std::string("My dog ate my hard disk. It took him two bytes."));
  std::sort(expected.begin(), expected.end(),
            [](const std::string& a, const std::string& b) { return SortKey(a) < SortKey(b); });
  EXPECT_EQ(ReadFileBytes(dir + "FUNNY.TAG"), File(expected));
  EXPECT_EQ(ReadFileBytes(dir + "FUNNY.BAK"), original);

  session.SendKeys({"Escape"});
  ASSERT_TRUE(session.WaitForExit().has_value());
}

// The menu's help line on the last row of a screen of `rows`, with nothing covering the menu.
bool MenuOnRows(TmuxSession& session, int rows) {
  return session.WaitFor([rows](const std::vector<std::string>& lines) {
    return static_cast<int>(lines.size()) >= rows &&
           lines[static_cast<std::size_t>(rows - 1)] == kMenuHelpLine &&
           lines[7].find("Quit RAVUZER") != std::string::npos &&
           std::none_of(lines.begin(), lines.end(), [](const std::string& line) {
             return line.find("Saving ") != std::string::npos;
           });
  });
}

TEST_F(JourneyE2e, EditAndSaveInATerminalOf24Rows) {
  TmuxOptions options;
  options.height = 24;
  TmuxSession session(kDemoRun, options);
  const std::string dir = session.WorkDir() + "/";
  const std::string original = ReadFileBytes(kDemo + "/FUNNY.TAG");
  ASSERT_TRUE(MenuOnRows(session, 24)) << session.Screen();
  // The picture's row 11 is left out: its row 12 follows its row 10.
  EXPECT_NE(session.Row(11).find("\xE2\x96\x91\xE2\x96\x91\xE2\x96\x91"), std::string::npos)
      << session.Screen();
  EXPECT_NE(session.Row(13).find("Your one-liners"), std::string::npos) << session.Screen();

  // < New File >, COMPUTER.TAG, FUNNY.TAG
  ASSERT_TRUE(OpenFromTheMenu(session, 2, "FUNNY.TAG")) << session.Screen();
  EXPECT_EQ(session.Row(24), kEditorHelpLine);
  // 17 list rows under the title row, then the bottom frame on row 20.
  EXPECT_NE(session.Row(20).find("[0001]"), std::string::npos) << session.Screen();

  ASSERT_TRUE(RewriteTheEntry(session, "Twenty-four rows are enough.")) << session.Screen();
  session.SendKeys({"Escape"});
  ASSERT_TRUE(session.WaitFor("Save before exit (Y/N/Oops)?")) << session.Screen();
  session.SendKeys({"y"});
  ASSERT_TRUE(MenuOnRows(session, 24)) << session.Screen();
  std::vector<std::string> expected = Lines(original);
  expected[0] = "Twenty-four rows are enough.";
  EXPECT_EQ(ReadFileBytes(dir + "FUNNY.TAG"), File(expected));
  EXPECT_EQ(ReadFileBytes(dir + "FUNNY.BAK"), original);

  session.SendKeys({"Escape"});
  std::optional<int> code = session.WaitForExit();
  ASSERT_TRUE(code.has_value()) << session.Screen();
  EXPECT_EQ(*code, 0);
}

TEST_F(JourneyE2e, TwentyFiveSayingsAddedWithoutLeavingTheEditorAreAllSaved) {
  TmuxSession session(kDemoRun);
  const std::string dir = session.WorkDir() + "/";
  ASSERT_TRUE(session.WaitFor(kMenuHelpLine)) << session.Screen();
  ASSERT_TRUE(CreateFromTheMenu(session, "many", "MANY.TAG")) << session.Screen();

  std::string bytes = kBannerCrLf;
  for (int i = 1; i <= 25; ++i) {
    const std::string saying = "Saying number " + std::to_string(i) + " of many.";
    session.SendKeys({"Down", "e"});
    session.SendText(saying);
    session.SendKeys({"Enter"});
    ASSERT_TRUE(WaitForTheList(session, saying)) << saying << "\n" << session.Screen();
    bytes += saying + "\r\n";
  }
  session.SendKeys({"Escape"});
  ASSERT_TRUE(session.WaitFor("MANY.TAG file has changed.  Save before exit (Y/N/Oops)?"))
      << session.Screen();
  session.SendKeys({"y"});
  ASSERT_TRUE(BackAtTheMenu(session)) << session.Screen();
  EXPECT_EQ(ReadFileBytes(dir + "MANY.TAG"), bytes);

  session.SendKeys({"Escape"});
  ASSERT_TRUE(session.WaitForExit().has_value());
}

// A tag file as a Linux editor writes it: LF line ends, UTF-8 with accented and wide characters.
TEST_F(JourneyE2e, AUtf8FileWithLfLineEndsIsSearchedEditedAndSavedAsItCame) {
  TempDir staging;
  const std::string cafe =
      "Un caf\xC3\xA9 cr\xC3\xA8me au lait, s'il vous pla\xC3\xAEt, et vite, merci.";
  const std::string wide =
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE8\xA8\x80\xE8\x91"
      "\x89 and more words to pass the fifty columns of the field";
  const std::string original = "First saying\n" + cafe + "\n" + wide + "\n";
  staging.Write("UTF8.TAG", original);
  TmuxSession session(std::string("cp '") + RAVUZER_SCREEN_FILE + "' '" + staging / "UTF8.TAG" +
                      "' . && " + kRavuzer);
  const std::string dir = session.WorkDir() + "/";
  ASSERT_TRUE(session.WaitFor(kMenuHelpLine)) << session.Screen();
  ASSERT_TRUE(OpenFromTheMenu(session, 1, "UTF8.TAG")) << session.Screen();
  ASSERT_TRUE(WaitForTheList(session, "UTF8.TAG File Maintenance")) << session.Screen();
  EXPECT_TRUE(session.WaitFor("Un caf\xC3\xA9 cr\xC3\xA8me")) << session.Screen();
  EXPECT_TRUE(session.WaitFor("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E")) << session.Screen();

  // Found ignoring case: the search text in capitals, the saying in small letters.
  session.SendKeys({"f"});
  ASSERT_TRUE(session.WaitFor("Please type SM search argument below:")) << session.Screen();
  session.SendText("CAF\xC3\x89 CR\xC3\x88ME");
  session.SendKeys({"Enter"});
  ASSERT_TRUE(session.WaitFor([&](const std::vector<std::string>& rows) {
    return rows.size() > 2 && rows[2].find("Un caf\xC3\xA9") != std::string::npos;
  })) << session.Screen();

  // Edited past column 50: at the end of the saying, one more character.
  session.SendKeys({"e", "End"});
  session.SendText("\xE2\x82\xAC");  // the euro sign, which CP437 lacks
  session.SendKeys({"Enter"});
  ASSERT_TRUE(WaitForTheList(session, "UTF8.TAG File Maintenance")) << session.Screen();
  session.SendKeys({"Escape"});
  ASSERT_TRUE(session.WaitFor("Save before exit (Y/N/Oops)?")) << session.Screen();
  session.SendKeys({"y"});
  ASSERT_TRUE(BackAtTheMenu(session)) << session.Screen();
  EXPECT_EQ(ReadFileBytes(dir + "UTF8.TAG"),
            "First saying\n" + cafe + "\xE2\x82\xAC\n" + wide + "\n");
  EXPECT_EQ(ReadFileBytes(dir + "UTF8.BAK"), original);

  session.SendKeys({"Escape"});
  ASSERT_TRUE(session.WaitForExit().has_value());
}

// Characters CP437 lacks: a new file takes them and is saved as UTF-8; a CP437 file asks first and
// is converted whole, its accented letter kept.
TEST_F(JourneyE2e, TypedCharactersBeyondCp437MakeTheFileUtf8) {
  TempDir staging;
  staging.Write("OLD.TAG", "caf\x82\r\n");
  TmuxSession session(std::string("cp '") + RAVUZER_SCREEN_FILE + "' '" + staging / "OLD.TAG" +
                      "' . && " + kRavuzer);
  const std::string dir = session.WorkDir() + "/";
  ASSERT_TRUE(session.WaitFor(kMenuHelpLine)) << session.Screen();
  ASSERT_TRUE(CreateFromTheMenu(session, "wide", "WIDE.TAG")) << session.Screen();
  const std::string typed = "Euro \u20AC and \U0001F600 and \u65E5\u672C";
  session.SendKeys({"Down", "e"});
  session.SendText(typed);
  session.SendKeys({"Enter"});
  ASSERT_TRUE(WaitForTheList(session, "Euro \u20AC and")) << session.Screen();
  session.SendKeys({"Escape"});
  ASSERT_TRUE(session.WaitFor("Save before exit (Y/N/Oops)?")) << session.Screen();
  session.SendKeys({"y"});
  ASSERT_TRUE(BackAtTheMenu(session)) << session.Screen();
  EXPECT_EQ(ReadFileBytes(dir + "WIDE.TAG"), kBannerCrLf + typed + "\r\n");

  // < New File >, OLD.TAG, WIDE.TAG
  ASSERT_TRUE(OpenFromTheMenu(session, 1, "OLD.TAG")) << session.Screen();
  session.SendKeys({"e", "End"});
  session.SendText("\u20AC");
  ASSERT_TRUE(session.WaitFor("Convert OLD.TAG from CP437 to UTF-8 (Y/N)?")) << session.Screen();
  session.SendKeys({"y"});
  session.SendKeys({"Enter"});
  ASSERT_TRUE(WaitForTheList(session, "caf\u00E9\u20AC")) << session.Screen();
  session.SendKeys({"Escape"});
  ASSERT_TRUE(session.WaitFor("Save before exit (Y/N/Oops)?")) << session.Screen();
  session.SendKeys({"y"});
  ASSERT_TRUE(BackAtTheMenu(session)) << session.Screen();
  EXPECT_EQ(ReadFileBytes(dir + "OLD.TAG"), "caf\u00E9\u20AC\r\n");
  EXPECT_EQ(ReadFileBytes(dir + "OLD.BAK"), "caf\x82\r\n");

  session.SendKeys({"Escape"});
  ASSERT_TRUE(session.WaitForExit().has_value());
}

}  // namespace

namespace {

// True when the file picker's rows, from row 4 on, show these names, each framed by its
// window's sides.
bool PickerShows(TmuxSession& session, const std::vector<std::string>& names) {
  return session.WaitFor([&](const std::vector<std::string>& rows) {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (rows.size() <= 3 + i || rows[3 + i].find("│" + names[i] + "│") == std::string::npos)
        return false;
    return true;
  });
}

TEST_F(JourneyE2e, TheFilePickerShowsUtf8NamesJumpsByLetterAndClonesUnderALetterOfAnyScript) {
  TempDir staging;
  for (const char* name : {"café société.TAG", "caf\xE9.TAG", "ÜBER.TAG", "日本語.TAG"})
    staging.Write(name, "Saying\r\n");
  TmuxSession session(std::string("cp '") + RAVUZER_SCREEN_FILE + "' RAVUZER.SCR && cp '" +
                      staging.Path() + "'/*.TAG . && " + kRavuzer);
  const std::string dir = session.WorkDir() + "/";
  ASSERT_TRUE(session.WaitFor(kMenuHelpLine)) << session.Screen();
  session.SendKeys({"e"});
  ASSERT_TRUE(session.WaitFor("< New File >")) << session.Screen();
  EXPECT_TRUE(PickerShows(session, {"< New File >", "café sociét…", "caf\uFFFD.TAG    ",
                                    "ÜBER.TAG    ", "日本語.TAG  "}))
      << session.Screen();
  // ü jumps to ÜBER.TAG, which opens.
  session.SendText("ü");
  session.SendKeys({"Enter"});
  ASSERT_TRUE(session.WaitFor("ÜBER.TAG File Maintenance")) << session.Screen();
  session.SendKeys({"Escape"});
  ASSERT_TRUE(BackAtTheMenu(session)) << session.Screen();
  // 日, a letter CP437 lacks, jumps to 日本語.TAG.
  session.SendKeys({"e"});
  ASSERT_TRUE(session.WaitFor("< New File >")) << session.Screen();
  session.SendText("日");
  session.SendKeys({"Enter"});
  ASSERT_TRUE(session.WaitFor("日本語.TAG File Maintenance")) << session.Screen();
  session.SendKeys({"Escape"});
  ASSERT_TRUE(BackAtTheMenu(session)) << session.Screen();

  // Clone caf\xE9.TAG: c jumps from the first name to the next that begins with it.
  session.SendKeys({"c"});
  ASSERT_TRUE(session.WaitFor("[*.TAG]")) << session.Screen();
  session.SendText("c");
  session.SendKeys({"Enter"});
  ASSERT_TRUE(session.WaitFor("Type name of clone file (.TAG assumed)")) << session.Screen();
  session.SendText("ÜBér1");
  session.SendKeys({"Enter"});
  ASSERT_TRUE(BackAtTheMenu(session)) << session.Screen();
  EXPECT_EQ(ReadFileBytes(dir + "ÜBÉR1.TAG"), "Saying\r\n");
  session.SendKeys({"q"});
  EXPECT_EQ(session.WaitForExit(), std::optional<int>(0));
}

}  // namespace
