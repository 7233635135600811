// The window's size at any time, in a real terminal: started too small and enlarged, shrunk to
// 24 rows and grown back, a tall screen that no longer fits, and F2 where the tall one cannot be.
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_steps.h"
#include "e2e/tmux_session.h"
#include "support/file_bytes.h"
#include "support/program_texts.h"

namespace {

const std::string kNotice = "Please enlarge the window to at least 80 x 24.";

// FUNNY.TAG and the screen file, then the program with any arguments.
std::string RunCommand(const std::string& arguments = "") {
  return "cp '" + std::string(RAVUZER_SCREEN_FILE) +
         "' RAVUZER.SCR && printf 'Old one\\r\\nOld two\\r\\n' > FUNNY.TAG && exec '" +
         RAVUZER_EXE + "'" + arguments;
}

// The main screen laid out for `rows`: its help line on that row, the menu window whole, no
// list or box over it.
bool MainScreenOf(TmuxSession& session, int rows) {
  return session.WaitFor([rows](const std::vector<std::string>& shown) {
    if (static_cast<int>(shown.size()) < rows || shown[rows - 1] != kMenuHelpLine ||
        shown[7].find("Quit RAVUZER") == std::string::npos)
      return false;
    for (const std::string& row : shown)
      if (row.find("[*.TAG]") != std::string::npos || row.find("[F2]") != std::string::npos)
        return false;
    return true;
  });
}

TmuxOptions Height(int height) {
  TmuxOptions options;
  options.height = height;
  return options;
}

class ResizeE2e : public TmuxTest {};

TEST_F(ResizeE2e, StartedTooSmallAndEnlargedTo24RowsTheMenuAndTheEditorWork) {
  TmuxSession session(RunCommand(), Height(20));
  ASSERT_TRUE(session.WaitFor(kNotice)) << session.Screen();
  session.Resize(80, 24);
  ASSERT_TRUE(MainScreenOf(session, 24)) << session.Screen();
  ASSERT_TRUE(OpenFromTheMenu(session, 1, "FUNNY.TAG")) << session.Screen();
  ASSERT_TRUE(session.WaitFor([](const std::vector<std::string>& rows) {
    return rows.size() == 24 && rows[23] == kEditorHelpLine;
  })) << session.Screen();
  ASSERT_TRUE(RewriteTheEntry(session, "New one")) << session.Screen();
  session.SendKeys({"Escape"});
  ASSERT_TRUE(session.WaitFor("Save before exit")) << session.Screen();
  session.SendKeys({"y"});
  ASSERT_TRUE(MainScreenOf(session, 24)) << session.Screen();
  EXPECT_EQ(ReadFileBytes(session.WorkDir() + "/FUNNY.TAG"), "New one\r\nOld two\r\n");
  session.SendKeys({"q"});
  EXPECT_EQ(session.WaitForExit(), std::optional<int>(0));
}

TEST_F(ResizeE2e, FromTwentyFiveRowsTo24AndBackTheLayoutSwitches) {
  TmuxSession session(RunCommand());
  ASSERT_TRUE(MainScreenOf(session, 25)) << session.Screen();
  session.SendKeys({"Down"});  // the bar on Clone, kept through the resizes
  for (int rows : {24, 25, 24, 25}) {
    session.Resize(80, rows);
    ASSERT_TRUE(MainScreenOf(session, rows)) << rows << "\n" << session.Screen();
    EXPECT_EQ(session.Screen().find("Please enlarge"), std::string::npos) << rows;
  }
  session.SendKeys({"Enter"});
  ASSERT_TRUE(session.WaitFor("[*.TAG]")) << session.Screen();
  EXPECT_EQ(session.Screen().find("< New File >"), std::string::npos) << "Clone, not Edit";
  // In the editor too: 24 rows put its help line on row 24, 25 on row 25.
  session.SendKeys({"Escape"});
  ASSERT_TRUE(MainScreenOf(session, 25)) << session.Screen();
  ASSERT_TRUE(OpenFromTheMenu(session, 1, "FUNNY.TAG")) << session.Screen();
  for (int rows : {24, 25}) {
    session.Resize(80, rows);
    ASSERT_TRUE(session.WaitFor([rows](const std::vector<std::string>& shown) {
      return static_cast<int>(shown.size()) == rows && shown[rows - 1] == kEditorHelpLine;
    })) << rows
        << "\n"
        << session.Screen();
  }
  session.SendKeys({"Escape"});
  ASSERT_TRUE(MainScreenOf(session, 25)) << session.Screen();
  session.SendKeys({"q"});
  EXPECT_EQ(session.WaitForExit(), std::optional<int>(0));
}

TEST_F(ResizeE2e, ATallScreenShrunkTo30RowsFallsBackToTheNormalOne) {
  TmuxSession session(RunCommand(), Height(50));
  ASSERT_TRUE(MainScreenOf(session, 25)) << session.Screen();
  session.SendKeys({"F2"});
  ASSERT_TRUE(MainScreenOf(session, 50)) << session.Screen();
  session.Resize(80, 30);
  ASSERT_TRUE(MainScreenOf(session, 25)) << session.Screen();
  EXPECT_EQ(session.Screen().find("Please enlarge"), std::string::npos);
  // F2 now says that the window is too short for the tall screen.
  session.SendKeys({"F2"});
  ASSERT_TRUE(session.WaitFor("The tall screen needs a window of 80 x 50")) << session.Screen();
  session.SendKeys({"Escape"});
  ASSERT_TRUE(MainScreenOf(session, 25)) << session.Screen();
  // Grown again, the window shows no change (the normal screen stays); tmux tells the program of
  // the new size a moment after resizing, and an F2 sent before then would still meet 30 rows.
  session.Resize(80, 50);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  session.SendKeys({"F2"});
  ASSERT_TRUE(MainScreenOf(session, 50)) << session.Screen();
  session.SendKeys({"q"});
  EXPECT_EQ(session.WaitForExit(), std::optional<int>(0));
}

TEST_F(ResizeE2e, F2At24RowsSaysTheWindowIsTooShort) {
  TmuxSession session(RunCommand(" /43"), Height(24));
  ASSERT_TRUE(MainScreenOf(session, 24)) << session.Screen();
  session.SendKeys({"F2"});
  ASSERT_TRUE(session.WaitFor("The tall screen needs a window of 80 x 43")) << session.Screen();
  ASSERT_TRUE(session.WaitFor("[F2]")) << session.Screen();
  session.SendKeys({"Enter"});
  ASSERT_TRUE(MainScreenOf(session, 24)) << session.Screen();
  EXPECT_EQ(session.Screen().find("The tall screen"), std::string::npos);
  session.SendKeys({"q"});
  EXPECT_EQ(session.WaitForExit(), std::optional<int>(0));
}

}  // namespace
