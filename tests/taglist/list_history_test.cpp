#include "taglist/list_history.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "support/tag_data.h"

namespace {

using Strings = std::vector<std::string>;

// Each kind of change, made on a list and recorded as the editor records it: the list after it,
// after its undo (as before, tags included) and after its redo (as after it again).
TEST(ListHistory, EachChangeUndoesAndRedoes) {
  struct Case {
    const char* name;
    Strings before;
    std::vector<int64_t> tagsBefore;
    std::function<ListChange(TagList&)> change;
    Strings after;
    std::vector<int64_t> tagsAfter;
  };
  const Strings fruit = {"cherry", "apple", "banana", "?", "?"};
  const std::vector<Case> cases = {
      {"texts",
       fruit,
       {2},
       [](TagList& list) {
         ListChange change{.kind = ListChange::Kind::kTexts,
                           .texts = {KeepText(list, 1), KeepText(list, 3)}};
         list.Set(1, "CHERRY");
         list.Set(3, "BANANA");
         return change;
       },
       {"CHERRY", "apple", "BANANA", "?", "?"},
       {2}},
      {"order",
       fruit,
       {2},
       [](TagList& list) {
         ListChange change{.kind = ListChange::Kind::kOrder, .order = {1, 2, 0}};
         list.Reorder(std::vector<int32_t>(change.order));
         return change;
       },
       {"apple", "banana", "cherry", "?", "?"},
       {2}},
      {"insert",
       fruit,
       {2},
       [](TagList& list) {
         list.InsertEntries(2, 2);
         list.Set(2, "new 1");
         list.Set(3, "new 2");
         return ListChange{.kind = ListChange::Kind::kInsert,
                           .texts = {KeepText(list, 2), KeepText(list, 3)},
                           .at = 2};
       },
       {"cherry", "new 1", "new 2", "apple", "banana", "?", "?"},
       {4}},
      {"remove",
       fruit,
       {2},
       [](TagList& list) {
         ListChange change{.kind = ListChange::Kind::kRemove,
                           .texts = {KeepText(list, 2)},
                           .at = 2,
                           .flag = list.tagged[1]};
         list.Remove(2);
         return change;
       },
       {"cherry", "banana", "?", "?", "?"},
       {}},
      {"remove the last",
       {"cherry", "apple", "last"},
       {1, 3},
       [](TagList& list) {
         ListChange change{.kind = ListChange::Kind::kRemove,
                           .texts = {KeepText(list, 3)},
                           .at = 3,
                           .flag = list.tagged[2]};
         list.Remove(3);
         return change;
       },
       {"cherry", "apple", "?"},
       {1}},
  };
  for (const Case& c : cases) {
    TagList list = ListOf(c.before);
    for (int64_t k : c.tagsBefore) list.tagged[static_cast<std::size_t>(k - 1)] = -1;
    ListHistory history;
    ListChange change = c.change(list);
    change.spot = {.topItem = 2, .cursorRow = 1};
    RecordChange(history, std::move(change));
    EXPECT_EQ(Entries(list), c.after) << c.name;
    EXPECT_EQ(TaggedEntries(list), c.tagsAfter) << c.name;
    const std::optional<HistorySpot> spot = UndoChange(history, list);
    ASSERT_TRUE(spot.has_value()) << c.name;
    EXPECT_EQ(spot->topItem, 2) << c.name;
    EXPECT_EQ(Entries(list), c.before) << c.name;
    EXPECT_EQ(TaggedEntries(list), c.tagsBefore) << c.name;
    EXPECT_FALSE(UndoChange(history, list).has_value()) << c.name;
    ASSERT_TRUE(RedoChange(history, list).has_value()) << c.name;
    EXPECT_EQ(Entries(list), c.after) << c.name;
    EXPECT_EQ(TaggedEntries(list), c.tagsAfter) << c.name;
    EXPECT_FALSE(RedoChange(history, list).has_value()) << c.name;
  }
}

// Undoing a change of many texts puts back the very views the list held: no text is copied
// to keep or to restore them, and the change holds 16 bytes an entry.
TEST(ListHistory, TextsComeBackAsTheListsOwnViews) {
  constexpr std::size_t kEntries = 100000;  // enough to show 16 bytes an entry
  TagList list;
  list.Create(kEntries);
  for (std::size_t i = 1; i <= kEntries; ++i) list.Set(i, "saying " + std::to_string(i));
  std::vector<const char*> where(kEntries);
  ListChange change{.kind = ListChange::Kind::kTexts};
  for (std::size_t i = 1; i <= kEntries; ++i) {
    where[i - 1] = list.Get(i).data();
    change.texts.push_back(KeepText(list, i));
  }
  for (std::size_t i = 1; i <= kEntries; ++i) list.Set(i, "changed " + std::to_string(i));
  ListHistory history;
  RecordChange(history, std::move(change));
  EXPECT_LE(history.bytes, sizeof(ListChange) + 16 * kEntries);
  std::vector<const char*> changed(kEntries);
  for (std::size_t i = 1; i <= kEntries; ++i) changed[i - 1] = list.Get(i).data();
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(UndoChange(history, list));
    for (std::size_t i = 1; i <= kEntries; i += 997) {
      ASSERT_EQ(list.Get(i), "saying " + std::to_string(i));
      ASSERT_EQ(list.Get(i).data(), where[i - 1]);
    }
    ASSERT_TRUE(RedoChange(history, list));
    for (std::size_t i = 1; i <= kEntries; i += 997) ASSERT_EQ(list.Get(i).data(), changed[i - 1]);
  }
}

