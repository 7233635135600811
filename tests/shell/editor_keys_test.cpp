#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/editor.h"
#include "support/editor_fixture.h"
#include "support/screen_text.h"
#include "text/strings.h"

namespace {

using Strings = std::vector<std::string>;

constexpr uint8_t kScanAltU = kScanAltQ + 6;
constexpr uint8_t kScanAltE = kScanAltQ + 2;

// The note under the list (row 23 of 25), without its padding.
std::string Note() {
  return TrimBlanks(RowText(23));
}

PcKey Plain(char ch) {
  return PcKey{static_cast<uint8_t>(ch), 0, 0};
}

// After F and R a note says what they did: sayings tagged (a placeholder a search tags is no
// saying), sayings changed and those the column bound left, and why.
TEST(EditorKeys, FindAndReplaceSayWhatTheyDid) {
  EditorRun run;
  const std::string longOne = std::string(48, '.') + "ab";  // 50 columns
  run.Open("NOTE.TAG", File({"ab one", "ab two", longOne, "none"}));
  Strings notes;
  auto note = [&] { notes.push_back(Note()); };
  run.device.Key('F').Keys("ab").Key(kEnterChar).Do(note);
  run.device.Key('R').Keys("abc").Key(kEnterChar).Do(note);
  run.device.Key('F').Keys("?").Key(kEnterChar).Do(note);  // the free slots hold "?" too
  run.device.Key('F').Keys("zzz").Key(kEnterChar).Do(note);
  run.device.Key('S').Do(note);  // the next command clears the note
  EXPECT_FALSE(run.Edit());
  EXPECT_EQ(notes, (Strings{"3 sayings tagged", "Changed 2 sayings; 1 would pass 50 columns",
                            "4 sayings tagged", "No saying found", ""}));
}

// The F field offers the text last typed into it, "^" included: Enter searches again, a
// character typed first replaces it, a cursor key keeps it to edit.
TEST(EditorKeys, FindOffersTheLastText) {
  EditorRun run;
  run.Open("FIND.TAG", File({"Smith", "smith", "smyth", "jones"}));
  std::vector<std::vector<int64_t>> tags;
  auto see = [&] { tags.push_back(TaggedEntries(run.state.tagList)); };
  run.device.Key('F').Keys("^smith").Key(kEnterChar).Do(see);
  run.device.Key('F').Key(kEnterChar).Do(see);
  run.device.Key('F').Keys("jones").Key(kEnterChar).Do(see);
  run.device.Key('F').Ext(kScanEnd).Keys("!").Ext(kScanHome).Ext(kScanDel);  // "ones!"
  run.device.Ext(kScanEnd).Key(kBackspaceChar).Key(kEnterChar).Do(see);
  EXPECT_FALSE(run.Edit());
  EXPECT_EQ(tags, (std::vector<std::vector<int64_t>>{{2}, {2}, {4}, {4}}));
  EXPECT_EQ(run.state.findText, "ones");
}

// A paste into the field is text: a tab is a blank, a control character goes without taking
// the one after it; a paste of several lines keeps the first in the field and adds the others as
// sayings after it, undone and redone as one change with the edit.
TEST(EditorKeys, PasteIntoTheFieldIsText) {
  struct Case {
    std::string name;
    std::string pasted;
    Strings after;
  };
  const Strings start = {"one", "two"};
  const std::vector<Case> cases = {
      {"a tab", "a\tb", {"a bone", "two"}},
      {"an Esc",
       "abc\x1b"
       "def",
       {"abcdefone", "two"}},
      {"other controls", "x\x01y\x7fz\xc2\x85!", {"xyz!one", "two"}},
      {"several lines", "first\r\nsecond\n\nthird\r", {"firstone", "second", "third", "two"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorRun run;
    run.Open("PASTE.TAG", File(start));
    run.device.Key('E').Paste(c.pasted);
    if (c.after.size() == start.size()) run.device.Key(kEnterChar);
    Strings after, undone;
    run.device.Do([&] { after = Sayings(run.state.tagList); });
    run.device.Ext(kScanAltU).Do([&] { undone = Sayings(run.state.tagList); });
    run.device.Ext(kScanAltE);
    EXPECT_FALSE(run.Edit());
    EXPECT_EQ(after, c.after);
    EXPECT_EQ(undone, start);
    EXPECT_EQ(Sayings(run.state.tagList), c.after);
  }
}

// A paste while the list has the keys is never taken as keys: its lines become sayings after the
// bar (on a free slot, where the sayings end), as one change; a megabyte of it too.
TEST(EditorKeys, PasteIntoTheListAddsSayingsAfterTheBar) {
  EditorRun run;
  run.Open("PASTE.TAG", File({"one", "two"}));
  Strings afterFirst, undone;
  std::string note;
  run.device.Paste("EDS\nFRN\n").Do([&] {
    afterFirst = Sayings(run.state.tagList);
    note = Note();
  });
  run.device.Ext(kScanAltU).Do([&] { undone = Sayings(run.state.tagList); });
  // On the first free slot, behind the sayings.
  run.device.Ext(kScanDown).Ext(kScanDown).Ext(kScanDown).Paste("three");
  std::string big;
  for (int i = 0; i < 20000; ++i)
    big += "saying number " + std::to_string(i) + " of a long paste\n";
  big += std::string(1 << 20, 'x');  // and one line of a megabyte
  run.device.Ext(kScanCtrlHome).Paste(big);
  EXPECT_FALSE(run.Edit());
  EXPECT_EQ(afterFirst, (Strings{"one", "EDS", "FRN", "two"}));
  EXPECT_EQ(note, "Pasted 2 sayings");
  EXPECT_EQ(undone, (Strings{"one", "two"}));
  const Strings sayings = Sayings(run.state.tagList);
  ASSERT_EQ(sayings.size(), 20004u);
  EXPECT_EQ(sayings[0], "one");
  EXPECT_EQ(sayings[1], "saying number 0 of a long paste");
  EXPECT_EQ(sayings[20000], "saying number 19999 of a long paste");
  EXPECT_EQ(sayings[20001], std::string(1 << 20, 'x'));
  EXPECT_EQ(sayings[20002], "two");
  EXPECT_EQ(sayings[20003], "three");
}

// Keys typed while the screen redraws act in order: an edit and the moves after it arrive at
// once. A question never takes a key typed before it showed.
TEST(EditorKeys, TypedAheadKeysActInOrderButNotOnAQuestion) {
  EditorRun run;
  run.Open("AHEAD.TAG", File({"one", "two", "three", "four"}));
  MemoryDevice::Step burst;
  for (char ch : std::string("E")) burst.keys.push_back(Plain(ch));
  burst.keys.push_back(ExtendedKey(kScanEnd));
  for (char ch : std::string(" xyz")) burst.keys.push_back(Plain(ch));
  burst.keys.push_back(Plain(kEnterChar));
  burst.keys.push_back(ExtendedKey(kScanDown));
  burst.keys.push_back(ExtendedKey(kScanDown));
  burst.keys.push_back(Plain('D'));
  burst.keys.push_back(Plain('Y'));  // typed before the question: dropped
  run.device.Add(burst);
  int64_t entry = 0;
  Strings beforeAnswer;
  run.device.Do([&] {
    entry = run.state.editorPosition.topItem + run.state.editorPosition.cursorRow - 1;
    beforeAnswer = Sayings(run.state.tagList);
  });
  run.device.Key('N');
  EXPECT_FALSE(run.Edit());
  EXPECT_EQ(beforeAnswer, (Strings{"one xyz", "two", "three", "four"}));
  EXPECT_EQ(entry, 3);
  EXPECT_EQ(Sayings(run.state.tagList), (Strings{"one xyz", "two", "three", "four"}));
}

// F1 shows the keys of the screen in a box that any key closes; the list comes back as it was.
// A question ignores F1.
TEST(EditorKeys, F1ShowsTheKeys) {
  EditorRun run;
  run.Open("HELP.TAG", File({"one", "two"}));
  std::string shown;
  run.device.Ext(kScanF1).Do([&] {
    for (int row = 1; row <= 25; ++row) shown += RowText(row) + "\n";
  });
  std::string after;
  run.device.Key('x').Do([&] { after = TrimRight(RowText(3, 16, 65)); });
  run.device.Key('D').Ext(kScanF1).Key('N');
  EXPECT_FALSE(run.Edit());
  EXPECT_NE(shown.find("Tag Editor Keys"), std::string::npos);
  for (const char* key : {"Alt+U", "Alt+E", "Ctrl+S", "Ins", "Space", "Esc", "Ctrl+End"})
    EXPECT_NE(shown.find(key), std::string::npos) << key;
  EXPECT_NE(shown.find("[Press Any Key]"), std::string::npos);
  EXPECT_EQ(after, "one");
  EXPECT_EQ(Sayings(run.state.tagList), (Strings{"one", "two"}));
}

TEST(EditorKeys, F1ShowsTheMainMenusKeys) {
  ShellRun run;
  run.Start();
  std::string shown;
  run.device.Ext(kScanF1).Do([&] {
    for (int row = 1; row <= 25; ++row) shown += RowText(row) + "\n";
  });
  run.device.Key('q');  // closes the box: no key of the menu
  std::string after;
  run.device.Do([&] { after = RowText(3, 55, 70); }).Key(kEscChar);
  EXPECT_EQ(run.RunMenu(), 0);
  EXPECT_NE(shown.find("Main Menu Keys"), std::string::npos);
  for (const char* key : {"clone", "F2", "colour sets", "Ctrl+Left"})
    EXPECT_NE(shown.find(key), std::string::npos) << key;
  EXPECT_EQ(TrimRight(after), "Edit .TAG file");
}

// C copies the saying under the bar to the clipboard as UTF-8, whatever the file's encoding, and
// says where it went; a free slot has nothing to copy. (The tests' environment sets no display,
// so no desktop tool is run.)
TEST(EditorKeys, CCopiesTheSayingUnderTheBar) {
  EditorRun run;
  run.Open("COPY.TAG", File({"first", "caf\x82 \x01 au lait"}));
  Strings notes;
  run.device.Ext(kScanDown).Key('c').Do([&] { notes.push_back(Note()); });
  run.device.Ext(kScanDown).Key('C').Do([&] { notes.push_back(Note()); });
  EXPECT_FALSE(run.Edit());
  EXPECT_EQ(run.device.Clipboard(), (Strings{"caf\xC3\xA9 \xE2\x98\xBA au lait"}));
  EXPECT_EQ(notes, (Strings{"Copied to the terminal (OSC 52)", "No saying to copy"}));
}

// The field says whether it inserts or overwrites, under the list, and follows Ins.
TEST(EditorKeys, TheFieldSaysInsertOrOverwrite) {
  EditorRun run;
  run.Open("MODE.TAG", File({"one"}));
  Strings modes;
  auto mode = [&] { modes.push_back(TrimBlanks(RowText(23, 57, 65))); };
  run.device.Key('E').Do(mode).Ext(kScanIns).Do(mode).Key(22).Do(mode).Key(kEscChar).Do(mode);
  EXPECT_FALSE(run.Edit());
  EXPECT_EQ(modes, (Strings{"Overwrite", "Insert", "Overwrite", ""}));
}

}  // namespace
