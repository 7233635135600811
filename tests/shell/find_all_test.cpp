// The main menu's find in all files: what it lists, and the editor it opens on a saying found.
#include "shell/find_all.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/screen_text.h"
#include "support/shell_fixture.h"
#include "taglist/taglist.h"

namespace {

struct FindAllRun : ShellRun {
  FindAllRun() : ShellRun(25, true, false) {
    dir.Write("A.TAG", "Mr Smith's hat\r\nNothing here\r\n");
    dir.Write("B.TAG", "One\r\nTwo\r\nSMYTH of Smithfield\r\nsmith again\r\n");
    dir.Write("C.TAG", "Caf\xC3\xA9 society\nsm\xC3\xADth in UTF-8\n");
  }
  // Whether a row of the screen shows the text.
  static bool Shows(const std::string& text) {
    for (int row = 1; row <= 25; ++row)
      if (RowUtf8(row).find(text) != std::string::npos) return true;
    return false;
  }
};

TEST(FindInAllFiles, ListsEverySayingThatHoldsTheTextAndOpensTheOneChosen) {
  FindAllRun run;
  std::vector<std::string> listed;
  ShellState& state = run.state;
  run.device.Key('/').Keys("sm?th").Key(kEnterChar);
  run.device.Do([&] {
    for (int row = 3; row <= 8; ++row) listed.push_back(RowUtf8(row, 3, 78));
  });
  // The second match of B.TAG: the editor opens there with the matches tagged.
  run.device.Ext(kScanDown).Ext(kScanDown).Key(kEnterChar);
  run.device.Do([&] {
    EXPECT_EQ(state.tagFileName, "B.TAG");
    EXPECT_EQ(state.editorPosition.topItem + state.editorPosition.cursorRow - 1, 4);
    EXPECT_EQ(state.searchText, "sm?th");
    std::vector<int> tagged;
    for (std::size_t i = 0; i < state.tagList.tagged.size(); ++i)
      if (state.tagList.tagged[i] != 0) tagged.push_back(static_cast<int>(i) + 1);
    EXPECT_EQ(tagged, (std::vector<int>{3, 4}));
    EXPECT_TRUE(FindAllRun::Shows("2 sayings tagged"));
  });
  // N goes on from the search it opened with: to the first tagged saying again.
  run.device.Key('n');
  run.device.Do(
      [&] { EXPECT_EQ(state.editorPosition.topItem + state.editorPosition.cursorRow - 1, 3); });
  // Leaving the editor comes back to the list; Esc there to the main menu.
  run.device.Key(kEscChar);
  run.device.Do([&] { EXPECT_TRUE(FindAllRun::Shows("4 sayings holding sm?th")); });
  run.device.Key(kEscChar);
  run.device.Do([&] { EXPECT_TRUE(FindAllRun::Shows("Edit .TAG file")); });
  run.Start();
  EXPECT_EQ(run.RunMenu(), MemoryDevice::kScriptEndedExitCode);
  ASSERT_GE(listed.size(), 5u);
  EXPECT_EQ(listed[0].substr(0, 22), "A.TAG:1: Mr Smith's ha");
  EXPECT_EQ(listed[1].substr(0, 28), "B.TAG:3: SMYTH of Smithfield");
  EXPECT_EQ(listed[2].substr(0, 20), "B.TAG:4: smith again");
  EXPECT_EQ(listed[3].substr(0, 24), "C.TAG:2: sm\xC3\xADth in UTF-8");
  EXPECT_TRUE(run.device.ScriptDone());
}

TEST(FindInAllFiles, ATextNoSayingHoldsIsSaidAndTheMenuStays) {
  FindAllRun run;
  run.device.Key('/').Keys("^SMITH").Key(kEnterChar);
  run.device.Do([&] { EXPECT_TRUE(FindAllRun::Shows("No saying here holds ^SMITH")); });
  run.device.Key(kEnterChar);
  run.device.Do([&] { EXPECT_TRUE(FindAllRun::Shows("Edit .TAG file")); });
  run.Start();
  EXPECT_EQ(run.RunMenu(), MemoryDevice::kScriptEndedExitCode);
}

}  // namespace
