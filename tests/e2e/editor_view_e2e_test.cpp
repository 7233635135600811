// The editor's filtered view in a real terminal: "|", a delete in the view, the view cleared and
// the delete undone, with the file's bytes checked after the save.
#include <string>

#include "e2e/tmux_session.h"
#include "support/file_bytes.h"
#include "support/program_texts.h"

namespace {

class EditorViewE2e : public TmuxTest {};

TEST_F(EditorViewE2e, ADeleteInTheViewIsUndoneWithTheWholeListShown) {
  const std::string file = "cherry pie\r\napple pie\r\nbanana split\r\nPIE in the sky\r\ndate\r\n";
  TmuxSession session(
      std::string("cp '") + RAVUZER_SCREEN_FILE + "' RAVUZER.SCR && printf '" +
      "cherry pie\\r\\napple pie\\r\\nbanana split\\r\\nPIE in the sky\\r\\ndate\\r\\n" +
      "' > FOOD.TAG && '" + RAVUZER_EXE + "' FOOD.TAG");
  ASSERT_TRUE(session.WaitFor("FOOD.TAG File Maintenance")) << session.Screen();
  session.SendKeys({"|"});
  ASSERT_TRUE(session.WaitFor("Filtered View")) << session.Screen();
  session.SendText("pie");
  session.SendKeys({"Enter"});
  ASSERT_TRUE(session.WaitFor("FOOD.TAG | pie: 3 of 5")) << session.Screen();
  EXPECT_EQ(session.Screen().find("banana split"), std::string::npos) << session.Screen();
  // The second shown is "apple pie": deleted from the list itself.
  session.SendKeys({"Down", "d"});
  ASSERT_TRUE(session.WaitFor("Confirm request to delete")) << session.Screen();
  session.SendKeys({"y"});
  ASSERT_TRUE(session.WaitFor("FOOD.TAG | pie: 2 of 4")) << session.Screen();
  // The whole list again, and the delete undone there.
  session.SendKeys({"|", "C-End", "Enter"});
  ASSERT_TRUE(session.WaitFor("FOOD.TAG File Maintenance")) << session.Screen();
  EXPECT_TRUE(session.WaitFor("banana split")) << session.Screen();
  session.SendKeys({"M-u"});
  ASSERT_TRUE(session.WaitFor("apple pie")) << session.Screen();
  session.SendKeys({"C-s"});
  ASSERT_TRUE(session.WaitFor("Saved FOOD.TAG")) << session.Screen();
  EXPECT_EQ(ReadFileBytes(session.WorkDir() + "/FOOD.TAG"), file);
}

}  // namespace
