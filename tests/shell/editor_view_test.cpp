// The editor's filtered view ("|"): only the sayings that hold a text are shown, with their
// places in the list, and what is done there changes the list itself.
#include "shell/editor_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/editor_fixture.h"
#include "support/screen_text.h"

namespace {

using Strings = std::vector<std::string>;

constexpr uint8_t kScanAltU = kScanAltQ + 6;

const std::string kFile =
    "cherry pie\r\napple pie\r\nbanana split\r\nPIE in the sky\r\ndate\r\nkey lime pie\r\n";

TEST(EditorView, ShowsTheSayingsThatHoldTheTextAndActsOnTheList) {
  EditorRun run;
  run.Open("FOOD.TAG", kFile);
  ShellState& state = run.state;
  MemoryDevice& keys = run.device;
  keys.Key('|').Keys("pie").Key(kEnterChar);
  keys.Do([&] {
    // Four sayings shown, numbered by their places in the list.
    EXPECT_NE(RowText(2).find("FOOD.TAG | pie: 4 of 6"), std::string::npos) << RowText(2);
    EXPECT_EQ(RowText(3, 16, 65).substr(0, 10), "cherry pie");
    EXPECT_EQ(RowText(4, 16, 65).substr(0, 9), "apple pie");
    EXPECT_EQ(RowText(5, 16, 65).substr(0, 14), "PIE in the sky");
    EXPECT_EQ(RowText(6, 16, 65).substr(0, 12), "key lime pie");
    EXPECT_NE(RowText(7).find("[0001]"), std::string::npos) << RowText(7);
  });
  // Down twice is the third shown, entry 4 of the list: its number shows, and D deletes it.
  keys.Ext(kScanDown).Ext(kScanDown);
  keys.Do([&] { EXPECT_NE(RowText(7).find("[0004]"), std::string::npos) << RowText(7); });
  keys.Key('D').Key('y');
  keys.Do([&] {
    EXPECT_EQ(Sayings(state.tagList),
              (Strings{"cherry pie", "apple pie", "banana split", "date", "key lime pie"}));
    EXPECT_NE(RowText(2).find("pie: 3 of 5"), std::string::npos) << RowText(2);
  });
  // F in the view tags only what is shown; R replaces in those alone.
  keys.Key('F').Keys("e").Key(kEnterChar);
  keys.Do([&] {
    std::vector<int64_t> tagged;
    for (std::size_t i = 0; i < state.tagList.tagged.size(); ++i)
      if (state.tagList.tagged[i] != 0) tagged.push_back(static_cast<int64_t>(i) + 1);
    EXPECT_EQ(tagged, (std::vector<int64_t>{1, 2, 5}));
  });
  // "|" with an empty text shows the whole list again; the delete is undone there.
  keys.Key('|').Ext(kScanCtrlEnd).Key(kEnterChar);
  keys.Do([&] { EXPECT_NE(RowText(2).find("FOOD.TAG File Maintenance"), std::string::npos); });
  keys.Ext(kScanAltU);
  keys.Do([&] {
    EXPECT_EQ(Sayings(state.tagList), (Strings{"cherry pie", "apple pie", "banana split",
                                               "PIE in the sky", "date", "key lime pie"}));
  });
  EXPECT_FALSE(run.Edit());
  EXPECT_TRUE(run.device.ScriptDone());
}

TEST(EditorView, ATextNoSayingHoldsLeavesTheWholeList) {
  EditorRun run;
  run.Open("FOOD.TAG", kFile);
  run.device.Key('|').Keys("pizza").Key(kEnterChar);
  run.device.Do([&] {
    EXPECT_FALSE(run.state.editorView.Active());
    EXPECT_NE(RowText(2).find("FOOD.TAG File Maintenance"), std::string::npos);
  });
  EXPECT_FALSE(run.Edit());
  EXPECT_TRUE(run.device.ScriptDone());
}

// The bar between the view and the list: the entry it stands on, or the next one shown.
TEST(EditorView, TheBarKeepsItsSayingBetweenTheViewAndTheList) {
  const ListView view{.text = "x", .entries = {2, 5, 9}};
  struct Case {
    ListPosition whole, shown;
  } cases[] = {
      {{5, 1}, {2, 1}}, {{1, 5}, {1, 2}}, {{3, 1}, {2, 1}}, {{10, 1}, {3, 1}}, {{1, 1}, {1, 1}},
  };
  for (const Case& c : cases) {
    const ListPosition shown = ViewPosition(view, c.whole);
    EXPECT_EQ(shown.topItem, c.shown.topItem) << c.whole.topItem << "," << c.whole.cursorRow;
    EXPECT_EQ(shown.cursorRow, c.shown.cursorRow) << c.whole.topItem << "," << c.whole.cursorRow;
  }
  const ListPosition back = WholePosition(view, {2, 2});  // the third shown, entry 9, row 2
  EXPECT_EQ(back.topItem, 8);
  EXPECT_EQ(back.cursorRow, 2);
}

}  // namespace
