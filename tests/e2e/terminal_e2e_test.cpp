// The program on a real terminal where the terminal itself is the trouble: typed glyphs of
// control bytes and Alt keys at the main menu, a window too small for the screen with its way out,
// and a stale size left in the environment.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_steps.h"
#include "e2e/tmux_session.h"
#include "support/file_bytes.h"
#include "support/program_texts.h"

namespace {

const std::string kOld = "Old one\r\nOld two\r\n";
const std::string kEdited = "New one\r\nOld two\r\n";
const std::string kNoticeStart = "Please enlarge the window to at least 80 x 24.";

// FUNNY.TAG and the screen file, then the program with its error output in the file err.
std::string RunCommand() {
  return "cp '" + std::string(RAVUZER_SCREEN_FILE) +
         "' RAVUZER.SCR && printf 'Old one\\r\\nOld two\\r\\n' > FUNNY.TAG && exec '" +
         RAVUZER_EXE + "' 2>err";
}

bool AtTheMenu(const std::vector<std::string>& rows) {
  return rows.size() >= 25 && rows[24] == kMenuHelpLine;
}

bool PickerShown(const std::vector<std::string>& rows) {
  for (const std::string& row : rows)
    if (row.find("< New File >") != std::string::npos) return true;
  return false;
}

class TerminalE2e : public TmuxTest {};

TEST_F(TerminalE2e, TypedGlyphsOfControlBytesAndAltKeysAreNoControlKeysAtTheMenu) {
  struct Case {
    std::string input;
    bool literal;  // typed or pasted text; else a tmux key name
  };
  // As control keys, ← and Alt+X (Esc, x) would end the program, ♪ open the file picker.
  const std::vector<Case> cases = {
      {"←", true},    {"♪", true},    {"◘", true},    {"○", true},
      {"M-x", false}, {"M-q", false}, {"M-e", false},
  };
  TmuxSession session(RunCommand());
  ASSERT_TRUE(session.WaitFor(AtTheMenu)) << session.Screen();
  for (const Case& c : cases) {
    if (c.literal) {
      session.SendText(c.input);
    } else {
      session.SendKeys({c.input});
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(session.ExitCode().has_value()) << c.input;
    ASSERT_TRUE(AtTheMenu(session.Capture())) << c.input << "\n" << session.Screen();
    EXPECT_FALSE(PickerShown(session.Capture())) << c.input;
    // The menu still reads keys, in order: E opens the picker, Esc comes back.
    session.SendKeys({"e"});
    ASSERT_TRUE(session.WaitFor(PickerShown)) << c.input << "\n" << session.Screen();
    session.SendKeys({"Escape"});
    ASSERT_TRUE(session.WaitFor([](const std::vector<std::string>& rows) {
      return AtTheMenu(rows) && !PickerShown(rows);
    })) << c.input
        << "\n"
        << session.Screen();
  }
  session.SendKeys({"Escape"});
  EXPECT_EQ(session.WaitForExit(), std::optional<int>(0));
}

TEST_F(TerminalE2e, CtrlCLeavesAWindowTooSmallForTheScreen) {
  TmuxOptions options;
  options.height = 20;
  TmuxSession session(RunCommand(), options);
  ASSERT_TRUE(session.WaitFor(kNoticeStart)) << session.Screen();
  EXPECT_TRUE(session.WaitFor("Ctrl+C leaves; nothing else happens until then."));
  session.SendKeys({"Escape"});  // dropped: Esc would end the program at the menu
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(session.ExitCode().has_value());
  session.SendKeys({"C-c"});
  std::optional<int> code = session.WaitForExit();
  ASSERT_TRUE(code.has_value()) << session.Screen();
  EXPECT_EQ(*code, 130);
  EXPECT_EQ(session.Row(1), TmuxSession::kReadyLine);
  EXPECT_EQ(ReadFileBytes(session.WorkDir() + "/err"), "");
  EXPECT_EQ(ReadFileBytes(session.WorkDir() + "/FUNNY.TAG"), kOld);
}

TEST_F(TerminalE2e, CtrlCInATooSmallWindowKeepsTheEditorsChanges) {
  TmuxSession session(RunCommand());
  ASSERT_TRUE(session.WaitFor(AtTheMenu)) << session.Screen();
  ASSERT_TRUE(OpenFromTheMenu(session, 1, "FUNNY.TAG")) << session.Screen();
  session.SendKeys({"e"});
  session.SendText("New");
  session.SendKeys({"Enter"});
  ASSERT_TRUE(WaitForTheList(session, "New one")) << session.Screen();

  session.Resize(80, 20);
  ASSERT_TRUE(session.WaitFor(kNoticeStart)) << session.Screen();
  session.SendKeys({"C-c"});
  std::optional<int> code = session.WaitForExit();
  ASSERT_TRUE(code.has_value()) << session.Screen();
  EXPECT_EQ(*code, 130);
  const std::string dir = session.WorkDir() + "/";
  EXPECT_EQ(ReadFileBytes(dir + "FUNNY.SAV"), kEdited);
  EXPECT_EQ(ReadFileBytes(dir + "FUNNY.TAG"), kOld);
  EXPECT_EQ(ReadFileBytes(dir + "err"),
            "ravuzer: the unsaved changes to FUNNY.TAG are in " + dir + "FUNNY.SAV\n");
}

TEST_F(TerminalE2e, AStaleLinesInTheEnvironmentShowsNoNotice) {
  TmuxOptions options;
  options.env = {{"LINES", "20"}, {"COLUMNS", "60"}};
  TmuxSession session(RunCommand(), options);
  EXPECT_TRUE(session.WaitFor(AtTheMenu)) << session.Screen();
  EXPECT_EQ(session.Screen().find("Please enlarge"), std::string::npos);
  session.SendKeys({"Escape"});
  EXPECT_EQ(session.WaitForExit(), std::optional<int>(0));
}

}  // namespace
