// Signals and a lost terminal in a real terminal: a request to end or a hang-up while the editor
// holds unsaved changes keeps them as FUNNY.SAV beside the tag file (in the start directory when
// the tag file's own has gone); every way out, a crash included, gives the terminal back as it
// was. A tag file that vanished while it was open can still be saved.
#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_steps.h"
#include "e2e/tmux_session.h"
#include "support/file_bytes.h"
#include "support/program_texts.h"
#include "support/temp_dir.h"

namespace {

const std::string kOld = "Old one\r\nOld two\r\n";
const std::string kEdited = "New one\r\nOld two\r\n";

// FUNNY.TAG and the screen file, then the program with its process id in the file pid and its
// error output in the file err.
std::string RunCommand(const std::string& before = "") {
  return before + "cp '" + RAVUZER_SCREEN_FILE +
         "' RAVUZER.SCR && printf 'Old one\\r\\nOld two\\r\\n' >" +
         " FUNNY.TAG && echo $$ > pid && exec '" + RAVUZER_EXE + "' 2>err";
}

// The same with FUNNY.TAG in the directory vol, which the program is given.
std::string RunInVolCommand() {
  return std::string("mkdir vol && cp '") + RAVUZER_SCREEN_FILE +
         "' RAVUZER.SCR && printf 'Old one\\r\\nOld two\\r\\n' > vol/FUNNY.TAG && echo $$ > pid" +
         " && exec '" + RAVUZER_EXE + "' vol/ 2>err";
}

pid_t ProgramPid(TmuxSession& session) {
  int pid = 0;
  std::ifstream(session.WorkDir() + "/pid") >> pid;
  return static_cast<pid_t>(pid);
}

// Waits for the main menu; with `edit`, opens FUNNY.TAG, changes its first signature and opens
// the search prompt, so that the change is surely in the list when a signal comes.
void Prepare(TmuxSession& session, bool edit) {
  ASSERT_TRUE(session.WaitFor(kMenuHelpLine)) << session.Screen();
  if (!edit) return;
  ASSERT_TRUE(OpenFromTheMenu(session, 1, "FUNNY.TAG")) << session.Screen();
  session.SendKeys({"e"});
  session.SendText("New");
  session.SendKeys({"Enter"});
  ASSERT_TRUE(WaitForTheList(session, "New one")) << session.Screen();
  session.SendKeys({"f"});
  ASSERT_TRUE(session.WaitFor("Please type SM search argument below:")) << session.Screen();
}

// The terminal as it was before the program: normal screen with what it showed, cursor shown,
// keypad and mouse modes off, the same line settings.
void ExpectTerminalGivenBack(TmuxSession& session) {
  EXPECT_EQ(session.Row(1), TmuxSession::kReadyLine) << session.Screen();
  EXPECT_EQ(session.Format("#{alternate_on} #{cursor_flag} #{keypad_cursor_flag} "
                           "#{mouse_any_flag} #{mouse_standard_flag} #{mouse_sgr_flag}"),
            "0 1 0 0 0 0");
  EXPECT_FALSE(session.TtyBefore().empty());
  EXPECT_EQ(session.TtyAfter(), session.TtyBefore());
}

class SignalsE2e : public TmuxTest {};

TEST_F(SignalsE2e, ARequestToEndKeepsTheChangesAndGivesTheTerminalBack) {
  struct Case {
    int signal;
    bool edit;
    int exitCode;
  };
  const Case cases[] = {
      {SIGTERM, true, 143},
      {SIGHUP, true, 129},
      {SIGINT, true, 130},
      {SIGTERM, false, 143},  // in the main menu: nothing to keep
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.signal) + (c.edit ? " in the editor" : " in the menu"));
    TmuxSession session(RunCommand());
    Prepare(session, c.edit);
    const std::string dir = session.WorkDir() + "/";
    ASSERT_EQ(kill(ProgramPid(session), c.signal), 0);
    std::optional<int> code = session.WaitForExit();
    ASSERT_TRUE(code.has_value()) << session.Screen();
    EXPECT_EQ(*code, c.exitCode);
    ExpectTerminalGivenBack(session);
    EXPECT_EQ(ReadFileBytes(dir + "FUNNY.TAG"), kOld);
    EXPECT_FALSE(std::filesystem::exists(dir + "FUNNY.BAK"));
    if (c.edit) {
      EXPECT_EQ(ReadFileBytes(dir + "FUNNY.SAV"), kEdited);
      EXPECT_EQ(FileMode(dir + "FUNNY.SAV"), 0600u);
      EXPECT_EQ(ReadFileBytes(dir + "err"),
                "ravuzer: the unsaved changes to FUNNY.TAG are in " + dir + "FUNNY.SAV\n");
    } else {
      EXPECT_FALSE(std::filesystem::exists(dir + "FUNNY.SAV"));
      EXPECT_EQ(ReadFileBytes(dir + "err"), "");
    }
  }
}

