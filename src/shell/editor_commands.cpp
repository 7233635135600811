#include "shell/editor_commands.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <span>
#include <utility>
#include <vector>

#include "parallel/parallel.h"
#include "sorting/sort_keys.h"
#include "sorting/sorting.h"
#include "text/normalization.h"
#include "text/text.h"

namespace {

// The fewest entries a thread is given: below this a thread costs more than it saves.
constexpr int64_t kSmallestPart = 8192;

// The parts of a list's entries (0-based) that the threads share.
std::vector<PartRange> EntryParts(int64_t count) {
  return SplitRange(count, kSmallestPart, UsableCores());
}

// What one text's replacement did: whether it changed the text, and whether the bound left an
// occurrence as it was.
struct TextOutcome {
  bool changed = false;
  bool stopped = false;
};

// Builds into out the text with find replaced (see ReplaceInText); out stays untouched when
// nothing is replaced.
TextOutcome Replaced(std::string_view text, const SearchPattern& find, std::string_view repl,
                     int maxLen, std::string& out) {
  if (find.text.empty()) return {};
  // A UTF-8 text that is not composed is searched, and then changed, in its composed form.
  std::string composed;
  if (find.encoding == Encoding::kUtf8 && !IsComposed(text)) {
    Compose(text, composed);
    text = composed;
  }
  TextMatch match = FindPattern(find, text);
  if (!match.Found()) return {};
  const Encoding encoding = find.encoding;
  const int64_t replColumns = TextColumns(repl, encoding);
  int64_t columns = TextColumns(text, encoding);
  // A text already past the bound may change as long as it grows no longer than it was.
  const int64_t limit = std::max<int64_t>(maxLen, columns);
  std::size_t copied = 0;
  bool any = false;
  bool stopped = false;
  // The search goes on in the text behind the occurrence: that is what stands behind the
  // inserted text, so nothing the replacement put in is searched again.
  for (; match.Found(); match = FindPattern(find, text, match.at + match.size)) {
    const int64_t after =
        columns - TextColumns(text.substr(match.at, match.size), encoding) + replColumns;
    if (after > limit) {
      stopped = true;
      break;
    }
    if (!any) out.clear();
    any = true;
    out.append(text.substr(copied, match.at - copied));
    out.append(repl);
    copied = match.at + match.size;
    columns = after;
  }
  if (any) out.append(text.substr(copied));
  return {any, stopped};
}

}  // namespace

void ReplaceInText(std::string& text, const SearchPattern& find, std::string_view repl,
                   int maxLen) {
  std::string out;
  if (Replaced(text, find, repl, maxLen, out).changed) text = std::move(out);
}

void ReplaceInText(std::string& text, std::string_view find, std::string_view repl, int maxLen,
                   bool ignoreCase, Encoding encoding) {
  ReplaceInText(text, MakeSearchPattern(find, encoding, ignoreCase), repl, maxLen);
}

int64_t TagMatches(TagList& list, std::string_view text, bool ignoreCase) {
  const SearchPattern pattern = MakeSearchPattern(text, list.format.encoding, ignoreCase);
  const std::vector<PartRange> parts = EntryParts(static_cast<int64_t>(list.Capacity()));
  std::vector<int64_t> counts(parts.size());
  RunTasks(parts.size(), [&](std::size_t p) {
    int64_t count = 0;
    for (int64_t i = parts[p].first; i < parts[p].last; ++i) {
      const std::string_view entry = list.Get(static_cast<std::size_t>(i) + 1);
      // An empty entry holds nothing, not even the empty text.
      const bool found = !entry.empty() && ContainsPattern(pattern, entry);
      list.tagged[static_cast<std::size_t>(i)] = found ? -1 : 0;
      count += found;
    }
    counts[p] = count;
  });
  return std::accumulate(counts.begin(), counts.end(), int64_t{0});
}

