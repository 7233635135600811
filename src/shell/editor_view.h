// The editor's filtered view: the sayings of the list that hold a text, shown alone, and the
// cursor bar carried between the view and the whole list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "taglist/taglist.h"
#include "ui/picklist.h"

struct ListView {
  std::string text;                // as typed into "|" ("^" first: case counts); "" shows all
  std::vector<int64_t> entries{};  // the entries of the list shown, in their order
  bool Active() const { return !text.empty(); }
};

// Finds the entries of the list that hold the view's text by the F rules; a placeholder never
// does. Nothing when the view shows everything.
void RefreshView(ListView& view, const TagList& list);

// The bar of the whole list in the view: on the entry it stands on, or the first shown after it
// (the last shown when none is), on the same row where the view has rows enough above it.
ListPosition ViewPosition(const ListView& view, ListPosition whole);
// The bar of the view in the whole list: on the entry shown under it, on the same row.
ListPosition WholePosition(const ListView& view, ListPosition shown);
