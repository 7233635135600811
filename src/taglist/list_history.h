// The undo history of a TagList: each change the user made, kept as what it changed and no more,
// so that it can be undone and done again. A change of texts keeps the texts the list does not
// hold at the moment, as the list's own views (TagList::Restore), and a sort keeps its order, so
// undoing S or R on a million entries copies neither the list nor its texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "taglist/taglist.h"

// The history gives way, oldest change first, once it holds more changes or more bytes than
// this; the newest change always stays, however large.
inline constexpr std::size_t kHistoryChanges = 1000;
inline constexpr std::size_t kHistoryBytes = std::size_t{256} << 20;

// An entry's text as a change keeps it: a view the list handed out, in 16 bytes.
struct EntryText {
  const char* data = nullptr;
  uint32_t size = 0;
  uint32_t entry = 0;  // from 1
  std::string_view Text() const { return {data, size}; }
};
static_assert(sizeof(EntryText) == 16);

// Where the editor's cursor bar stood when a change was made; undo and redo put it back there.
struct HistorySpot {
  int64_t topItem = 0;
  int cursorRow = 0;
};

// One change, in the form that undoes it while it stands and redoes it once undone.
struct ListChange {
  enum class Kind : uint8_t {
    kTexts,   // entries whose texts changed: `texts` holds the other texts (before or after)
    kOrder,   // entries 1 to order.size() were put in this order (see TagList::Reorder); or, when
              // `at` is not 0, entries 1 to `at` were sorted from the order of their places in
              // the file's bytes (InFileOrder), which undoes it: `order` is then empty while the
              // change is in effect and holds the order that redoes it while it is undone
    kInsert,  // texts.size() entries were opened at `at`: `texts` holds them while undone
    kRemove,  // entry `at` was removed (a placeholder came at the end): texts[0] and `flag`
  };
  Kind kind = Kind::kTexts;
  std::vector<EntryText> texts{};
  std::vector<int32_t> order{};
  std::size_t at = 0;
  int16_t flag = 0;
  HistorySpot spot{};
  bool joinsPrevious = false;  // undone and redone together with the change before it, as one
};

// The changes of one editing session, oldest first; `done` of them are in effect and the rest
// can be done again.
struct ListHistory {
  std::deque<ListChange> changes{};
  std::size_t done = 0;
  std::size_t bytes = 0;  // what the changes hold
  // Changes in effect counted from the session's start, and that count when the list was as
  // saved; -1 once that state can no longer be reached.
  int64_t dropped = 0;
  int64_t savedAt = 0;
  std::size_t maxChanges = kHistoryChanges;
  std::size_t maxBytes = kHistoryBytes;
};

// A text change of entry `entry` (from 1), made before the list is changed: it keeps the text
// the entry holds now.
EntryText KeepText(const TagList& list, std::size_t entry);
// True when entries 1 to count are each a view of the list's file text, each starting further
// on in it than the one before, as the lines of a file are once read: a sort of them is then
// undone from the entries themselves, and needs keep no order of them.
bool InFileOrder(const TagList& list, std::size_t count);

// Keeps a change the list has just undergone. Changes that were undone can no longer be redone;
// the oldest give way past the bounds.
void RecordChange(ListHistory& history, ListChange change);
// Undoes the newest change in effect (with those it joins), tags included, and gives where the
// bar stood when it was made; nothing when no change is in effect.
std::optional<HistorySpot> UndoChange(ListHistory& history, TagList& list);
// Does the newest undone change again (with those that join it), and gives where the bar stood
// when it was first made; nothing when no change was undone.
std::optional<HistorySpot> RedoChange(ListHistory& history, TagList& list);
// The list is as it was last saved (or opened), as far as its changes tell.
bool AtSavedState(const ListHistory& history);
// The list as it stands has been saved.
void MarkSaved(ListHistory& history);
// True when every text the history keeps is plain ASCII, the same in either encoding.
bool KeepsOnlyAscii(const ListHistory& history);
// The memory one change holds beside the list.
std::size_t ChangeBytes(const ListChange& change);
