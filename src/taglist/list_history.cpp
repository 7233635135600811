#include "taglist/list_history.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "parallel/parallel.h"
#include "sorting/sorting.h"
#include "text/text.h"

namespace {

// Entries checked a block of this many at a time on each thread.
constexpr int64_t kFileOrderPart = 1 << 16;

// Where a view of the file text starts in it.
uint32_t FileOffset(const TagList& list, std::string_view text) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(text.data()) -
                               reinterpret_cast<uintptr_t>(list.FileText().data()));
}

// Undoes a sort of entries that stood in the order of their places in the file text: they go
// back to that order, and the change keeps the order that puts them as sorted again. The work
// takes eight bytes an entry while it runs.
void BackToFileOrder(ListChange& change, TagList& list) {
  const std::size_t count = change.at;
  const auto items = std::make_unique_for_overwrite<RankedItem[]>(count);
  const std::span<RankedItem> places(items.get(), count);
  // Offsets are below 2^32: the flipped top bit orders them as signed ranks.
  for (std::size_t j = 0; j < count; ++j)
    places[j] = {static_cast<int32_t>(FileOffset(list, list.Get(j + 1)) ^ 0x80000000u),
                 static_cast<int32_t>(j)};
  SortRanked(places, UsableCores());
  change.order.resize(count);
  for (std::size_t j = 0; j < count; ++j)
    change.order[static_cast<std::size_t>(places[j].entry)] = static_cast<int32_t>(j);
  list.Reorder(places);
}

// Puts the kept texts back and keeps the ones they replace: the same step undoes and redoes.
void SwapTexts(ListChange& change, TagList& list) {
  for (EntryText& kept : change.texts) {
    const EntryText now = KeepText(list, kept.entry);
    list.Restore(kept.entry, kept.Text());
    kept = now;
  }
}

void OpenEntries(ListChange& change, TagList& list) {
  list.InsertEntries(change.at, change.texts.size());
  for (const EntryText& kept : change.texts) list.Restore(kept.entry, kept.Text());
}

void CloseEntries(ListChange& change, TagList& list) {
  for (EntryText& kept : change.texts) kept = KeepText(list, kept.entry);
  list.EraseEntries(change.at, change.texts.size());
}

// Takes entry `at` out again as the removal did: the entries behind move up, a placeholder ends
// the list.
void RemoveAgain(ListChange& change, TagList& list) {
  change.texts.assign(1, KeepText(list, change.at));
  change.flag = list.tagged[change.at - 1];
  list.Remove(change.at);
}

// Puts a removed entry back: the placeholder its removal added at the end goes again (an entry
// that is no placeholder is never dropped: then the list grows by one instead).
void PutBack(ListChange& change, TagList& list) {
  const std::size_t last = list.Capacity();
  if (last >= 1 && list.Get(last) == kPlaceholder) list.EraseEntries(last, 1);
  list.InsertEntries(change.at, 1);
  list.Restore(change.at, change.texts[0].Text());
  list.tagged[change.at - 1] = change.flag;
}

void Reverse(ListChange& change, TagList& list, bool undo) {
  switch (change.kind) {
    case ListChange::Kind::kTexts:
      SwapTexts(change, list);
      return;
    case ListChange::Kind::kOrder: {
      if (change.at != 0) {
        if (undo) {
          BackToFileOrder(change, list);
        } else {
          list.Reorder(std::exchange(change.order, {}));
        }
        return;
      }
      std::vector<int32_t> order(change.order.size());
      if (undo) {
        for (std::size_t j = 0; j < order.size(); ++j)
          order[static_cast<std::size_t>(change.order[j])] = static_cast<int32_t>(j);
      } else {
        order = change.order;
      }
      list.Reorder(std::move(order));
      return;
    }
    case ListChange::Kind::kInsert:
      if (undo) {
        CloseEntries(change, list);
      } else {
        OpenEntries(change, list);
      }
      return;
    case ListChange::Kind::kRemove:
      if (undo) {
        PutBack(change, list);
      } else {
        RemoveAgain(change, list);
      }
      return;
  }
}

}  // namespace

