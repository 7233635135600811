/*
 * Narrows a list to the entries that hold a text and carries the cursor bar between the two
 * numberings. RefreshView collects 1-based entry numbers in ascending order; ViewPosition depends
 * on that order for its binary search, while WholePosition indexes them directly.
 */
#include "shell/editor_view.h"

#include <algorithm>

#include "text/search.h"

void RefreshView(ListView& view, const TagList& list) {
  view.entries.clear();
  if (!view.Active()) return;
  std::string_view text = view.text;
  const bool ignoreCase = text.front() != '^';
  if (!ignoreCase) text.remove_prefix(1);
  const SearchPattern pattern = MakeSearchPattern(text, list.format.encoding, ignoreCase);
  for (std::size_t i = 1; i <= list.Capacity(); ++i) {
    const std::string_view entry = list.Get(i);
    if (entry != kPlaceholder && !entry.empty() && ContainsPattern(pattern, entry))
      view.entries.push_back(static_cast<int64_t>(i));
  }
}

ListPosition ViewPosition(const ListView& view, ListPosition whole) {
  if (view.entries.empty()) return {};
  const int64_t entry = whole.topItem + std::max(whole.cursorRow, 1) - 1;
  // With entries 3, 7 and 9, a bar on 5 lands on 7, and one on 12 steps back to 9.
  auto at = std::lower_bound(view.entries.begin(), view.entries.end(), entry);
  if (at == view.entries.end()) --at;
  const int64_t index = at - view.entries.begin() + 1;
  // The row may not exceed the index, or topItem would fall below 1: index 2 with row 5 gives row
  // 2, topItem 1.
  const int row = static_cast<int>(std::min<int64_t>(std::max(whole.cursorRow, 1), index));
  return {index - row + 1, row};
}

ListPosition WholePosition(const ListView& view, ListPosition shown) {
  const int64_t index = shown.topItem + shown.cursorRow - 1;
  if (index < 1 || index > static_cast<int64_t>(view.entries.size())) return {};
  const int64_t entry = view.entries[static_cast<std::size_t>(index - 1)];
  const int row = static_cast<int>(std::min<int64_t>(shown.cursorRow, entry));
  return {entry - row + 1, row};
}
