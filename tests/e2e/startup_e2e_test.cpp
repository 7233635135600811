// The program's start-up and end in a real terminal: the main screen, the start-up errors, the
// F2 row switch and the terminal left as it was.
#include <optional>
#include <string>
#include <vector>

#include "e2e/program_steps.h"
#include "e2e/tmux_session.h"
#include "support/file_bytes.h"
#include "support/program_texts.h"
#include "support/screen_file.h"
#include "support/temp_dir.h"

namespace {

// Quoted for the session's shell, so a path with blanks stays one word.
const std::string kRavuzer = std::string("'") + RAVUZER_EXE + "'";
// The closing && lets the program start only when the copy has worked.
const std::string kWithScreenFile = std::string("cp '") + RAVUZER_SCREEN_FILE + "' RAVUZER.SCR && ";

std::string TrimRight(std::string text) {
  // For a text of blanks or an empty one, find_last_not_of returns npos, and npos + 1 wraps to 0,
  // so everything is erased. "ab  " gives 1 + 1 = 2 and keeps "ab".
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Columns first..last of a row of the screen file as a pane shows them.
std::string PictureText(int row, int first = 1, int last = 80) {
  // The screen file holds CP437 bytes and the pane gives UTF-8, so the row is converted before it
  // is compared. Both sides lose their end blanks, which makes a short row equal to a padded one.
  return TrimRight(Cp437ToUtf8(ScreenFileRow(row, first, last)));
}

// Columns first..last of a captured row, without the blanks at its end.
std::string PaneText(const std::vector<std::vector<PaneCell>>& cells, int row, int first = 1,
                     int last = 80) {
  return TrimRight(PaneCellsText(cells, row, first, last));
}

// The menu window covers columns 53 on of rows 2 to 10: the picture shows left of it and on the
// rows below.
void ExpectPictureRows(const std::vector<std::vector<PaneCell>>& cells, int firstPaneRow,
                       int firstPictureRow, int count) {
  // The two row numbers advance together: 25, 12 and 12 compare pane rows 25 to 36 with picture
  // rows 12 to 23.
  for (int i = 0; i < count; ++i) {
    int paneRow = firstPaneRow + i, pictureRow = firstPictureRow + i;
    // The limit goes by the pane row, since the menu window keeps its place on the pane whichever
    // picture row lies there.
    int last = paneRow <= 10 ? 52 : 80;
    EXPECT_EQ(PaneText(cells, paneRow, 1, last), PictureText(pictureRow, 1, last))
        << "pane row " << paneRow << ", picture row " << pictureRow;
  }
}

void ExpectBlankRows(const std::vector<std::vector<PaneCell>>& cells, int first, int last) {
  // Both ends are included. Only the text counts here; the colours of a blank row are not looked
  // at.
  for (int row = first; row <= last; ++row) EXPECT_EQ(PaneText(cells, row), "") << "row " << row;
}

// Callers wait for the program's exit first. The flags expected are alternate screen off, cursor
// shown and mouse reporting off, and the line settings must equal those taken before the start.
void ExpectTerminalAsItWas(TmuxSession& session) {
  EXPECT_EQ(session.Row(1), TmuxSession::kReadyLine);
  EXPECT_EQ(session.Format("#{alternate_on} #{cursor_flag} #{mouse_any_flag}"), "0 1 0");
  EXPECT_EQ(session.TtyAfter(), session.TtyBefore());
}

class StartupE2e : public TmuxTest {};

TEST_F(StartupE2e, MainScreenShowsThePictureAndTheHelpLine) {
  TmuxSession session(kWithScreenFile + kRavuzer);
  ASSERT_TRUE(session.WaitFor(kMenuHelpLine)) << session.Screen();
  std::vector<std::vector<PaneCell>> cells = session.CaptureCells();
  // An ASSERT, because the lines below index into the rows.
  ASSERT_EQ(cells.size(), 25u);
  EXPECT_EQ(PaneText(cells, 25), kMenuHelpLine);
  ExpectPictureRows(cells, 1, 1, 24);
  // Columns 53 to 80 are the part that ExpectPictureRows leaves out on this row.
  EXPECT_NE(PaneText(cells, 3, 53, 80).find("Edit .TAG file"), std::string::npos);
  // The background colour, white on dark grey: bright backgrounds, not blinking.
  const PaneCell& background = cells[19][0];
  // The indexes of cells count from 0, so this is row 20, column 1; PaneText and Row count from 1.
  EXPECT_EQ(background.fg, 231);
  EXPECT_EQ(background.bg, 240);
  EXPECT_FALSE(background.blink);
}

TEST_F(StartupE2e, StartUpErrorsSayWhyAlsoOnStandardErrorAndEndAfterAKey) {
  struct Case {
    std::string command;
    // Whole rows from the top of the screen, compared exactly.
    std::vector<std::string> rows;
    std::string error;  // what standard error holds after the end
  };
  // The error line is the screen's rows joined by blanks, without the key prompt, after "ravuzer:
  // ". A missing path that ends in a slash, or a drive, gets the first message; one without a
  // slash could be a file as well and gets the second.
  const std::vector<Case> cases = {
      {kWithScreenFile + kRavuzer + " /no/such/dir/",
       {"Invalid command-line parameter", "or drive / subdirectory not found:", "/no/such/dir/",
        "Press any key..."},
       "ravuzer: Invalid command-line parameter or drive / subdirectory not found: "
       "/no/such/dir/\n"},
      {kWithScreenFile + kRavuzer + " D:",
       {"Invalid command-line parameter",
        "or drive / subdirectory not found:", "D:", "Press any key..."},
       "ravuzer: Invalid command-line parameter or drive / subdirectory not found: D:\n"},
      {kWithScreenFile + kRavuzer + " /no/such",
       {"No such tag file or directory:", "/no/such", "Press any key..."},
       "ravuzer: No such tag file or directory: /no/such\n"},
      {kWithScreenFile + kRavuzer + " NOPE.TAG",
       {"No such tag file or directory:", "NOPE.TAG", "Press any key..."},
       "ravuzer: No such tag file or directory: NOPE.TAG\n"},
      // A copy of the program where no screen file is: none here, none beside it or installed.
      {"cp " + kRavuzer + " ./rz && ./rz",
       {"RAVUZER.SCR file missing. Program terminated", "Press any key..."},
       "ravuzer: RAVUZER.SCR file missing. Program terminated\n"},
  };
  for (const Case& c : cases) {
    // The redirection binds to the last command of the && chain, so the file errors holds the
    // program's output and not that of cp.
    TmuxSession session(c.command + " 2>errors");
    ASSERT_TRUE(session.WaitFor("Press any key...")) << c.command << "\n" << session.Screen();
    std::vector<std::string> rows = session.Capture();
    for (std::size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_EQ(rows[i], c.rows[i]) << c.command << ", row " << i + 1;
    // Checked before any key is sent, so an exit seen later can only follow the key.
    EXPECT_FALSE(session.ExitCode().has_value()) << c.command << ": must wait for a key";
    session.SendKeys({"x"});
    std::optional<int> code = session.WaitForExit();
    ASSERT_TRUE(code.has_value()) << c.command;
    EXPECT_EQ(*code, 1) << c.command;
    ExpectTerminalAsItWas(session);
    EXPECT_EQ(ReadFileBytes(session.WorkDir() + "/errors"), c.error) << c.command;
  }
}

// The path has no slash at its end, yet it must be taken as a directory: the list behind C then
// shows the file inside it. "$PWD" is expanded by the session's shell.
TEST_F(StartupE2e, ADirectoryArgumentMayLeaveOutItsSlash) {
  TmuxSession session("mkdir tags && cp '" + std::string(RAVUZER_SCREEN_FILE) +
                      "' RAVUZER.SCR && printf 'x\\r\\n' > tags/INSIDE.TAG && " + kRavuzer +
                      " \"$PWD/tags\"");
  ASSERT_TRUE(session.WaitFor(kMenuHelpLine)) << session.Screen();
  session.SendKeys({"c"});
  ASSERT_TRUE(session.WaitFor("INSIDE.TAG")) << session.Screen();
  session.SendKeys({"Escape"});
  // The list must be gone before the next Esc, which is meant for the main menu and ends the
  // program there.
  ASSERT_TRUE(session.WaitFor([](const std::vector<std::string>& rows) {
    for (const std::string& row : rows)
      if (row.find("[*.TAG]") != std::string::npos) return false;
    return true;
  })) << session.Screen();
  session.SendKeys({"Escape"});
  EXPECT_EQ(session.WaitForExit(), std::optional<int>(0));
}

TEST_F(StartupE2e, F2SwitchesToFiftyRowsWhereTheTerminalHasThem) {
  struct Case {
    int height;
    std::string arguments;
    bool tall;  // F2 shows 50 rows
  };
  // The second case shows that 50 rows are the tall screen's height without an argument too.
  const std::vector<Case> cases = {{50, " /50", true}, {50, "", true}, {25, " /50", false}};
  for (const Case& c : cases) {
    TmuxOptions options;
    options.height = c.height;
    TmuxSession session(kWithScreenFile + kRavuzer + c.arguments, options);
    std::string what = std::to_string(c.height) + " lines, arguments '" + c.arguments + "'";
    ASSERT_TRUE(session.WaitFor(kMenuHelpLine)) << what << "\n" << session.Screen();
    // Even in a window of 50 lines the program starts with the 25-row layout.
    EXPECT_EQ(session.Row(25), kMenuHelpLine) << what;

    session.SendKeys({"F2"});
    if (c.tall) {
      ASSERT_TRUE(session.WaitFor([](const std::vector<std::string>& rows) {
        return rows.size() == 50 && rows[49] == kMenuHelpLine;
      })) << what
          << "\n"
          << session.Screen();
      std::vector<std::vector<PaneCell>> cells = session.CaptureCells();
      // The tall layout, from the top: picture rows 1 to 10, 14 blank rows, picture rows 12 to 23
      // on pane rows 25 to 36, 13 blank rows and the help line on row 50.
      ExpectPictureRows(cells, 1, 1, 10);
      ExpectBlankRows(cells, 11, 24);
      ExpectPictureRows(cells, 25, 12, 12);
      ExpectBlankRows(cells, 37, 49);

      session.SendKeys({"F2"});
      // The window still has 50 lines, so the help line's return to row 25 marks the switch; the
      // tall layout had picture row 12 there.
      ASSERT_TRUE(session.WaitFor([](const std::vector<std::string>& rows) {
        return rows.size() >= 25 && rows[24] == kMenuHelpLine;
      })) << what;
      // Captured anew, as cells still holds the tall screen. Rows 26 to 50 must keep nothing of
      // it.
      cells = session.CaptureCells();
      ExpectPictureRows(cells, 1, 1, 24);
      ExpectBlankRows(cells, 26, 50);
    } else {
      // A terminal of 25 lines cannot show more: it says so, and the screen stays as it was.
      ASSERT_TRUE(session.WaitFor("The tall screen needs a window of 80 x 50")) << what << "\n"
                                                                                << session.Screen();
      session.SendKeys({"Enter"});
      // Waits for the message to leave row 8; the size test keeps rows[7] within the capture.
      ASSERT_TRUE(session.WaitFor([](const std::vector<std::string>& rows) {
        return rows.size() >= 8 && rows[7].find("The tall screen") == std::string::npos;
      })) << what;
      EXPECT_EQ(session.Row(25), kMenuHelpLine) << what;
    }
  }
}

// Esc in the main menu, with no list open, is a normal end. The terminal is compared only once the
// exit code has come.
TEST_F(StartupE2e, EscEndsWithExitCodeZeroAndTheTerminalAsItWas) {
  TmuxSession session(kWithScreenFile + kRavuzer);
  ASSERT_TRUE(session.WaitFor(kMenuHelpLine)) << session.Screen();
  session.SendKeys({"Escape"});
  std::optional<int> code = session.WaitForExit();
  ASSERT_TRUE(code.has_value()) << session.Screen();
  EXPECT_EQ(*code, 0);
  ExpectTerminalAsItWas(session);
}

// `ravuzer DIR/NAME`: the editor on that file at once, then the main menu of its directory.
TEST_F(StartupE2e, ATagFileOnTheCommandLineOpensInTheEditorThenItsDirectory) {
  // Declared before the session, so the directory outlives it and the files are there when the
  // shell copies them.
  TempDir staging;
  staging.Write("notes.txt", "Old saying\r\n");
  // This second file gives the list of sub something to show at the end.
  staging.Write("OTHER.TAG", "x\r\n");
  TmuxSession session(kWithScreenFile + "mkdir sub && cp '" + staging / "notes.txt" + "' '" +
                      staging / "OTHER.TAG" + "' sub/ && " + kRavuzer + " sub/notes.txt");
  const std::string sub = session.WorkDir() + "/sub/";
  ASSERT_TRUE(session.WaitFor("[notes.txt File Maintenance]")) << session.Screen();
  EXPECT_NE(session.Row(3).find("Old saying"), std::string::npos) << session.Screen();

  // The file has one entry, so the bar is on it and the new text appears on row 3 again.
  ASSERT_TRUE(RewriteTheEntry(session, "New saying")) << session.Screen();
  EXPECT_NE(session.Row(3).find("New saying"), std::string::npos) << session.Screen();
  session.SendKeys({"Escape"});
  ASSERT_TRUE(session.WaitFor("notes.txt file has changed.  Save before exit (Y/N/Oops)?"))
      << session.Screen();
  session.SendKeys({"y"});
  // The files are read only after the menu is back, when the save is over.
  ASSERT_TRUE(session.WaitFor(kMenuHelpLine)) << session.Screen();
  EXPECT_EQ(ReadFileBytes(sub + "notes.txt"), "New saying\r\n");
  // The backup's name replaces the extension, so notes.txt becomes notes.BAK, with the text from
  // before the edit.
  EXPECT_EQ(ReadFileBytes(sub + "notes.BAK"), "Old saying\r\n");

  // The main menu works in the file's directory.
  session.SendKeys({"e"});
  ASSERT_TRUE(session.WaitFor("< New File >")) << session.Screen();
  // An exact match on one list row: OTHER.TAG was copied only into sub, so the menu has moved
  // there.
  EXPECT_EQ(PaneText(session.CaptureCells(), 5, 61, 72), "OTHER.TAG");
  session.SendKeys({"Escape"});
  // Both signs are needed before the last Esc: the menu's Quit row is visible again and the list's
  // title has left row 3.
  ASSERT_TRUE(session.WaitFor([](const std::vector<std::string>& rows) {
    return rows.size() > 7 && rows[7].find("Quit RAVUZER") != std::string::npos &&
           rows[2].find("[*.TAG]") == std::string::npos;
  })) << session.Screen();
  session.SendKeys({"Escape"});
  std::optional<int> code = session.WaitForExit();
  ASSERT_TRUE(code.has_value()) << session.Screen();
  EXPECT_EQ(*code, 0);
  ExpectTerminalAsItWas(session);
}

}  // namespace
