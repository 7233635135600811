// The main menu's find in all files in a real terminal: a match in the second of three files
// opens that file in the editor with the bar on it.
#include <string>
#include <vector>

#include "e2e/tmux_session.h"
#include "support/file_bytes.h"
#include "support/program_texts.h"

namespace {

class FindAllE2e : public TmuxTest {};

TEST_F(FindAllE2e, AMatchInTheSecondFileOpensThereWithTheBarOnIt) {
  TmuxSession session(std::string("cp '") + RAVUZER_SCREEN_FILE + "' RAVUZER.SCR && '" +
                      RAVUZER_EXE + "'");
  const std::string dir = session.WorkDir() + "/";
  ASSERT_TRUE(WriteFileBytes(dir + "ONE.TAG", "Nothing to see\r\n"));
  ASSERT_TRUE(WriteFileBytes(dir + "TWO.TAG", "First line\r\nA smith's anvil\r\nLast line\r\n"));
  ASSERT_TRUE(WriteFileBytes(dir + "THREE.TAG", "Smithereens\r\n"));
  ASSERT_TRUE(session.WaitFor(kMenuHelpLine)) << session.Screen();
  session.SendKeys({"/"});
  ASSERT_TRUE(session.WaitFor("Find in All Files")) << session.Screen();
  session.SendText("smith");
  session.SendKeys({"Enter"});
  // THREE.TAG comes before TWO.TAG, as the file picker sorts them.
  ASSERT_TRUE(session.WaitFor("2 sayings holding smith")) << session.Screen();
  EXPECT_TRUE(session.WaitFor("THREE.TAG:1: Smithereens")) << session.Screen();
  EXPECT_TRUE(session.WaitFor("TWO.TAG:2: A smith's anvil")) << session.Screen();
  session.SendKeys({"Down", "Enter"});
  ASSERT_TRUE(session.WaitFor("TWO.TAG File Maintenance")) << session.Screen();
  EXPECT_TRUE(session.WaitFor("1 saying tagged")) << session.Screen();
  // The bar is in the top row of the list, on the saying found.
  const std::vector<std::vector<PaneCell>> cells = session.CaptureCells();
  const std::vector<std::string> rows = session.Capture();
  int barRow = -1;
  for (std::size_t r = 0; r < rows.size(); ++r)
    if (rows[r].find("A smith's anvil") != std::string::npos) barRow = static_cast<int>(r);
  ASSERT_GE(barRow, 0) << session.Screen();
  const std::size_t col = rows[static_cast<std::size_t>(barRow)].find("A smith");
  ASSERT_LT(col, cells[static_cast<std::size_t>(barRow)].size());
  const PaneCell bar = cells[static_cast<std::size_t>(barRow)][col];
  const std::string below = rows[static_cast<std::size_t>(barRow) + 1];
  EXPECT_NE(below.find("Last line"), std::string::npos) << session.Screen();
  const PaneCell plain = cells[static_cast<std::size_t>(barRow) + 1][below.find("Last line")];
  EXPECT_TRUE(bar.bg != plain.bg || bar.reverse != plain.reverse) << session.Screen();

  // Esc leaves the editor for the list, Esc again for the menu.
  session.SendKeys({"Escape"});
  ASSERT_TRUE(session.WaitFor("2 sayings holding smith")) << session.Screen();
  session.SendKeys({"Escape"});
  ASSERT_TRUE(session.WaitFor(kMenuHelpLine)) << session.Screen();
}

}  // namespace