ListChange TextChange(TagList& list, std::size_t entry, const std::string& text) {
  ListChange change{.kind = ListChange::Kind::kTexts, .texts = {KeepText(list, entry)}};
  list.Set(entry, text);
  return change;
}

// The saved state is known by the number of changes in effect: undoing back to it, or redoing
// forward to it, is the list as saved; a new change after undoing past it puts it out of reach.
// A list whose entries view the lines of one file text, as the reader leaves them.
TagList ReadList(const Strings& lines) {
  auto text = std::make_shared<std::string>();
  for (const std::string& line : lines) *text += line + "\n";
  TagList list;
  list.Create(lines.size());
  list.TakeFileText(text, text->data(), text->size(), lines.size());
  std::size_t offset = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    list.PutFileLine(i + 1, offset, lines[i].size());
    offset += lines[i].size() + 1;
  }
  return list;
}

// A sort of entries that stand as a file's lines were read keeps no order: its undo finds the
// order from the entries' places in the file text, and keeps the order that redoes it only while
// it is undone. Lists that stand otherwise are not taken for read ones.
TEST(ListHistory, SortOfLinesAsReadKeepsNoOrder) {
  const std::string longLine(300, 'm');  // viewed through a slot, still in the file text
  const Strings lines = {"pear", "apple", longLine, "fig", "banana", "cherry", "date"};
  TagList list = ReadList(lines);
  ASSERT_TRUE(InFileOrder(list, lines.size()));
  list.tagged[1] = -1;
  const std::vector<int32_t> sorted = {1, 4, 5, 6, 3, 2, 0};
  list.Reorder(std::vector<int32_t>(sorted));
  const Strings after = Entries(list);
  ListHistory history;
  RecordChange(history, {.kind = ListChange::Kind::kOrder, .at = lines.size()});
  EXPECT_EQ(history.bytes, sizeof(ListChange));
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(UndoChange(history, list));
    EXPECT_EQ(Entries(list), lines);
    EXPECT_EQ(TaggedEntries(list), std::vector<int64_t>{2});
    EXPECT_EQ(history.bytes, sizeof(ListChange) + 4 * lines.size());
    ASSERT_TRUE(RedoChange(history, list));
    EXPECT_EQ(Entries(list), after);
    EXPECT_EQ(history.bytes, sizeof(ListChange));
  }

  struct Case {
    const char* name;
    std::function<void(TagList&)> change;
  };
  const std::vector<Case> others = {
      {"an entry changed", [](TagList& l) { l.Set(3, "grape"); }},
      {"an entry emptied", [](TagList& l) { l.Set(2, ""); }},
      {"a placeholder among them", [](TagList& l) { l.Set(4, kPlaceholder); }},
      {"two entries exchanged",
       [](TagList& l) {
         l.Reorder(std::vector<int32_t>{0, 2, 1, 3});
       }},
      {"an entry put back twice", [](TagList& l) { l.Restore(3, l.Get(2)); }},
  };
  for (const Case& c : others) {
    TagList other = ReadList({"pear", "apple", "fig", "banana"});
    c.change(other);
    EXPECT_FALSE(InFileOrder(other, 4)) << c.name;
  }
  EXPECT_FALSE(InFileOrder(ListOf({"pear", "apple"}), 2));
}

TEST(ListHistory, KnowsTheSavedState) {
  TagList list = ListOf({"a", "?"});
  ListHistory history;
  EXPECT_TRUE(AtSavedState(history));
  RecordChange(history, TextChange(list, 1, "b"));
  EXPECT_FALSE(AtSavedState(history));
  UndoChange(history, list);
  EXPECT_TRUE(AtSavedState(history));
  RedoChange(history, list);
  MarkSaved(history);
  RecordChange(history, TextChange(list, 1, "c"));
  UndoChange(history, list);
  EXPECT_TRUE(AtSavedState(history));
  UndoChange(history, list);
  EXPECT_FALSE(AtSavedState(history));
  RecordChange(history, TextChange(list, 1, "d"));  // the saved "b" can never come back
  UndoChange(history, list);
  EXPECT_FALSE(AtSavedState(history));
  EXPECT_EQ(Entries(list), (Strings{"a", "?"}));
}

// Past its bounds the history lets its oldest changes go, never the newest; the saved state
// goes with a dropped change.
TEST(ListHistory, OldestChangesGiveWay) {
  TagList list = ListOf({"0", "?"});
  ListHistory history{.maxChanges = 3};
  for (int k = 1; k <= 5; ++k) RecordChange(history, TextChange(list, 1, std::to_string(k)));
  EXPECT_EQ(history.changes.size(), 3u);
  int undone = 0;
  while (UndoChange(history, list)) ++undone;
  EXPECT_EQ(undone, 3);
  EXPECT_EQ(list.Get(1), "2");
  EXPECT_FALSE(AtSavedState(history));

  ListHistory small{.maxBytes = 1};
  RecordChange(small, TextChange(list, 1, "x"));
  RecordChange(small, TextChange(list, 1, "y"));
  EXPECT_EQ(small.changes.size(), 1u);
  ASSERT_TRUE(UndoChange(small, list));
  EXPECT_EQ(list.Get(1), "x");
}

}  // namespace