TEST_F(SignalsE2e, AKilledPaneKeepsTheChanges) {
  // The pane's hang-up reaches the program as SIGHUP, or, where that is ignored, as the end of
  // its terminal's input.
  for (const std::string& before : {std::string(), std::string("trap '' HUP; ")}) {
    SCOPED_TRACE(before);
    TmuxSession session(RunCommand(before));
    Prepare(session, true);
    const std::string dir = session.WorkDir() + "/";
    std::string socket = session.Format("#{socket_path}");
    ASSERT_FALSE(socket.empty());
    ASSERT_EQ(std::system(("tmux -S '" + socket + "' kill-pane -t rz").c_str()), 0);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (ReadFileBytes(dir + "FUNNY.SAV") != kEdited &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ReadFileBytes(dir + "FUNNY.SAV"), kEdited);
    EXPECT_EQ(FileMode(dir + "FUNNY.SAV"), 0600u);
    EXPECT_EQ(ReadFileBytes(dir + "FUNNY.TAG"), kOld);
  }
}

// The user's journey after a lost terminal: the terminal is killed with an edit unsaved, the file
// is opened again, the program offers the rescued version, the user takes it and saves.
TEST_F(SignalsE2e, TheRescuedChangesAreOfferedWhenTheFileIsOpenedAgainAndSavedWhenTaken) {
  TempDir kept;  // the files as the killed program left them, for the next terminal
  {
    TmuxSession session(RunCommand());
    Prepare(session, true);
    const std::string first = session.WorkDir() + "/";
    const std::string socket = session.Format("#{socket_path}");
    ASSERT_FALSE(socket.empty());
    ASSERT_EQ(std::system(("tmux -S '" + socket + "' kill-pane -t rz").c_str()), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (ReadFileBytes(first + "FUNNY.SAV") != kEdited &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(ReadFileBytes(first + "FUNNY.SAV"), kEdited);
    kept.Write("FUNNY.TAG", ReadFileBytes(first + "FUNNY.TAG"));
    kept.Write("FUNNY.SAV", ReadFileBytes(first + "FUNNY.SAV"));
  }
  TmuxSession session(std::string("cp '") + RAVUZER_SCREEN_FILE + "' RAVUZER.SCR && cp '" +
                      kept / "FUNNY.TAG" + "' '" + kept / "FUNNY.SAV" + "' . && exec '" +
                      RAVUZER_EXE + "' FUNNY.TAG 2>err");
  const std::string dir = session.WorkDir() + "/";
  ASSERT_TRUE(
      session.WaitFor("FUNNY.SAV holds unsaved changes to FUNNY.TAG.  Open them (Y/N/Esc)?"))
      << session.Screen();
  session.SendKeys({"y"});
  ASSERT_TRUE(WaitForTheList(session, "New one")) << session.Screen();
  session.SendKeys({"Escape"});
  ASSERT_TRUE(session.WaitFor("FUNNY.TAG file has changed.")) << session.Screen();
  session.SendKeys({"y"});
  ASSERT_TRUE(session.WaitFor(kMenuHelpLine)) << session.Screen();
  EXPECT_EQ(ReadFileBytes(dir + "FUNNY.TAG"), kEdited);
  EXPECT_EQ(ReadFileBytes(dir + "FUNNY.BAK"), kOld);
  EXPECT_FALSE(std::filesystem::exists(dir + "FUNNY.SAV"));
  session.SendKeys({"Escape"});
  std::optional<int> code = session.WaitForExit();
  ASSERT_TRUE(code.has_value()) << session.Screen();
  EXPECT_EQ(*code, 0);
}

TEST_F(SignalsE2e, AHangUpAfterTheDirectoryWentKeepsTheChangesInTheStartDirectory) {
  TmuxSession session(RunInVolCommand());
  Prepare(session, true);
  const std::string dir = session.WorkDir() + "/";
  std::filesystem::rename(dir + "vol", dir + "moved");
  ASSERT_EQ(kill(ProgramPid(session), SIGHUP), 0);
  std::optional<int> code = session.WaitForExit();
  ASSERT_TRUE(code.has_value()) << session.Screen();
  EXPECT_EQ(*code, 129);
  ExpectTerminalGivenBack(session);
  EXPECT_EQ(ReadFileBytes(dir + "moved/FUNNY.TAG"), kOld);
  EXPECT_EQ(ReadFileBytes(dir + "FUNNY.SAV"), kEdited);
  EXPECT_EQ(FileMode(dir + "FUNNY.SAV"), 0600u);
  const std::string here = std::filesystem::canonical(session.WorkDir()).string();
  EXPECT_EQ(ReadFileBytes(dir + "err"),
            "ravuzer: the unsaved changes to FUNNY.TAG are in " + here + "/FUNNY.SAV\n");
}

// A user deletes the open tag file from another shell, then leaves the editor and saves: the
// program says the file has gone and writes it again when asked.
TEST_F(SignalsE2e, ATagFileDeletedWhileOpenIsWrittenAgainOnSave) {
  TmuxSession session(RunCommand());
  Prepare(session, true);
  const std::string dir = session.WorkDir() + "/";
  std::filesystem::remove(dir + "FUNNY.TAG");
  session.SendKeys({"Escape"});  // the search prompt
  ASSERT_TRUE(session.WaitFor("FUNNY.TAG File Maintenance")) << session.Screen();
  // The list drops keys that come before it is back: Esc again until it has taken one.
  for (int i = 0; i < 10 && !session.WaitFor("Save before exit", 300); ++i)
    session.SendKeys({"Escape"});
  ASSERT_TRUE(session.WaitFor("Save before exit")) << session.Screen();
  session.SendKeys({"y"});
  ASSERT_TRUE(session.WaitFor("FUNNY.TAG is gone from the disk.  Write it again (Y/N)?"))
      << session.Screen();
  session.SendKeys({"y"});
  ASSERT_TRUE(session.WaitFor(kMenuHelpLine)) << session.Screen();
  EXPECT_EQ(ReadFileBytes(dir + "FUNNY.TAG"), kEdited);
  EXPECT_FALSE(std::filesystem::exists(dir + "FUNNY.BAK"));
  ASSERT_EQ(kill(ProgramPid(session), SIGTERM), 0);
  EXPECT_EQ(session.WaitForExit(), std::optional<int>(143));
  EXPECT_EQ(ReadFileBytes(dir + "err"), "");
}

TEST_F(SignalsE2e, ACrashGivesTheTerminalBack) {
  struct Case {
    int signal;
    int exitCode;
  };
  const Case cases[] = {
      {SIGSEGV, 139}, {SIGABRT, 134}, {SIGQUIT, 131}, {SIGUSR1, 138}, {SIGALRM, 142},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal);
    TmuxSession session(RunCommand());
    Prepare(session, true);
    ASSERT_EQ(kill(ProgramPid(session), c.signal), 0);
    std::optional<int> code = session.WaitForExit();
    ASSERT_TRUE(code.has_value()) << session.Screen();
    EXPECT_EQ(*code, c.exitCode);
    ExpectTerminalGivenBack(session);
    EXPECT_EQ(ReadFileBytes(session.WorkDir() + "/FUNNY.TAG"), kOld);
  }
}

}  // namespace
