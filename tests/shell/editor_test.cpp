/*
 * Plays scripted keys into the tag editor and checks what they leave behind: the list, its tags,
 * the screen, the tones and the files on disk. A typical test opens a tag file from a string,
 * queues keys on the device, with callbacks among them that look at the state at that point, and
 * then lets Edit() play the queue. Edit() gives true when the keys closed the file and false when
 * they ran out with the editor still open, so a queue has to be complete before the call. Other
 * tests call the search, replace and sort functions directly on a list built in memory.
 */
#include "shell/editor.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <optional>
#include <ostream>
#include <random>

#include "shell/editor_commands.h"
#include "shell/main_screen.h"
#include "sorting/sorting.h"
#include "support/editor_fixture.h"
#include "support/index_sort.h"
#include "support/screen_text.h"
#include "support/string_services.h"
#include "text/strings.h"

namespace {

using namespace std::string_literals;

// List row i of the signature list (from 1), without the padding.
std::string ListRow(int i) {
  // List row 1 is screen row 3, below the frame's title on row 2, and columns 16 to 65 are the 50
  // columns of a saying that show. Leading blanks stay, so "  123 zebra" can be compared as it
  // stands.
  return TrimRight(RowText(2 + i, 16, 65));
}
// The number counter on the bottom frame of an 18-row list.
std::string Counter() {
  // Right for the 25-row screen only: 25 - 7 = 18 list rows fill rows 3 to 20, and the frame comes
  // on row 21. With another height the counter has to be read from its own row.
  return RowText(21, 59, 64);
}

// Expected colours come from the run's own colour slots, so the tests hold whatever attributes the
// slots contain.
int Attr(const EditorRun& run, ColorSlotIndex slot) {
  return run.state.colors.slots[slot].attr;
}

// The tests rely on the positions, counted from 1: entries 1 to 3 hold "smith" in different cases,
// 4 matches only through "?", 6 is empty and 7 is there for an earlier search. Opened, the list
// has 27 entries, as 20 free slots follow the 7 sayings.
const std::vector<std::string> kSearchFile = {"John Smith", "SMITH here", "smith lower", "smyth",
                                              "nobody",     "",           "last"};

TEST(TagEditor, OpensOnAPlainBackgroundWithTheListSizedToTheScreen) {
  for (int rows : {24, 25, 50}) {
    SCOPED_TRACE(rows);
    EditorRun run(rows);
    // Thirty lines are more than the 17 or 18 list rows of the smaller screens and fewer than the
    // 43 of the 50-row screen, so the last row shows a saying on the first two and a free slot on
    // the third.
    std::vector<std::string> lines = {"One", "Two"};
    for (int i = 3; i <= 30; ++i) lines.push_back("line " + std::to_string(i));
    run.Open("FUNNY.TAG", File(lines));
    // Must come before Edit(), so that the list is drawn for 50 rows from the start.
    if (rows == 50) ToggleScreenRows(run.state);
    ASSERT_EQ(run.state.currentRows, rows);
    EXPECT_FALSE(run.Edit());

    EXPECT_EQ(RowText(1), std::string(80, ' '));  // no picture
    EXPECT_EQ(CellAttr(1, 1), Attr(run, kBackgroundColor));
    EXPECT_EQ(RowText(rows), run.state.editorHelpLine);
    EXPECT_EQ(CellAttr(rows, 1), Attr(run, kHelpLineColor));
    EXPECT_NE(RowText(2).find("[FUNNY.TAG File Maintenance]"), std::string::npos);
    EXPECT_EQ(ListRow(1), "One");
    EXPECT_EQ(CellAttr(3, 16), Attr(run, kWindowCursorColor));
    EXPECT_EQ(ListRow(2), "Two");
    EXPECT_EQ(CellAttr(4, 16), Attr(run, kWindowTextColor));
    // Seven rows go to everything but the list: 24 rows leave 17, 25 leave 18 and 50 leave 43.
    int shown = rows - 7;
    EXPECT_EQ(ListRow(shown), rows == 50 ? "?" : "line " + std::to_string(shown));
    EXPECT_EQ(RowText(2 + shown + 1, 59, 64), "[0001]");  // the bottom frame
  }
}

TEST(TagEditor, EditsAnEntryInPlace) {
  struct Case {
    std::string name;
    std::string file;
    int downs;
    std::string typed;  // ended by the key in `end`
    char end;
    std::string field;  // the field as it opens, "" when it must not open
    std::string entry;  // the entry afterwards
    bool changed;
  };
  // The field opens in overwrite mode at its first character: "New" typed over "Old text" gives
  // "New text", and "Hi" takes the place of the "?" of a free slot. Enter on a padded saying
  // without typing is a change too, because the field opens with the blanks already trimmed.
  const Case cases[] = {
      {"first free slot of a new file", kBannerCrLf, 1, "Hi", kEnterChar, "?", "Hi", true},
      {"blanks trimmed", File({"  padded  "}), 0, "", kEnterChar, "padded", "padded", true},
      {"Esc keeps the entry", File({"Old text"}), 0, "New", kEscChar, "Old text", "Old text",
       false},
      {"overwrite from the start", File({"Old text"}), 0, "New", kEnterChar, "Old text", "New text",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorRun run;
    run.Open("FUNNY.TAG", c.file);
    std::string field;
    int fieldAttr = 0;
    int row = 3 + c.downs;
    for (int i = 0; i < c.downs; ++i) run.device.Ext(kScanDown);
    // Read between E and the typed keys, while the field is open and untouched; after Enter or Esc
    // the row shows the list again.
    run.device.Key('E').Do([&] {
      field = RowText(row, 16, 65);
      fieldAttr = CellAttr(row, 16);
    });
    run.device.Keys(c.typed).Key(c.end);
    EXPECT_FALSE(run.Edit());
    // The field fills its whole width of 50 columns, so blanks left over from the list row would
    // fail here too.
    EXPECT_EQ(field, c.field + std::string(50 - c.field.size(), ' '));
    EXPECT_EQ(fieldAttr, Attr(run, kEditFieldColor));
    EXPECT_EQ(run.state.tagList.Get(static_cast<std::size_t>(1 + c.downs)), c.entry);
    EXPECT_EQ(run.state.listChanged, c.changed);
    // A row whose entry goes on past the list's width ends in the mark that says so.
    EXPECT_EQ(ListRow(1 + c.downs),
              c.entry.size() > 50 ? c.entry.substr(0, 49) + "\x10" : c.entry.substr(0, 50));
    EXPECT_TRUE(run.device.Tones().empty());
  }
}

// Slot 2 of the new file is still free, so slot 3 may not be filled yet. The editor answers E with
// three tones, and the "x" and Enter that follow must not end up in the slot either.
TEST(TagEditor, EditingASlotBehindAFreeSlotSoundsTheAlert) {
  EditorRun run;
  run.Open("NEW.TAG", kBannerCrLf);
  run.device.Ext(kScanDown).Ext(kScanDown).Key('E').Keys("x").Key(kEnterChar);
  EXPECT_FALSE(run.Edit());
  using Tone = MemoryDevice::ToneRecord;
  EXPECT_EQ(run.device.Tones(), (std::vector<Tone>{{1000, 1}, {1600, 1}, {1000, 1}}));
  EXPECT_EQ(run.state.tagList.Get(3), "?");
  EXPECT_FALSE(run.state.listChanged);
}

TEST(TagEditor, SearchTagsTheMatchesAndShowsTheFirst) {
  struct Case {
    std::string text;
    std::vector<int64_t> tagged;
    bool ignoreCase;
    std::string searchText;
    int top;  // the entry in the top row afterwards
  };
  // A "^" alone matches every entry that is not empty: 1 to 5, then 7 and the free slots 8 to 27,
  // which hold "?". Only the empty entry 6 is left out.
  std::vector<int64_t> allButEmpty = {1, 2, 3, 4, 5};
  for (int64_t i = 7; i <= 27; ++i) allButEmpty.push_back(i);
  // The "^" makes the search heed case and is not kept in the search text, so "^smith" finds just
  // entry 3 and leaves "smith". A search that finds nothing clears the search text and shows the
  // list from entry 1, although the earlier search had put entry 7 on top.
  const Case cases[] = {
      {"smith", {1, 2, 3}, true, "smith", 1},
      {"^smith", {3}, false, "smith", 3},
      {"sm?th", {1, 2, 3, 4}, true, "sm?th", 1},
      {"^", allButEmpty, false, "", 1},
      {"zzz", {}, true, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EditorRun run;
    run.Open("FUNNY.TAG", File(kSearchFile));
    // An earlier search whose tags the new one replaces, and the cursor moved away.
    run.device.Key('F').Keys("last").Key(kEnterChar).Ext(kScanDown);
    run.device.Key('F').Keys(c.text).Key(kEnterChar);
    EXPECT_FALSE(run.Edit());
    EXPECT_EQ(TaggedEntries(run.state.tagList), c.tagged);
    // The count kept in the state is set apart from the tags themselves, so both are checked.
    EXPECT_EQ(run.state.tagCount, static_cast<int64_t>(c.tagged.size()));
    EXPECT_EQ(run.state.ignoreCase, c.ignoreCase);
    EXPECT_EQ(run.state.searchText, c.searchText);
    EXPECT_EQ(ListRow(1), kSearchFile[static_cast<std::size_t>(c.top - 1)]);
    // Three fixed zeros do here because the top entries in the table have one digit.
    EXPECT_EQ(Counter(), "[000" + std::to_string(c.top) + "]");
    EXPECT_TRUE(AnyFrameShows(run.device.Frames(), "Please type SM search argument below:", 8));
    EXPECT_TRUE(AnyFrameShows(run.device.Frames(), "[SM Text Search]", 7));
    EXPECT_FALSE(run.state.listChanged);
  }
}

TEST(TagEditor, EscOrAnEmptySearchChangesNothing) {
  // Esc drops the text typed. Enter alone takes the text the field offers, which is the last one
  // searched for, so the same entry 7 is tagged again and the search text stays "last".
  for (std::string keys : {std::string("smith") + kEscChar, std::string(1, kEnterChar)}) {
    EditorRun run;
    run.Open("FUNNY.TAG", File(kSearchFile));
    run.device.Key('F').Keys("last").Key(kEnterChar);
    run.device.Key('F').Keys(keys);
    EXPECT_FALSE(run.Edit());
    EXPECT_EQ(TaggedEntries(run.state.tagList), (std::vector<int64_t>{7}));
    EXPECT_EQ(run.state.searchText, "last");
  }
}

TEST(TagEditor, ReplaceDoesNothingWithoutASearchText) {
  // Both searches leave the search text empty, in different ways: "^" tags nearly the whole list
  // and "zzz" tags nothing. R goes by the text and not by the tags, so neither may open the
  // replacement prompt.
  for (std::string search : {"^", "zzz"}) {
    SCOPED_TRACE(search);
    EditorRun run;
    run.Open("FUNNY.TAG", File(kSearchFile));
    run.device.Key('F').Keys(search).Key(kEnterChar).Key('R');
    EXPECT_FALSE(run.Edit());
    EXPECT_FALSE(AnyFrameShows(run.device.Frames(), "Text Replace"));
    EXPECT_FALSE(run.state.listChanged);
    EXPECT_EQ(Entries(run.state.tagList)[0], "John Smith");
  }
}

// Space tags and untags by hand at any time: after a search, and after U has cleared every tag.
TEST(TagEditor, SpaceTagsAtAnyTime) {
  EditorRun run;
  run.Open("FUNNY.TAG", File(kSearchFile));
  std::vector<int64_t> afterSpace, afterUntag;
  int spaceAttr = 0;
  run.device.Key('F').Keys("smith").Key(kEnterChar);
  // The search puts entry 1 on top with the bar on it, so three steps down reach entry 4, "smyth",
  // which the search did not tag. It stands on screen row 6.
  run.device.Ext(kScanDown).Ext(kScanDown).Ext(kScanDown).Key(' ').Do([&] {
    afterSpace = TaggedEntries(run.state.tagList);
    spaceAttr = CellAttr(6, 16);
  });
  run.device.Key('U').Do([&] { afterUntag = TaggedEntries(run.state.tagList); });
  // With no tag left N has nowhere to go, and the bar stays on entry 4. That is why the tag set by
  // this Space is expected there.
  run.device.Key('N').Key(' ');  // a command, then Space: tags still
  EXPECT_FALSE(run.Edit());
  EXPECT_EQ(afterSpace, (std::vector<int64_t>{1, 2, 3, 4}));
  EXPECT_EQ(spaceAttr, Attr(run, kTaggedCursorColor));
  // Entry 1 has lost its tag to U and the bar is elsewhere, so it is back in the plain list
  // colour.
  EXPECT_EQ(CellAttr(3, 16), Attr(run, kWindowTextColor));
  EXPECT_TRUE(afterUntag.empty());
  EXPECT_EQ(TaggedEntries(run.state.tagList), (std::vector<int64_t>{4}));
}

TEST(ReplaceInText, ReplacesWithinTheLengthLimit) {
  struct Case {
    std::string text, find, repl;
    bool ignoreCase;
    std::string result;
  };
  // The 48 in the name is the length with an "x" at each end; the dots alone are 46. Replacing "x"
  // by "xy" gives 49 and then exactly 50 columns, which is allowed. With "xyz" the first
  // replacement reaches 50 and the second would reach 52, so it is left out.
  std::string pad48 = std::string(46, '.');
  const Case cases[] = {
      {"banana", "a", "b", false, "bbnbnb"},
      {"banana", "a", "aa", false, "baanaanaa"},  // the search goes on behind the insert
      {"banana", "a", "A", true, "bAnAnA"},
      {"BANANA", "a", "b", false, "BANANA"},
      {"BaNaNa", "A", "x", true, "BxNxNx"},
      {"Smith and SMITH", "smith", "jones", true, "jones and jones"},  // inserted as typed
      {"smith smyth", "sm?th", "X", false, "X X"},
      {std::string(48, '.') + "x", "x", "xyz", false, std::string(48, '.') + "x"},  // 49 + 2
      {"x" + pad48 + "x", "x", "xy", false, "xy" + pad48 + "xy"},                   // 48 + 1 + 1
      {"x" + pad48 + "x", "x", "xyz", false, "xyz" + pad48 + "x"},  // the second would pass 50
      {"abc", "", "x", false, "abc"},
      // A saying already past 50 columns may change while it grows no longer than it was.
      {std::string(60, '.') + "ab", "ab", "x", false, std::string(60, '.') + "x"},
      {"ab" + std::string(60, '.') + "ab", "ab", "abc", false, "ab" + std::string(60, '.') + "ab"},
      {"aa" + std::string(60, '.') + "a", "aa", "b", false, "b" + std::string(60, '.') + "a"},
      {"a" + std::string(60, '.') + "a", "a", "b", false, "b" + std::string(60, '.') + "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.find + " / " + c.repl);
    std::string text = c.text;
    ReplaceInText(text, c.find, c.repl, 50, c.ignoreCase);
    EXPECT_EQ(text, c.result);
  }
}

TEST(TagEditor, ReplaceWorksOnTheTaggedEntriesAndTakesOverTheSearchText) {
  EditorRun run;
  run.Open("FUNNY.TAG", File({"xyz", "banana", "BANANA", "cabana"}));
  // The "^" keeps "BANANA" untagged, so it also shows that R leaves untagged entries alone.
  run.device.Key('F').Keys("^ana").Key(kEnterChar);  // tags 2 and 4
  // "banana" becomes "bana" and "cabana" becomes "caba", as "ana" gives way to "a" and the search
  // goes on behind it. The "a" is now the search text, so the next R with "o" makes "bono" and
  // "cobo".
  run.device.Ext(kScanDown).Key('R').Keys("a").Key(kEnterChar);
  run.device.Key('R').Keys("o").Key(kEnterChar);
  EXPECT_FALSE(run.Edit());
  EXPECT_EQ(Entries(run.state.tagList)[0], "xyz");
  EXPECT_EQ(Entries(run.state.tagList)[1], "bono");
  EXPECT_EQ(Entries(run.state.tagList)[2], "BANANA");
  EXPECT_EQ(Entries(run.state.tagList)[3], "cobo");
  EXPECT_TRUE(AnyFrameShows(run.device.Frames(), "Type replacement text for: ana ", 8));
  EXPECT_TRUE(AnyFrameShows(run.device.Frames(), "Type replacement text for: a ", 8));
  EXPECT_TRUE(AnyFrameShows(run.device.Frames(), "[Text Replace]", 7));
  EXPECT_EQ(run.state.searchText, "o");
  // The tags outlive the text they were set for: neither entry contains "ana" any more.
  EXPECT_EQ(TaggedEntries(run.state.tagList), (std::vector<int64_t>{2, 4}));
  EXPECT_TRUE(run.state.listChanged);
  EXPECT_EQ(ListRow(1), "bono");  // the first tagged entry on top again
}

TEST(TagEditor, ReplaceAbandonedWithEscOrAnEmptyText) {
  // An empty replacement abandons the command like Esc does, so R cannot be used to delete the
  // text found. The search text stays "a", ready for another R.
  for (std::string keys : {std::string("zz") + kEscChar, std::string(1, kEnterChar)}) {
    EditorRun run;
    run.Open("FUNNY.TAG", File({"banana"}));
    run.device.Key('F').Keys("a").Key(kEnterChar).Key('R').Keys(keys);
    EXPECT_FALSE(run.Edit());
    EXPECT_EQ(Entries(run.state.tagList)[0], "banana");
    EXPECT_EQ(run.state.searchText, "a");
    EXPECT_FALSE(run.state.listChanged);
  }
}

TEST(NextTagged, WrapsOnceWithinTheLoadedLines) {
  struct Case {
    std::vector<std::size_t> tags;
    int64_t current;
    int64_t expected;
  };
  // The search starts behind the current entry, wraps round once and gives 0 when it meets no
  // other tag. So {7} from 7 gives 0, not 7, and {3, 11} from 11 still wraps to 3 although 11
  // itself is past the limit of 10.
  const Case cases[] = {
      {{3, 7}, 3, 7},   {{3, 7}, 7, 3},  {{3, 7}, 5, 7},
      {{7}, 7, 0},      {{3, 11}, 3, 0},  // 11 lies behind the loaded lines
      {{3, 11}, 11, 3}, {{}, 1, 0},
  };
  for (const Case& c : cases) {
    TagList list = ListOf(std::vector<std::string>(15, "x"));
    // Entry numbers count from 1 and the tag array from 0; a tagged slot holds -1.
    for (std::size_t tag : c.tags) list.tagged[tag - 1] = -1;
    EXPECT_EQ(NextTagged(list, c.current, 10), c.expected) << "from " << c.current;
  }
}

// N visits every tagged saying, one added since the file was opened too, and wraps.
TEST(TagEditor, NextJumpsToTheNextTagAndWraps) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 10; ++i)
    lines.push_back((i == 3 || i == 7 ? "tag " : "line ") + std::to_string(i));
  EditorRun run;
  run.Open("FUNNY.TAG", File(lines));
  std::vector<std::string> tops;
  // Each jump brings its entry to the top row, so that row's text tells where N went.
  auto top = [&] { tops.push_back(ListRow(1)); };
  // A signature added behind the loaded lines, tagged by the search too.
  for (int i = 0; i < 10; ++i) run.device.Ext(kScanDown);
  // Ten steps down from entry 1 reach slot 11, the first free one, so the field may open there.
  run.device.Key('E').Keys("tag new").Key(kEnterChar);
  run.device.Key('F').Keys("tag").Key(kEnterChar).Do(top);
  run.device.Key('N').Do(top).Key('N').Do(top).Key('N').Do(top);
  EXPECT_FALSE(run.Edit());
  EXPECT_EQ(TaggedEntries(run.state.tagList), (std::vector<int64_t>{3, 7, 11}));
  EXPECT_EQ(tops, (std::vector<std::string>{"tag 3", "tag 7", "tag new", "tag 3"}));
}

TEST(SortTagList, OrdersByTheLettersAndLeavesTheRest) {
  struct Case {
    std::vector<std::string> entries, sorted;
    int64_t n;
  };
  // The count is how far the sorted range goes: up to the last entry that does not begin with "?".
  // In the second case that is "Alpha" in slot 3, so the "?" before it is sorted too and goes
  // last. In the third case "?tail" lies behind the range and stays put. "#Apples" follows "apple
  // pie" because only what comes before the first letter is skipped, and a blank sorts before S.
  const Case cases[] = {
      {{"  123 zebra", "apple", "Mango", "?", "?"}, {"apple", "Mango", "  123 zebra", "?", "?"}, 3},
      {{"zeta", "?", "Alpha", "?"}, {"Alpha", "zeta", "?", "?"}, 3},  // "?" has no letters
      {{"b", "a", "?tail", "?"}, {"a", "b", "?tail", "?"}, 2},
      {{"apple pie", "apple", "#Apples"}, {"apple", "apple pie", "#Apples"}, 3},
      {{"?x", "?"}, {"?x", "?"}, 0},
  };
  for (const Case& c : cases) {
    TagList list = ListOf(c.entries);
    // Tags on every other slot would show up in the wrong places if the sort carried them along
    // with the texts.
    for (std::size_t i = 0; i < list.tagged.size(); i += 2) list.tagged[i] = -1;
    const std::vector<int64_t> tags = TaggedEntries(list);
    EXPECT_EQ(SortTagListWithOrder(list).count, c.n);
    EXPECT_EQ(Entries(list), c.sorted);
    EXPECT_EQ(TaggedEntries(list), tags);  // tags belong to positions
  }
}

// The order of equal keys follows the quicksort's comparisons, so keys compared on the fly must
// decide exactly as keys built the long way round.
TEST(SortTagList, MatchesSortingOnBuiltKeys) {
  // The single characters include the direct neighbours of the letters in ASCII, "[", "`" and "{",
  // along with zero bytes and bytes above 7Fh, where a comparison of signed characters or one that
  // stops at a zero would go wrong.
  const std::vector<std::string> pieces = {
      "", " ", "  ", "1", "#", "a", "A", "b", "B", "ab", "aB", "\xFF", "z", "Z", "\0"s, "\t", "?",
      "[", "`", "{", "\x80",
      // long shared beginnings, to pass eight bytes
      "A wise man once said ", "a WISE man once said", "a wise man once\0\0\0\0\0\0\0\0\0x"s};
  // A fixed seed gives the same entries on every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::vector<std::string> entries(5000);
  for (std::string& entry : entries)
    for (auto k = random() % 5; k > 0; --k) entry += pieces[random() % pieces.size()];
  // An entry beginning with "?" at the end would shorten the range the sort takes. "end" makes it
  // cover all n entries, as the sort on built keys below does.
  entries.back() = "end";

  std::size_t n = entries.size();
  std::vector<std::string> keys(n);
  // The key is the trimmed saying from its first letter on, in upper case: "  1aB" gives "AB". A
  // saying without a letter gets FFh, which puts it behind the keys that begin with a plain
  // letter.
  for (std::size_t i = 0; i < n; ++i) {
    std::string key = TrimBlanks(entries[i]);
    std::size_t first = 0;
    while (first < key.size() && !IsAllLetters(key.substr(first, 1))) ++first;
    key.erase(0, first);
    UpperCaseInPlace(key);
    keys[i] = key.empty() ? "\xFF" : key;
  }
  std::vector<int32_t> index(n);
  FillSequence(index, 0, static_cast<int64_t>(n));
  // Equal keys are common here and the quicksort does not keep their original order, so a stable
  // library sort would give another expected list.
  IndexSort(keys, index, static_cast<int64_t>(n), 0);
  // The sort works on indexes from 0; from here on they are entry numbers from 1, which is why the
  // lookup below takes 1 off again.
  AddToAll(index, 1, static_cast<int64_t>(n));
  std::vector<std::string> expected(n);
  for (std::size_t j = 0; j < n; ++j) expected[j] = entries[static_cast<std::size_t>(index[j] - 1)];

  TagList list = ListOf(entries);
  SortTagListWithOrder(list);
  EXPECT_EQ(Entries(list), expected);
}

TEST(TagEditor, SortRedrawsTheListInOrder) {
  EditorRun run;
  run.Open("FUNNY.TAG", File({"  123 zebra", "apple", "Mango"}));
  // The bar is on entry 2 when the sort runs and stays on that row; it does not follow "apple" to
  // the top.
  run.device.Ext(kScanDown).Key('S');
  EXPECT_FALSE(run.Edit());
  EXPECT_EQ(ListRow(1), "apple");
  EXPECT_EQ(ListRow(2), "Mango");
  EXPECT_EQ(ListRow(3), "  123 zebra");
  EXPECT_EQ(CellAttr(4, 16), Attr(run, kWindowCursorColor));  // the position is kept
  EXPECT_TRUE(run.state.listChanged);
}

TEST(TagEditor, DeleteMovesTheEntriesAndTheirTagsUp) {
  struct Case {
    std::string name;
    bool upFirst;  // from the tagged entry 6 to entry 5
    std::string keys;
    std::string entry5, entry6;
    std::vector<int64_t> tagged;
    bool changed;
  };
  // Deleting entry 5 moves "line06" and its tag up to 5. Deleting the tagged entry 6 itself takes
  // the tag away with it, and "line07" moves into its place without one.
  const Case cases[] = {
      {"D, Y", true, "DY", "line06", "line07", {5}, true},
      {"? acts as D", true, "?y", "line06", "line07", {5}, true},
      {"N keeps it", true, "Dn", "line05", "line06", {6}, false},
      {"a tagged entry", false, "DY", "line05", "line07", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines;
    for (int i = 1; i <= 30; ++i) lines.push_back((i < 10 ? "line0" : "line") + std::to_string(i));
    EditorRun run;
    run.Open("FUNNY.TAG", File(lines));
    run.device.Key('F').Keys("line06").Key(kEnterChar);
    // The search has put entry 6 in the top row, so one step up scrolls the list and leaves entry
    // 5 on top.
    if (c.upFirst) run.device.Ext(kScanUp);
    run.device.Keys(c.keys);
    EXPECT_FALSE(run.Edit());
    const TagList& list = run.state.tagList;
    // Thirty sayings and 20 free slots. A deletion keeps this number: the entries behind move up
    // one and the last slot is filled with "?".
    ASSERT_EQ(list.Capacity(), 50u);
    EXPECT_EQ(list.Get(5), c.entry5);
    EXPECT_EQ(list.Get(6), c.entry6);
    EXPECT_EQ(list.Get(29), c.changed ? "line30" : "line29");
    EXPECT_EQ(list.Get(30), c.changed ? "?" : "line30");
    EXPECT_EQ(list.Get(50), "?");
    EXPECT_EQ(TaggedEntries(list), c.tagged);
    EXPECT_EQ(run.state.tagCount, 1);  // not recounted
    EXPECT_EQ(run.state.listChanged, c.changed);
    EXPECT_TRUE(
        AnyFrameShows(run.device.Frames(), "Confirm request to delete signature (Y/N)?", 8));
    EXPECT_TRUE(AnyFrameShows(run.device.Frames(), "[Signature Deletion]", 6));
    EXPECT_EQ(ListRow(1), c.upFirst ? c.entry5 : c.entry6);  // the position stays
  }
}

TEST(TagEditor, DeletingTheLastEntryLeavesAPlaceholder) {
  EditorRun run;
  run.Open("FUNNY.TAG", File({"only"}));
  // Ctrl+End goes to slot 21, the last of the 20 free slots behind the one saying. Nothing lies
  // behind it to move up, so the slot must be filled again and the list must not shrink.
  run.device.Ext(kScanCtrlEnd).Keys("DY");
  EXPECT_FALSE(run.Edit());
  ASSERT_EQ(run.state.tagList.Capacity(), 21u);
  EXPECT_EQ(run.state.tagList.Get(1), "only");
  EXPECT_EQ(run.state.tagList.Get(21), "?");
}

TEST(TagEditor, LeavingAsksOnlyAfterAChange) {
  struct Case {
    std::string name;
    std::string keys;  // after Esc
    bool edit;
    bool closed;
    // The backup is empty in the cases where nothing is saved, as only a save makes one.
    std::string file, backup;
  };
  const std::string old = File({"Old"});
  // Without an edit Esc closes at once. After one, Y writes the file and keeps the old one as the
  // backup, N closes and leaves the disk alone, and O returns to the list with the edit still
  // unsaved.
  const Case cases[] = {
      {"unchanged", "", false, true, old, ""},
      {"Y saves", "Y", true, true, File({"New"}), old},
      {"N drops the changes", "n", true, true, old, ""},
      {"O goes back", "o", true, false, old, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorRun run;
    run.Open("FUNNY.TAG", old);
    if (c.edit) run.device.Key('E').Keys("New").Key(kEnterChar);
    run.device.Key(kEscChar).Keys(c.keys);
    EXPECT_EQ(run.Edit(), c.closed);
    EXPECT_EQ(AnyFrameShows(run.device.Frames(),
                            "FUNNY.TAG file has changed.  Save before exit (Y/N/Oops)?", 8),
              c.edit);
    if (c.edit) {
      EXPECT_TRUE(AnyFrameShows(run.device.Frames(), "[File Not Saved]", 6));
    }
    EXPECT_EQ(run.dir.Read("FUNNY.TAG"), c.file);
    EXPECT_EQ(run.dir.Read("FUNNY.BAK"), c.backup);
    if (c.closed) {
      EXPECT_EQ(RowText(25), run.state.menuHelpLine);  // the main screen is back
    } else {
      EXPECT_EQ(ListRow(1), "New");
      EXPECT_TRUE(run.state.listChanged);
    }
  }
}

TEST(TagEditor, ALongSayingIsEditedWhole) {
  std::string sixty;
  for (int i = 0; i < 6; ++i) sixty += "0123456789";
  struct Case {
    std::string name;
    std::string typed;  // then the key in `end`
    char end;
    std::string entry;
    bool changed;
  };
  // Enter counts as a change even when nothing was typed, but Esc does not. In each case the ten
  // characters past the list's 50 columns must survive.
  const Case cases[] = {
      {"accepted unchanged", "", kEnterChar, sixty, true},
      {"one character typed over its first", "y", kEnterChar, "y" + sixty.substr(1), true},
      {"Esc", "y", kEscChar, sixty, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorRun run;
    run.Open("LONG.TAG", File({sixty}));
    run.device.Key('E').Keys(c.typed).Key(c.end);
    EXPECT_FALSE(run.Edit());
    EXPECT_EQ(run.state.tagList.Get(1), c.entry);
    EXPECT_EQ(run.state.listChanged, c.changed);
  }
}

// A tag file opened, changed by one character and saved: every byte the user did not touch is
// written back as it was read, in the file's own line ends and encoding; the backup holds the
// file as it was.
struct RoundTrip {
  std::string name;
  std::string file;
  // Empty leaves the choice to the bytes of the file; a value makes the editor read them in that
  // encoding even where they are valid in another.
  std::optional<Encoding> forced;
  int downs;                                  // to the entry edited
  std::function<void(MemoryDevice&)> change;  // the keys between E and Enter
  std::string saved;
};

// GoogleTest finds this by its name and prints the case by its title; otherwise a failure would
// print the fields, a megabyte of text among them.
void PrintTo(const RoundTrip& trip, std::ostream* out) {
  *out << trip.name;
}

// Needs nothing of its own: it only ties the parameter type to the tests below.
class TagFileRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Equal bytes; otherwise where they part, rather than a megabyte of each.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  // Ends at the first byte that differs, or at the end of the shorter string when one is the
  // beginning of the other.
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  // Shows 24 bytes from 8 before the parting on. The position is unsigned, so near the start the
  // subtraction would wrap round and has to be held at 0.
  auto around = [at](const std::string& bytes) {
    return ::testing::PrintToString(bytes.substr(at < 8 ? 0 : at - 8, 24));
  };
  return ::testing::AssertionFailure()
         << actual.size() << " bytes where " << expected.size() << " were expected, parting at "
         << at << ": " << around(actual) << " instead of " << around(expected);
}

TEST_P(TagFileRoundTrip, KeepsEveryByteNotEdited) {
  const RoundTrip& c = GetParam();
  EditorRun run;
  // Has to be set before Open, which reads the file and settles its encoding.
  run.state.forcedEncoding = c.forced;
  run.Open("ROUND.TAG", c.file);
  // Nothing here looks at the frames, and with a megabyte line there is no use in keeping them.
  run.device.RecordFrames(false);
  for (int i = 0; i < c.downs; ++i) run.device.Ext(kScanDown);
  run.device.Key('E');
  c.change(run.device);
  run.device.Key(kEnterChar).Key(kEscChar).Key('Y');
  EXPECT_TRUE(run.Edit());
  EXPECT_TRUE(SameBytes(run.dir.Read("ROUND.TAG"), c.saved));
  EXPECT_TRUE(SameBytes(run.dir.Read("ROUND.BAK"), c.file));
}

// End comes first because the field opens at its start in overwrite mode, where the text would
// replace the first characters. The text is captured by value, as the keys are queued long after
// the table was built.
std::function<void(MemoryDevice&)> AtTheEnd(std::string typed) {
  return [typed](MemoryDevice& device) { device.Ext(kScanEnd).Text(typed); };
}

// What goes depends on the encoding: from "Caf" and the bytes C3h A9h it takes both bytes in UTF-8
// and only the A9h in CP437.
std::function<void(MemoryDevice&)> BackspaceAtTheEnd() {
  return [](MemoryDevice& device) { device.Ext(kScanEnd).Key(kBackspaceChar); };
}

std::function<void(MemoryDevice&)> OverTheFirst(char typed) {
  return [typed](MemoryDevice& device) { device.Key(typed); };
}

// The counter is an int on purpose: an unsigned char could never pass a last byte of FFh, and the
// loop would not end.
std::string Bytes(int first, int last) {
  std::string bytes;
  for (int b = first; b <= last; ++b) bytes += static_cast<char>(b);
  return bytes;
}

const std::string kAcrossByte50 = std::string(49, 'a') +
                                  "\xC3\xA9"
                                  "b";  // é in bytes 50 and 51
// Eight groups of ten, each ending in its own digit, so a lost or repeated piece shows where it
// was.
const std::string kEightyColumns = [] {
  std::string text;
  for (int i = 0; i < 8; ++i) text += "abcdefghi" + std::to_string(i);
  return text;
}();
const std::string kOneMegabyte(std::size_t{1} << 20, 'm');

// GoogleTest allows only letters, digits and underscores in these names, so "CR LF" becomes
// "CR_LF". Two cases whose names differ only in other characters would collide. The cast is needed
// because isalnum is undefined for a negative char.
std::string RoundTripName(const ::testing::TestParamInfo<RoundTrip>& row) {
  std::string name;
  for (char ch : row.param.name) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
}

// Each row gives the file, the encoding forced on it, the steps down, the edit and the bytes
// expected back. In the CP437 row the "x" replaces B0h, the first byte of the second line, so that
// line goes on with B1h while its neighbours come back untouched.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, TagFileRoundTrip,
    ::testing::Values(
        RoundTrip{"CR LF", "One\r\nTwo\r\n", {}, 1, AtTheEnd("!"), "One\r\nTwo!\r\n"},
        RoundTrip{"LF", "One\nTwo\n", {}, 1, AtTheEnd("!"), "One\nTwo!\n"},
        // Mostly CR LF with one lone LF: no saying runs into the next, and the file keeps the
        // line end most of its lines have.
        RoundTrip{
            "mixed", "One\r\nTwo\nThree\r\n", {}, 1, AtTheEnd("!"), "One\r\nTwo!\r\nThree\r\n"},
        RoundTrip{"UTF-8 with a character across byte 50",
                  kAcrossByte50 + "\r\n",
                  {},
                  0,
                  AtTheEnd("\xC3\xBC"),
                  kAcrossByte50 + "\xC3\xBC\r\n"},
        RoundTrip{"an 80-column saying edited past column 50",
                  kEightyColumns + "\r\n",
                  {},
                  0,
                  AtTheEnd("!"),
                  kEightyColumns + "!\r\n"},
        RoundTrip{
            "CP437 bytes 80h to FFh",
            Bytes(0x80, 0xAF) + "\r\n" + Bytes(0xB0, 0xDF) + "\r\n" + Bytes(0xE0, 0xFF) + "\r\n",
            {},
            1,
            OverTheFirst('x'),
            Bytes(0x80, 0xAF) + "\r\nx" + Bytes(0xB1, 0xDF) + "\r\n" + Bytes(0xE0, 0xFF) + "\r\n"},
        // Valid UTF-8, but forced to be CP437: Backspace takes one byte, not the character.
        RoundTrip{"CP437 that is valid UTF-8, read as CP437", "Caf\xC3\xA9\r\n", Encoding::kCp437,
                  0, BackspaceAtTheEnd(), "Caf\xC3\r\n"},
        RoundTrip{"the same file read as UTF-8",
                  "Caf\xC3\xA9\r\n",
                  {},
                  0,
                  BackspaceAtTheEnd(),
                  "Caf\r\n"},
        RoundTrip{"a line of a megabyte",
                  "first\r\n" + kOneMegabyte + "\r\n",
                  {},
                  1,
                  AtTheEnd("!"),
                  "first\r\n" + kOneMegabyte + "!\r\n"}),
    RoundTripName);

TEST(TagEditor, SortWithNoSignatureChangesNothing) {
  // An empty file and one whose entries all begin with "?" both give the sort a range of 0. It
  // must then leave the change flag alone, or Esc would ask about saving and a backup would be
  // written.
  for (const std::string& file : {std::string(), File({"?x", "?"})}) {
    SCOPED_TRACE(file);
    EditorRun run;
    run.Open("EMPTY.TAG", file);
    std::vector<std::string> before = Entries(run.state.tagList);
    run.device.Key('S').Key(kEscChar);
    EXPECT_TRUE(run.Edit());  // no question on the way out
    EXPECT_FALSE(run.state.listChanged);
    EXPECT_EQ(Entries(run.state.tagList), before);
    EXPECT_FALSE(AnyFrameShows(run.device.Frames(), "File Not Saved"));
    EXPECT_EQ(run.dir.Read("EMPTY.TAG"), file);
    EXPECT_FALSE(run.dir.Exists("EMPTY.BAK"));
  }
}

TEST(TagEditor, FillingTheLastFreeSlotAddsMore) {
  EditorRun run;
  run.Open("GROW.TAG", File({"first"}));
  ASSERT_EQ(run.state.tagList.Capacity(), 21u);
  std::size_t capacityAfter20 = 0;
  std::vector<std::string> lines = {"first"};
  for (int i = 1; i <= 25; ++i) {
    lines.push_back("saying " + std::to_string(i));
    // Each round steps down to the first free slot, right behind the saying typed before, so the
    // field opens every time.
    run.device.Ext(kScanDown).Key('E').Keys(lines.back()).Key(kEnterChar);
    // The twentieth saying goes into slot 21, the last one, and the list grows by 20 to 41 at
    // once. The callback looks here because the check after Edit() could not tell when it grew.
    if (i == 20) run.device.Do([&] { capacityAfter20 = run.state.tagList.Capacity(); });
  }
  run.device.Key(kEscChar).Key('Y');
  EXPECT_TRUE(run.Edit());
  EXPECT_EQ(capacityAfter20, 41u);
  EXPECT_EQ(run.state.tagList.Capacity(), 41u);
  // There is one tag for each slot, so the tags have to grow together with the entries.
  EXPECT_EQ(run.state.tagList.tagged.size(), 41u);
  EXPECT_EQ(run.state.tagList.Get(27), "?");
  // The file gets the 26 sayings and none of the 15 free slots behind them.
  EXPECT_EQ(run.dir.Read("GROW.TAG"), File(lines));
}

TEST(TagEditor, TheTitleAndTheSaveQuestionShowForALongName) {
  // At 64 characters the name does not fit on an 80-column row together with the title or the
  // question. The fixed words must show whole, so the checks ask only for the first ten characters
  // of the name.
  const std::string name = std::string(60, 'n') + ".TAG";
  EditorRun run;
  run.Open(name, File({"Old"}));
  // The answer "o" keeps the editor open, so the title can still be read from row 2 after the run.
  run.device.Key('E').Keys("New").Key(kEnterChar).Key(kEscChar).Key('o');
  EXPECT_FALSE(run.Edit());
  EXPECT_TRUE(
      AnyFrameShows(run.device.Frames(), " file has changed.  Save before exit (Y/N/Oops)? ", 8));
  EXPECT_TRUE(AnyFrameShows(run.device.Frames(), " nnnnnnnnnn", 8));
  EXPECT_NE(RowText(2).find("[nnnnnnnnnn"), std::string::npos) << RowText(2);
  EXPECT_NE(RowText(2).find(" File Maintenance]"), std::string::npos) << RowText(2);
}

}  // namespace
