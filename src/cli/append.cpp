#include "cli/append.h"

#include "taglist/saved_list.h"

TagFileSave AppendAndSave(TagFileLines& file, bool exists,
                          const std::vector<std::string_view>& sayings) {
  TagList& list = file.list;
  std::size_t last = file.lines;
  if (!exists) {
    list.Create(1);
    list.Set(1, kBanner);
    last = 1;
  }
  // Empty lines at the end are not written by the save anyway; the new sayings take their place.
  while (last > 0 && list.Get(last).empty()) --last;
  if (last + sayings.size() > list.Capacity()) list.Grow(last + sayings.size() - list.Capacity());
  for (std::size_t i = 0; i < sayings.size(); ++i) list.Set(last + 1 + i, sayings[i]);
  return SaveTagFileLines(file, exists);
}
