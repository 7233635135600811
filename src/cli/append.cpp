#include "cli/append.h"

#include "taglist/saved_list.h"

namespace {

// The last entry of the file that is not empty, after which the new sayings go: for a file that
// is not there, the banner the list is made with first.
std::size_t LastEntryKept(TagFileLines& file, bool exists) {
  TagList& list = file.list;
  std::size_t last = file.lines;
  if (!exists) {
    list.Create(1);
    list.Set(1, kBanner);
    last = 1;
  }
  // Empty lines at the end are not written by the save anyway; the new sayings take their place.
  while (last > 0 && list.Get(last).empty()) --last;
  return last;
}

}  // namespace

TagFileSave AppendAndSave(TagFileLines& file, bool exists,
                          const std::vector<std::string_view>& sayings) {
  TagList& list = file.list;
  const std::size_t last = LastEntryKept(file, exists);
  if (last + sayings.size() > list.Capacity()) list.Grow(last + sayings.size() - list.Capacity());
  for (std::size_t i = 0; i < sayings.size(); ++i) list.Set(last + 1 + i, sayings[i]);
  return SaveTagFileLines(file, exists);
}

TagFileSave AppendTextAndSave(TagFileLines& file, bool exists, const AddedText& added,
                              int64_t bytes) {
  const std::size_t last = LastEntryKept(file, exists);
  const int64_t lineEnd = static_cast<int64_t>(LineEndBytes(file.list.format).size());
  for (std::size_t i = 1; i <= last; ++i)
    bytes += static_cast<int64_t>(file.list.Get(i).size()) + lineEnd;
  return SaveTagFileContents(file, exists, ListAndAddedWriter(file.list, last, added), bytes);
}
