// The editor's keys of today's users in a real terminal: insert, edit, delete, sort, undo and
// redo, save and stay, copy to the clipboard, a paste, and a suspend with Ctrl+Z and fg, checked
// on the screen, in what the program wrote to the terminal, and in the file's bytes.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_steps.h"
#include "e2e/tmux_session.h"
#include "support/file_bytes.h"
#include "support/tag_data.h"
#include "support/temp_dir.h"
#include "text/clipboard_sequence.h"

namespace {

const std::string kRavuzer = std::string("'") + RAVUZER_EXE + "'";

bool WaitForFile(const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return std::filesystem::exists(path);
}

void Touch(const std::string& path) {
  ASSERT_TRUE(WriteFileBytes(path, ""));
}

class EditorKeysE2e : public TmuxTest {};

TEST_F(EditorKeysE2e, InsertEditDeleteSortUndoSaveCopyPasteSuspend) {
  // A stand-in for wl-copy on a private PATH, for a display that is not there: no test reaches
  // the user's clipboard.
  TempDir tools;
  ASSERT_TRUE(WriteFileBytes(tools / "wl-copy", "#!/bin/sh\ncat > '" + (tools / "copied") + "'\n"));
  chmod((tools / "wl-copy").c_str(), 0700);
  const char* path = std::getenv("PATH");
  TmuxOptions options;
  options.env = {{"PATH", tools.Path() + ":" + (path != nullptr ? path : "/usr/bin:/bin")},
                 {"WAYLAND_DISPLAY", "stand-in"}};
  // A shell with job control runs the program as a job: Ctrl+Z hands the terminal back to it,
  // and its fg gives it to the program again once the test says so.
  TmuxSession session(std::string("set -m; while [ ! -e go ]; do sleep 0.05; done; cp '") +
                          RAVUZER_SCREEN_FILE + "' RAVUZER.SCR && " + kRavuzer +
                          " FRUIT.TAG & fg %1; touch stopped; while [ ! -e resume ]; do sleep "
                          "0.05; done; fg %1",
                      options);
  const std::string dir = session.WorkDir() + "/";
  const std::string original = File({"cherry pie", "apple pie", "banana split", "date"});
  ASSERT_TRUE(WriteFileBytes(dir + "FRUIT.TAG", original));
  session.RecordOutput(dir + "output");
  Touch(dir + "go");
  ASSERT_TRUE(WaitForTheList(session, "FRUIT.TAG File Maintenance")) << session.Screen();

  // Insert above the bar on entry 2, edit entry 3, delete entry 4, sort.
  session.SendKeys({"Down", "IC"});
  ASSERT_TRUE(session.WaitFor("Overwrite")) << session.Screen();
  session.SendText("fig");
  session.SendKeys({"Enter"});
  ASSERT_TRUE(WaitForTheList(session, "fig")) << session.Screen();
  session.SendKeys({"Down", "e", "End"});
  session.SendText(" tart");
  session.SendKeys({"Enter"});
  ASSERT_TRUE(WaitForTheList(session, "apple pie tart")) << session.Screen();
  session.SendKeys({"Down", "d"});
  ASSERT_TRUE(session.WaitFor("Confirm request to delete signature")) << session.Screen();
  session.SendKeys({"y"});
  ASSERT_TRUE(WaitForTheList(session, "date")) << session.Screen();
  session.SendKeys({"s"});
  ASSERT_TRUE(session.WaitFor([](const std::vector<std::string>& rows) {
    return rows.size() > 3 && rows[2].find("apple pie tart") != std::string::npos;
  })) << session.Screen();

  // Undo three steps (the sort, the delete, the edit), redo one (the edit), save and stay.
  session.SendKeys({"M-u", "M-BSpace", "M-u"});
  ASSERT_TRUE(WaitForTheList(session, "banana split")) << session.Screen();
  session.SendKeys({"M-e"});
  ASSERT_TRUE(WaitForTheList(session, "apple pie tart")) << session.Screen();
  session.SendKeys({"C-s"});
  ASSERT_TRUE(WaitForTheList(session, "Saved FRUIT.TAG")) << session.Screen();
  const std::string saved = File({"cherry pie", "fig", "apple pie tart", "banana split", "date"});
  EXPECT_EQ(ReadFileBytes(dir + "FRUIT.TAG"), saved);
  EXPECT_EQ(ReadFileBytes(dir + "FRUIT.BAK"), original);
  EXPECT_NE(session.Screen().find("FRUIT.TAG File Maintenance"), std::string::npos);

  // Copy the saying under the bar (the redone edit's): to the terminal and the stand-in tool.
  session.SendKeys({"c"});
  ASSERT_TRUE(WaitForTheList(session, "Copied to the terminal (OSC 52) and wl-copy"))
      << session.Screen();
  EXPECT_EQ(ReadFileBytes(tools / "copied"), "apple pie tart");

  // A paste of two lines while the list has the keys: two sayings after the bar, never keys.
  session.Paste("kiwi\nEDS");
  ASSERT_TRUE(WaitForTheList(session, "Pasted 2 sayings")) << session.Screen();
  EXPECT_NE(session.Screen().find("kiwi"), std::string::npos);
  session.SendKeys({"M-u"});
  ASSERT_TRUE(session.WaitFor([](const std::vector<std::string>& rows) {
    for (const std::string& row : rows)
      if (row.find("kiwi") != std::string::npos) return false;
    return true;
  })) << session.Screen();

  // Ctrl+Z: the shell has the terminal back, with no mode of the program's left on; fg brings
  // the screen back with the mouse.
  const std::string modes = "#{alternate_on} #{mouse_any_flag}";
  ASSERT_EQ(session.Format(modes), "1 1");
  session.SendKeys({"C-z"});
  ASSERT_TRUE(WaitForFile(dir + "stopped")) << session.Screen();
  EXPECT_EQ(session.Format(modes), "0 0");
  Touch(dir + "resume");
  ASSERT_TRUE(WaitForTheList(session, "FRUIT.TAG File Maintenance")) << session.Screen();
  EXPECT_EQ(session.Format(modes), "1 1");

  // Undone back to the saved list: Esc leaves without asking; then the menu quits.
  session.SendKeys({"Escape"});
  ASSERT_TRUE(session.WaitFor("Quit RAVUZER")) << session.Screen();
  session.SendKeys({"Escape"});
  ASSERT_TRUE(session.WaitForExit().has_value()) << session.Screen();
  EXPECT_EQ(ReadFileBytes(dir + "FRUIT.TAG"), saved);

  // What the program wrote: Alt as an Esc prefix asked for (the user's setting saved first) and
  // put back on the stop and at the end; pastes marked; the clipboard sequence.
  const std::string output = ReadFileBytes(dir + "output");
  const std::size_t asked = output.find("\x1b[?1036s\x1b[?1036h");
  const std::size_t reset = output.rfind("\x1b[?1036r");
  EXPECT_NE(asked, std::string::npos);
  EXPECT_NE(reset, std::string::npos);
  EXPECT_LT(asked, reset);
  EXPECT_NE(output.find("\x1b[?2004h"), std::string::npos);
  EXPECT_NE(output.find(ClipboardSequence("apple pie tart")), std::string::npos);
}

// pick --copy writes the clipboard sequence to the terminal, never into standard output.
TEST_F(EditorKeysE2e, PickCopyWritesToTheTerminalOnly) {
  TmuxSession session("while [ ! -e go ]; do sleep 0.05; done; " + kRavuzer +
                      " pick --copy ONE.TAG > picked");
  const std::string dir = session.WorkDir() + "/";
  ASSERT_TRUE(WriteFileBytes(dir + "ONE.TAG", File({"the only saying"})));
  session.RecordOutput(dir + "output");
  Touch(dir + "go");
  ASSERT_EQ(session.WaitForExit(), std::optional<int>(0)) << session.Screen();
  EXPECT_EQ(ReadFileBytes(dir + "picked"), "the only saying\n");
  EXPECT_NE(ReadFileBytes(dir + "output").find(ClipboardSequence("the only saying")),
            std::string::npos);
}

}  // namespace
