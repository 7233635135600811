// Where the shell finds its colour sets and its screen file: the working directory first, then
// the user's configuration directory (colour sets), the installed data, and beside the program
// (the screen file), so that a program started anywhere finds them.
#include "shell/colour_sets.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/screen_text.h"
#include "support/shell_fixture.h"

namespace {

namespace fs = std::filesystem;

// A background colour of each place: whichever colour the picture shows says where its set
// came from.
constexpr int kBuiltIn = 143;  // 15 on 8
const std::string kHere = "BACKGROUND_COLOR 14,1\r\n";
constexpr int kHereAttr = 0x1E;
const std::string kConfig = "BACKGROUND_COLOR 10,2\r\n";
constexpr int kConfigAttr = 0x2A;
const std::string kInstalled = "BACKGROUND_COLOR 12,4\r\n";
constexpr int kInstalledAttr = 0x4C;

TEST(ColourSets, AreFoundHereThenInTheUsersConfigurationThenAmongTheInstalledData) {
  ShellRun run(25, true, true);
  TempDir config, installed;
  run.state.userConfigDir = config.Path();
  run.state.screenFileDir = installed.Path();
  for (const TempDir* place : {&config, &installed})
    for (int set = 0; set <= 9; ++set)
      place->Write("SM" + std::to_string(set) + ".CFG", place == &config ? kConfig : kInstalled);
  run.dir.Write("SM2.CFG", kHere);
  fs::remove(config / "SM3.CFG");
  fs::remove(config / "SM4.CFG");
  fs::create_directory(config / "SM4.CFG");  // not a colour set: the next place is looked in
  fs::remove(installed / "SM4.CFG");
  fs::remove(config / "SM5.CFG");
  fs::remove(installed / "SM5.CFG");
  struct Step {
    char digit;
    int attr;
  } steps[] = {{'2', kHereAttr}, {'3', kInstalledAttr}, {'4', kBuiltIn},
               {'5', kBuiltIn},  {'6', kConfigAttr},    {'2', kHereAttr}};
  run.Start();
  EXPECT_EQ(CellAttr(12, 1), kConfigAttr) << "SM1.CFG at start-up";
  for (const Step& step : steps) {
    run.device.Key(step.digit);
    EXPECT_EQ(run.RunMenu(), MemoryDevice::kScriptEndedExitCode);
    EXPECT_EQ(CellAttr(12, 1), step.attr) << step.digit;
  }
}

TEST(ColourSets, WithoutAnyTheBuiltInColoursApply) {
  ShellRun run(25, true, true);
  run.state.userConfigDir = "";
  run.state.screenFileDir = "";
  EXPECT_EQ(ColourSetPath(run.state, "SM1.CFG"), "SM1.CFG");
  run.Start();
  EXPECT_EQ(CellAttr(12, 1), kBuiltIn);
}

TEST(ScreenFile, IsFoundBesideTheProgramWhenNeitherHereNorInstalled) {
  ShellRun run(25, true, true);
  TempDir program;
  fs::rename(run.dir / "RAVUZER.SCR", program / "RAVUZER.SCR");
  run.state.programDir = program.Path();
  run.state.screenFileDir = program / "share-that-is-not-there";
  run.Start();
  EXPECT_FALSE(run.state.finished);
  EXPECT_EQ(RowText(2), ScreenFileRow(2));

  ShellRun without(25, true, true);
  fs::remove(without.dir / "RAVUZER.SCR");
  without.device.Key(' ');
  without.Start();
  EXPECT_TRUE(without.state.finished);
  EXPECT_EQ(without.state.exitCode, 1);
}

}  // namespace
