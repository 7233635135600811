/*
 * Converts between plain vectors of strings and tag lists, so that tests can compare whole lists
 * at once. List entries are numbered from 1, the vectors from 0.
 */
#include "support/tag_data.h"

std::string File(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

std::vector<std::string> Entries(const TagList& list) {
  std::vector<std::string> entries;
  for (std::size_t i = 1; i <= list.Capacity(); ++i) entries.emplace_back(list.Get(i));
  return entries;
}

std::vector<int64_t> TaggedEntries(const TagList& list) {
  std::vector<int64_t> tagged;
  for (std::size_t i = 0; i < list.tagged.size(); ++i)
    if (list.tagged[i] != 0) tagged.push_back(static_cast<int64_t>(i) + 1);
  return tagged;
}

TagList ListOf(const std::vector<std::string>& entries) {
  TagList list;
  list.Create(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) list.Set(i + 1, entries[i]);
  return list;
}

std::vector<std::string> Sayings(const TagList& list) {
  // Only placeholders at the end are cut: a, placeholder, b, placeholder gives three entries, and
  // a list of nothing but placeholders gives none.
  std::size_t n = list.Capacity();
  while (n > 0 && list.Get(n) == kPlaceholder) --n;
  std::vector<std::string> out;
  for (std::size_t i = 1; i <= n; ++i) out.emplace_back(list.Get(i));
  return out;
}