Replacement ReplaceInTagged(TagList& list, std::string_view find, std::string_view repl,
                            bool ignoreCase) {
  const SearchPattern pattern = MakeSearchPattern(find, list.format.encoding, ignoreCase);
  const std::vector<PartRange> parts = EntryParts(static_cast<int64_t>(list.Capacity()));
  // Each part writes its changed entries into places of `done.before` had here, one for each
  // tagged entry of the part, and its new texts into a store of its own that the list then
  // keeps: the threads give up no memory of their own at the end, which their heaps would keep.
  std::vector<std::size_t> first(parts.size() + 1, 0);
  for (std::size_t p = 0; p < parts.size(); ++p) {
    std::size_t tagged = 0;
    for (int64_t i = parts[p].first; i < parts[p].last; ++i)
      tagged += list.tagged[static_cast<std::size_t>(i)] != 0;
    first[p + 1] = first[p] + tagged;
  }
  Replacement done;
  done.before.resize(first.back());
  std::vector<TextStore> stores(parts.size());
  std::vector<std::size_t> changed(parts.size(), 0);
  std::vector<int64_t> tooLong(parts.size(), 0);
  RunTasks(parts.size(), [&](std::size_t p) {
    std::string text;
    std::size_t at = first[p];
    for (int64_t i = parts[p].first; i < parts[p].last; ++i) {
      if (list.tagged[static_cast<std::size_t>(i)] == 0) continue;
      const auto entry = static_cast<std::size_t>(i) + 1;
      const std::string_view old = list.Get(entry);
      const TextOutcome outcome = Replaced(old, pattern, repl, kMaxSignatureLength, text);
      tooLong[p] += outcome.stopped;
      if (!outcome.changed || text == old) continue;
      const std::string_view kept = stores[p].Keep(text);
      done.before[at++] = {kept.data(), static_cast<uint32_t>(kept.size()),
                           static_cast<uint32_t>(entry)};
    }
    changed[p] = at - first[p];
  });
  // The list takes the new texts as they are, in the order of the entries, and each place then
  // holds the text its entry had. Unchanged entries keep their views, so a replacement stores
  // only what it changed.
  std::size_t kept = 0;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    list.KeepTexts(std::move(stores[p]));
    done.tooLong += tooLong[p];
    for (std::size_t k = first[p]; k < first[p] + changed[p]; ++k) {
      const EntryText now = done.before[k];
      done.before[kept++] = KeepText(list, now.entry);
      list.Restore(now.entry, now.Text());
    }
  }
  done.before.resize(kept);
  return done;
}

int64_t FirstTagged(const TagList& list) {
  for (std::size_t i = 0; i < list.tagged.size(); ++i)
    if (list.tagged[i] != 0) return static_cast<int64_t>(i) + 1;
  return 0;
}

int64_t NextTagged(const TagList& list, int64_t current, int64_t lastEntry) {
  lastEntry = std::min(lastEntry, static_cast<int64_t>(list.tagged.size()));
  auto tagged = [&](int64_t entry) { return list.tagged[static_cast<std::size_t>(entry - 1)]; };
  for (int64_t entry = current + 1; entry <= lastEntry; ++entry)
    if (tagged(entry)) return entry;
  for (int64_t entry = 1; entry < current && entry <= lastEntry; ++entry)
    if (tagged(entry)) return entry;
  return 0;
}

SortResult SortTagListWithOrder(TagList& list) {
  std::size_t n = list.Capacity();
  while (n > 0 && !list.Get(n).empty() && list.Get(n)[0] == '?') --n;
  if (n == 0) return {};
  const auto count = static_cast<int64_t>(n);
  const int threads = UsableCores();
  // Entries as a file's lines were read undo their sort by their places in its bytes.
  const bool fileOrder = InFileOrder(list, n);

  // The quicksort compares ranks, which decide every comparison as the keys do: the same order,
  // equal keys included, at the cost of an integer comparison. Each rank travels with its entry
  // number, so that a comparison reads only the two places it compares. The items are first
  // written by the threads that rank the keys, and then they take the work of the reordering:
  // nothing else of their size is had, and no page of it is cleared on one thread.
  const auto ranked = std::make_unique_for_overwrite<RankedItem[]>(n);
  const std::span<RankedItem> items(ranked.get(), n);
  KeyRanks({.count = count,
            .entry = [&list](int64_t k) { return list.Get(static_cast<std::size_t>(k)); },
            .encoding = list.format.encoding},
           threads, items);
  SortRanked(items, threads);
  SortResult result{.count = count, .fileOrder = fileOrder};
  if (!fileOrder) {
    result.order.resize(n);
    for (std::size_t j = 0; j < n; ++j) result.order[j] = items[j].entry;
  }
  list.Reorder(items);
  return result;
}

void DeleteEntry(TagList& list, int64_t entry) {
  if (entry < 1 || static_cast<std::size_t>(entry) > list.Capacity()) return;
  list.Remove(static_cast<std::size_t>(entry));
}