EntryText KeepText(const TagList& list, std::size_t entry) {
  const std::string_view text = list.Get(entry);
  return {text.data(), static_cast<uint32_t>(text.size()), static_cast<uint32_t>(entry)};
}

bool InFileOrder(const TagList& list, std::size_t count) {
  const std::string_view file = list.FileText();
  if (file.empty()) return count == 0;
  const auto start = reinterpret_cast<uintptr_t>(file.data());
  const uintptr_t end = start + file.size();
  std::atomic<bool> inOrder{true};
  // Each part also looks at the entry before its first, so that the parts join in order too.
  ParallelFor(static_cast<int64_t>(count), kFileOrderPart, [&](int64_t first, int64_t last) {
    uintptr_t next = start;  // where the next entry's text may start at the earliest
    for (auto i = static_cast<std::size_t>(first > 0 ? first : 1);
         i <= static_cast<std::size_t>(last) && inOrder.load(std::memory_order_relaxed); ++i) {
      const std::string_view text = list.Get(i);
      const auto at = reinterpret_cast<uintptr_t>(text.data());
      if (text.empty() || at < next || at + text.size() > end) {
        inOrder.store(false, std::memory_order_relaxed);
        return;
      }
      next = at + 1;
    }
  });
  return inOrder.load();
}

std::size_t ChangeBytes(const ListChange& change) {
  return sizeof(ListChange) + change.texts.capacity() * sizeof(EntryText) +
         change.order.capacity() * sizeof(int32_t);
}

void RecordChange(ListHistory& history, ListChange change) {
  // What was undone can no longer be redone; a saved state among it is out of reach for good.
  if (history.savedAt > history.dropped + static_cast<int64_t>(history.done)) history.savedAt = -1;
  while (history.changes.size() > history.done) {
    history.bytes -= ChangeBytes(history.changes.back());
    history.changes.pop_back();
  }
  // A change built up entry by entry holds no more than it keeps.
  change.texts.shrink_to_fit();
  change.order.shrink_to_fit();
  history.bytes += ChangeBytes(change);
  history.changes.push_back(std::move(change));
  ++history.done;
  while (history.changes.size() > 1 &&
         (history.changes.size() > history.maxChanges || history.bytes > history.maxBytes)) {
    history.bytes -= ChangeBytes(history.changes.front());
    history.changes.pop_front();
    --history.done;
    ++history.dropped;
  }
}

std::optional<HistorySpot> UndoChange(ListHistory& history, TagList& list) {
  if (history.done == 0) return std::nullopt;
  for (;;) {
    ListChange& change = history.changes[--history.done];
    history.bytes -= ChangeBytes(change);
    Reverse(change, list, true);
    history.bytes += ChangeBytes(change);
    if (!change.joinsPrevious || history.done == 0) return change.spot;
  }
}

std::optional<HistorySpot> RedoChange(ListHistory& history, TagList& list) {
  if (history.done == history.changes.size()) return std::nullopt;
  const HistorySpot spot = history.changes[history.done].spot;
  do {
    ListChange& change = history.changes[history.done++];
    history.bytes -= ChangeBytes(change);
    Reverse(change, list, false);
    history.bytes += ChangeBytes(change);
  } while (history.done < history.changes.size() && history.changes[history.done].joinsPrevious);
  return spot;
}

bool AtSavedState(const ListHistory& history) {
  return history.savedAt == history.dropped + static_cast<int64_t>(history.done);
}

void MarkSaved(ListHistory& history) {
  history.savedAt = history.dropped + static_cast<int64_t>(history.done);
}

bool KeepsOnlyAscii(const ListHistory& history) {
  for (const ListChange& change : history.changes)
    for (const EntryText& kept : change.texts)
      if (AsciiPrefix(kept.Text()) != kept.size) return false;
  return true;
}
