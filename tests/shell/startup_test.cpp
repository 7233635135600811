#include "shell/startup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "services/console.h"
#include "shell/run.h"
#include "support/screen_text.h"
#include "support/shell_fixture.h"

namespace {

// Row r of the picture as the screen file holds it (its characters only).
std::string PictureRow(int r) {
  std::string bytes = ReadFileBytes(BuiltScreenFile());
  std::string row;
  for (int c = 0; c < 80; ++c) {
    char ch = bytes[static_cast<std::size_t>(((r - 1) * 80 + c) * 2)];
    row += ch == 0 ? ' ' : ch;
  }
  return row;
}

const std::string kHelpWithF2 =
    "  Select option then <Enter>/ClickL  F2=ExtScreen  1..0=Chg Colors  <Esc>=Quit  ";

TEST(StartUp, ShowsThePictureAndTheHelpLine) {
  ShellRun run;
  run.Start();
  ASSERT_FALSE(run.state.finished);
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(RowText(r), PictureRow(r)) << "row " << r;
  EXPECT_EQ(RowText(25), kHelpWithF2);
  EXPECT_EQ(RowAttrs(1, 1, 3), "8F 8F 8F");  // background colour, bright white on dark grey
  EXPECT_EQ(CellAttr(25, 1), 143);
  EXPECT_EQ(run.state.directory, std::filesystem::current_path().string() + "/");
  EXPECT_EQ(run.state.maxScreenRows, 50);
  EXPECT_EQ(run.state.currentRows, 25);
  EXPECT_FALSE(TheConsole().video.blink);
  EXPECT_EQ(run.state.colors.slots[kTaggedCursorColor].attr, 227);
}

TEST(StartUp, F2SwitchesToTheTallScreenAndBackThenEscEnds) {
  ShellRun run(50);
  run.Start({"/50"});
  run.device.Ext(kScanF2);
  EXPECT_EQ(run.RunMenu(), MemoryDevice::kScriptEndedExitCode);
  EXPECT_EQ(run.state.currentRows, 50);
  EXPECT_EQ(TheConsole().video.displayRows, 50);
  // The Options window covers columns 54 to 71 of rows 2 to 9.
  for (int r = 1; r <= 10; ++r) {
    EXPECT_EQ(RowText(r, 1, 53), PictureRow(r).substr(0, 53)) << "row " << r;
    EXPECT_EQ(RowText(r, 72, 80), PictureRow(r).substr(71)) << "row " << r;
  }
  for (int r = 11; r <= 24; ++r) EXPECT_EQ(RowText(r), std::string(80, ' ')) << "row " << r;
  for (int r = 25; r <= 36; ++r) EXPECT_EQ(RowText(r), PictureRow(r - 13)) << "row " << r;
  for (int r = 37; r <= 49; ++r) EXPECT_EQ(RowText(r), std::string(80, ' ')) << "row " << r;
  EXPECT_EQ(RowText(50), kHelpWithF2);
  EXPECT_EQ(CellAttr(40, 10), 143);
  EXPECT_FALSE(TheConsole().video.blink);  // set again after the mode switch

  run.device.Ext(kScanF2).Key(27);
  EXPECT_EQ(run.RunMenu(), 0);
  EXPECT_EQ(run.state.currentRows, 25);
  EXPECT_EQ(TheConsole().video.displayRows, 25);
  EXPECT_EQ(RowText(1), std::string(80, ' '));
  EXPECT_EQ(CellAttr(1, 1), 7);
  EXPECT_TRUE(TheConsole().video.blink);
}

TEST(StartUp, F2DoesNothingWhenTheDisplayHasTooFewRows) {
  ShellRun run(30);
  run.Start();
  run.device.Ext(kScanF2);
  run.RunMenu();
  EXPECT_EQ(run.state.currentRows, 25);
  EXPECT_EQ(TheConsole().video.displayRows, 25);
  EXPECT_EQ(RowText(25), kHelpWithF2);
}

TEST(StartUp, MissingScreenFileStopsAfterAKey) {
  ShellRun run;
  std::filesystem::remove(run.dir / "RAVUZER.SCR");
  run.device.Key('x');
  run.Start();
  EXPECT_TRUE(run.state.finished);
  EXPECT_EQ(run.state.exitCode, 1);
  EXPECT_TRUE(run.device.ScriptDone());
}

TEST(StartUp, MissingScreenFileMessages) {
  ShellRun run;
  std::filesystem::remove(run.dir / "RAVUZER.SCR");
  EXPECT_THROW(run.Start(), InputEnded);  // waiting for the key
  EXPECT_EQ(RowText(1, 1, 44), "RAVUZER.SCR file missing. Program terminated");
  EXPECT_EQ(RowText(2, 1, 16), "Press any key...");
}

TEST(StartUp, BadDirectoryArgumentShowsThreeLines) {
  ShellRun run;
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
    int switchGiven;
  } cases[] = {
      {{"/43"}, true, 43, 1},         {{"/50"}, true, 50, 1},         {{}, true, 50, 0},
      {{"/50", "/43"}, false, 43, 1},  // 43 wins and "/50" is left as the refused directory
      {{"/43", "/50"}, false, 43, 1}, {{"sub/", "/43"}, true, 43, 1},
  };
  for (const Case& c : cases) {
    ShellRun run;
    std::filesystem::create_directory(run.dir / "sub");
    run.device.Key('x');
    run.Start(c.args);
    EXPECT_EQ(!run.state.finished, c.accepted) << c.args.size();
    EXPECT_EQ(run.state.maxScreenRows, c.maxRows);
    EXPECT_EQ(run.state.rowsSwitchGiven, c.switchGiven);
  }
}

TEST(ValidateDirectory, AcceptsExistingDirectoriesEndingInSlash) {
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
      {"sigs", true, ""},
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
  std::filesystem::current_path("/");
  std::string directory;
  bool error = true;
  ValidateDirectory("", directory, error);
  std::filesystem::current_path(previous);
  EXPECT_FALSE(error);
  EXPECT_EQ(directory, "/");
}

TEST(MenuHelpLine, OffersF2OnlyAboveCga) {
  EXPECT_EQ(BuildMenuHelpLine(7), kHelpWithF2);
  EXPECT_EQ(BuildMenuHelpLine(3),
            "  Select option then <Enter>/ClickL         1..0=Chg Colors  <Esc>=Quit" +
                std::string(9, ' '));
}

TEST(RunRavuzer, EscEndsWithExitCodeZero) {
  TempDir dir(true);
  dir.Write("RAVUZER.SCR", ReadFileBytes(BuiltScreenFile()));
  MemoryDevice device;
  device.Key(27);
  EXPECT_EQ(RunRavuzer(device, {}), 0);
  MemoryDevice silent;
  EXPECT_EQ(RunRavuzer(silent, {}), MemoryDevice::kScriptEndedExitCode);
}

}  // namespace
