#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/editor.h"
#include "support/editor_fixture.h"
#include "support/file_bytes.h"
#include "support/screen_text.h"
#include "text/strings.h"

namespace {

using Strings = std::vector<std::string>;

constexpr uint8_t kScanAltE = kScanAltQ + 2;
constexpr uint8_t kScanAltU = kScanAltQ + 6;
constexpr char kCtrlS = 19;

int64_t CurrentEntry(const ShellState& state) {
  return state.editorPosition.topItem + state.editorPosition.cursorRow - 1;
}

const Strings kFruit = {"cherry pie", "apple pie", "banana split", "date"};

// Each change the editor makes, undone with Alt+U and done again with Alt+E: the list after the
// change, after its undo (as before it, with the tags it had) and after the redo.
TEST(EditorUndo, EachChangeUndoesAndRedoes) {
  struct Case {
    std::string name;
    std::function<void(MemoryDevice&)> keys;  // from the bar on entry 1
    Strings after;
    std::vector<int64_t> tagsAfter;  // the tagged sayings after the change
  };
  const std::vector<Case> cases = {
      {"E accepted",
       [](MemoryDevice& d) { d.Ext(kScanDown).Key('E').Keys("A").Key(kEnterChar); },
       {"cherry pie", "Apple pie", "banana split", "date"},
       {1, 3}},
      {"D answered Y",
       [](MemoryDevice& d) { d.Key('D').Key('Y'); },
       {"apple pie", "banana split", "date"},
       {2}},
      {"S",
       [](MemoryDevice& d) { d.Key('S'); },
       {"apple pie", "banana split", "cherry pie", "date"},
       {1, 3}},
      {"R in the tagged sayings",
       [](MemoryDevice& d) { d.Key('R').Keys("tart").Key(kEnterChar); },
       {"cherry tart", "apple pie", "banana split", "date"},
       {1, 3}},
      {"Ins above the bar",
       [](MemoryDevice& d) { d.Ext(kScanDown).Ext(kScanIns).Keys("fig").Key(kEnterChar); },
       {"cherry pie", "fig", "apple pie", "banana split", "date"},
       {1, 4}},
      {"a saying added in the free slot",
       [](MemoryDevice& d) {
         d.Ext(kScanCtrlEnd).Ext(kScanCtrlHome);
         for (int i = 0; i < 4; ++i) d.Ext(kScanDown);
         d.Key('E').Keys("elder").Key(kEnterChar);
       },
       {"cherry pie", "apple pie", "banana split", "date", "elder"},
       {1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorRun run;
    run.Open("FRUIT.TAG", File(kFruit));
    // A search for "pie" tags entries 1 and 2; Space untags 2 and tags 3 by hand.
    run.device.Key('F').Keys("pie").Key(kEnterChar);
    run.device.Ext(kScanDown).Key(' ').Ext(kScanDown).Key(' ').Ext(kScanCtrlHome);
    c.keys(run.device);
    Strings after, undone;
    std::vector<int64_t> tagsAfter, tagsUndone;
    int64_t entryAfter = 0;
    run.device.Do([&] {
      after = Sayings(run.state.tagList);
      tagsAfter = TaggedEntries(run.state.tagList);
      entryAfter = CurrentEntry(run.state);
    });
    run.device.Ext(kScanCtrlEnd).Ext(kScanAltU).Do([&] {
      undone = Sayings(run.state.tagList);
      tagsUndone = TaggedEntries(run.state.tagList);
      EXPECT_FALSE(run.state.listChanged);
      EXPECT_EQ(CurrentEntry(run.state), entryAfter);
    });
    run.device.Ext(kScanAltE);
    EXPECT_FALSE(run.Edit());
    EXPECT_EQ(after, c.after);
    EXPECT_EQ(tagsAfter, c.tagsAfter);
    EXPECT_EQ(undone, kFruit);
    EXPECT_EQ(tagsUndone, (std::vector<int64_t>{1, 3}));
    EXPECT_EQ(Sayings(run.state.tagList), c.after);
    EXPECT_EQ(TaggedEntries(run.state.tagList), c.tagsAfter);
    EXPECT_TRUE(run.state.listChanged);
  }
}

// Many levels: four changes undone one by one (Alt+U and Alt+Backspace alike), then redone;
// undone back to the file as opened, Esc leaves without the question and the file stays.
TEST(EditorUndo, ManyLevelsBackToTheFileAsOpened) {
  EditorRun run;
  const std::string bytes = File(kFruit);
  run.Open("FRUIT.TAG", bytes);
  run.device.Key('S');                                   // 1
  run.device.Key('E').Keys("X").Key(kEnterChar);         // 2: "Xpple pie"
  run.device.Key('D').Key('Y');                          // 3
  run.device.Ext(kScanIns).Keys("new").Key(kEnterChar);  // 4
  std::vector<Strings> seen;
  auto see = [&] { seen.push_back(Sayings(run.state.tagList)); };
  run.device.Ext(kScanAltU).Do(see).Ext(kScanAltBackspace).Do(see);
  run.device.Ext(kScanAltU).Do(see).Ext(kScanAltU).Do(see);
  run.device.Ext(kScanAltU).Do(see);  // nothing more to undo
  run.device.Ext(kScanAltE).Do(see).Ext(kScanAltE).Do(see);
  run.device.Ext(kScanAltU).Ext(kScanAltU).Key(kEscChar);
  EXPECT_TRUE(run.Edit());
  const Strings sorted = {"apple pie", "banana split", "cherry pie", "date"};
  const Strings edited = {"Xpple pie", "banana split", "cherry pie", "date"};
  const Strings deleted = {"banana split", "cherry pie", "date"};
  EXPECT_EQ(seen, (std::vector<Strings>{deleted, edited, sorted, kFruit, kFruit, sorted, edited}));
  EXPECT_FALSE(run.state.listChanged);
  EXPECT_EQ(ReadFileBytes(run.state.tagFilePath), bytes);
}

// S on the file as opened keeps no order for its undo, which finds the order from the lines'
// places in the file; S on a list already changed keeps its order. Both undo and redo exactly.
TEST(EditorUndo, SortOfTheFileAsOpenedKeepsNoOrder) {
  const Strings sorted = {"apple pie", "banana split", "cherry pie", "date"};
  for (const bool editedFirst : {false, true}) {
    SCOPED_TRACE(editedFirst ? "edited first" : "as opened");
    EditorRun run;
    run.Open("FRUIT.TAG", File(kFruit));
    const Strings before =
        editedFirst ? Strings{"cherry pies", "apple pie", "banana split", "date"} : kFruit;
    if (editedFirst) run.device.Key('E').Ext(kScanEnd).Keys("s").Key(kEnterChar);
    run.device.Key('S').Do([&] {
      const ListChange& change = run.state.history.changes.back();
      EXPECT_EQ(change.kind, ListChange::Kind::kOrder);
      EXPECT_EQ(change.order.size(), editedFirst ? 4u : 0u);
    });
    Strings undone, redone;
    run.device.Ext(kScanAltU).Do([&] { undone = Sayings(run.state.tagList); });
    run.device.Ext(kScanAltE).Do([&] { redone = Sayings(run.state.tagList); });
    run.device.Ext(kScanAltU).Ext(kScanAltE);
    EXPECT_FALSE(run.Edit());
    EXPECT_EQ(undone, before);
    const Strings edited = {"apple pie", "banana split", "cherry pies", "date"};
    EXPECT_EQ(redone, editedFirst ? edited : sorted);
    EXPECT_EQ(Sayings(run.state.tagList), redone);
  }
}

// The new keys are reached only by themselves: the ordinary keys whose codes are their scan
// bytes (Ctrl+V is Alt+U's 22, Ctrl+N Alt+Backspace's 14, Ctrl+R Alt+E's 18, ";" F1's 59, "R"
// Ins's 82 but a command of its own) undo nothing and open nothing.
TEST(EditorUndo, NewKeysAreReachedOnlyByThemselves) {
  EditorRun run;
  run.Open("FRUIT.TAG", File(kFruit));
  run.device.Key('S').Key(22).Key(14).Key(18).Key(';');
  Strings after;
  std::string screen;
  run.device.Do([&] {
    after = Sayings(run.state.tagList);
    for (int row = 1; row <= 25; ++row) screen += RowText(row) + "\n";
  });
  EXPECT_FALSE(run.Edit());
  EXPECT_EQ(after, (Strings{"apple pie", "banana split", "cherry pie", "date"}));
  EXPECT_EQ(screen.find("Tag Editor Keys"), std::string::npos);
  EXPECT_TRUE(run.state.listChanged);
}

// Ctrl+S saves as Esc's Y does (the backup is the version before each save) and the list stays
// open with the bar where it was; undoing back to the saved state is the list unchanged again.
TEST(EditorUndo, CtrlSSavesAndStays) {
  EditorRun run;
  run.Open("FRUIT.TAG", File(kFruit));
  run.device.Ext(kScanDown).Ext(kScanDown).Key('E').Keys("B").Key(kEnterChar);
  std::string saved, backup;
  std::string row;
  run.device.Key(kCtrlS).Do([&] {
    saved = ReadFileBytes(run.state.tagFilePath);
    backup = ReadFileBytes(run.state.directory + "FRUIT.BAK");
    EXPECT_FALSE(run.state.listChanged);
    EXPECT_EQ(CurrentEntry(run.state), 3);
    row = TrimRight(RowText(5, 16, 65));
  });
  run.device.Key('D').Key('Y').Key(kCtrlS);
  run.device.Ext(kScanAltU).Do([&] { EXPECT_TRUE(run.state.listChanged); });
  run.device.Ext(kScanAltE).Do([&] { EXPECT_FALSE(run.state.listChanged); });
  EXPECT_FALSE(run.Edit());
  EXPECT_EQ(saved, File({"cherry pie", "apple pie", "Banana split", "date"}));
  EXPECT_EQ(backup, File(kFruit));
  EXPECT_EQ(row, "Banana split");
  EXPECT_EQ(ReadFileBytes(run.state.tagFilePath), File({"cherry pie", "apple pie", "date"}));
  EXPECT_EQ(ReadFileBytes(run.state.directory + "FRUIT.BAK"), saved);
}

// Ins opens an empty field on a new row at the bar, the rows below moved down; Esc leaves the
// list as it was, and an insert among the free slots behind the first sounds the alert.
TEST(EditorUndo, InsertOpensARowAtTheBar) {
  EditorRun run;
  run.Open("FRUIT.TAG", File(kFruit));
  std::string fieldRow, movedRow;
  run.device.Ext(kScanDown).Ext(kScanIns).Do([&] {
    fieldRow = RowText(4, 16, 65);
    movedRow = TrimRight(RowText(5, 16, 65));
  });
  run.device.Keys("kiwi").Key(kEscChar);
  Strings afterEsc;
  run.device.Do([&] { afterEsc = Sayings(run.state.tagList); });
  run.device.Ext(kScanCtrlEnd).Ext(kScanIns).Keys("x").Key(kEnterChar);
  EXPECT_FALSE(run.Edit());
  EXPECT_EQ(fieldRow, std::string(50, ' '));
  EXPECT_EQ(movedRow, "apple pie");
  EXPECT_EQ(afterEsc, kFruit);
  EXPECT_EQ(Sayings(run.state.tagList), kFruit);
  EXPECT_EQ(run.device.Tones().size(), 3u);
  EXPECT_FALSE(run.state.listChanged);
}

}  // namespace
