#include "shell/editor_commands.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "services/sorting.h"
#include "services/strings.h"
#include "shell/editor.h"

namespace {

// The key of an entry without letters: it sorts behind every key that starts with a letter.
constexpr std::string_view kNoLetterKey = "\xFF";

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The sort key as a view of the entry: from its first letter to its last character that is not
// a blank or NUL. Comparing these views with a-z folded gives the order of the upper-cased keys.
std::string_view SortKey(std::string_view entry) {
  std::size_t end = entry.size();
  while (end > 0 && (entry[end - 1] == ' ' || entry[end - 1] == '\0')) --end;
  for (std::size_t i = 0; i < end; ++i)
    if (IsLetter(entry[i])) return entry.substr(i, end - i);
  return kNoLetterKey;
}

uint64_t Fold(char c) {
  auto byte = static_cast<uint8_t>(c);
  return byte >= 'a' && byte <= 'z' ? byte - 32u : byte;
}

// Eight bytes of a key from `at`, a-z as A-Z, as one big-endian number padded with zeros: two
// keys whose chunks differ compare as their chunks do.
uint64_t Chunk(const char* key, std::size_t size, std::size_t at) {
  if (at + 8 <= size) {
    // All eight at once: each byte from 'a' to 'z' (top bit clear, at least 'a', at most 'z')
    // loses 0x20.
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    uint64_t bytes;
    std::memcpy(&bytes, key + at, 8);
    const uint64_t low7 = bytes & (0x7F * kOnes);
    const uint64_t lower = (low7 + (0x80 - 'a') * kOnes) & ~(low7 + (0x80 - 'z' - 1) * kOnes) &
                           ~bytes & (0x80 * kOnes);
    bytes -= lower >> 2;
    return std::endian::native == std::endian::little ? __builtin_bswap64(bytes) : bytes;
  }
  uint64_t chunk = 0;
  for (std::size_t i = at; i < at + 8; ++i) chunk = chunk << 8 | (i < size ? Fold(key[i]) : 0);
  return chunk;
}

// For each entry the place of the first of its equals in the ascending order of their sort keys
// (a-z as A-Z, a key that begins another first). Sorted sixteen bytes at a time, so that most
// steps compare integers side by side in memory and each key's text is read once per sixteen
// bytes of beginning that it shares with others.
std::vector<int32_t> KeyRanks(const TagList& list, std::size_t count) {
  constexpr std::size_t kStep = 16;
  struct Item {
    uint64_t high, low;  // the key's bytes depth to depth + 15
    const char* text;
    uint32_t size;
    int32_t entry;
    // Without branches (bitwise, not logical, operators), where most keys share their first
    // eight bytes and a branch would go either way.
    bool operator<(const Item& other) const {
      return (high < other.high) | ((high == other.high) & (low < other.low));
    }
    bool SameBytes(const Item& other) const { return high == other.high && low == other.low; }
    void Load(std::size_t depth) {
      high = Chunk(text, size, depth);
      low = Chunk(text, size, depth + 8);
    }
  };
  struct Range {
    std::size_t first, last, depth;  // items first to last - 1 agree on their first depth bytes
  };
  std::vector<Item> items(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view key = SortKey(list.Get(i + 1));
    items[i] = {0, 0, key.data(), static_cast<uint32_t>(key.size()), static_cast<int32_t>(i)};
    items[i].Load(0);
  }
  std::vector<int32_t> rank(count);

  std::vector<Range> pending{{0, items.size(), 0}};
  while (!pending.empty()) {
    Range range = pending.back();
    pending.pop_back();
    std::sort(items.begin() + static_cast<std::ptrdiff_t>(range.first),
              items.begin() + static_cast<std::ptrdiff_t>(range.last));
    std::size_t next = range.depth + kStep;
    // The texts lie all over memory: each is asked for well ahead of its use, across the runs
    // of equal bytes (most of them short), up to the end of the range.
    constexpr std::size_t kAhead = 16;
    std::size_t fetched = range.first;
    for (std::size_t run = range.first; run < range.last;) {
      std::size_t end = run + 1;
      bool longer = items[run].size > next;
      while (end < range.last && items[end].SameBytes(items[run])) {
        longer = longer || items[end].size > next;
        ++end;
      }
      if (end - run == 1 || !longer) {
        // One key alone is placed. Keys that all end within these bytes are equal: no key ends
        // in a NUL (nor a blank), so the zeros that pad a shorter one cannot match a longer one.
        for (std::size_t i = run; i < end; ++i)
          rank[static_cast<std::size_t>(items[i].entry)] = static_cast<int32_t>(run);
      } else {
        for (std::size_t i = run; i < end; ++i) {
          fetched = std::max(fetched, i);
          for (std::size_t limit = std::min(i + kAhead, range.last); fetched < limit; ++fetched)
            __builtin_prefetch(items[fetched].text + next);
          items[i].Load(next);
        }
        pending.push_back({run, end, next});
      }
      run = end;
    }
  }
  return rank;
}

}  // namespace

void ReplaceInText(std::string& text, std::string_view find, std::string_view repl, int maxLen,
                   bool ignoreCase) {
  if (find.empty()) return;
  std::string findKey(find);
  if (ignoreCase) UpperCaseInPlace(findKey);
  auto searched = [&] {
    if (!ignoreCase) return text;
    std::string upper = text;
    UpperCaseInPlace(upper);
    return upper;
  };
  int p = FindWild(1, searched(), findKey);
  while (p > 0) {
    auto length = static_cast<int64_t>(text.size() - find.size() + repl.size());
    if (length > maxLen) return;
    text.replace(static_cast<std::size_t>(p - 1), find.size(), repl);
    p = FindWild(p + static_cast<int>(repl.size()), searched(), findKey);
  }
}

int64_t TagMatches(TagList& list, std::string_view text, bool ignoreCase) {
  int64_t count = 0;
  for (std::size_t i = 0; i < list.Capacity(); ++i) {
    std::string_view entry = list.Get(i + 1);
    bool found = (ignoreCase ? FindWildNoCase(1, entry, text) : FindWild(1, entry, text)) > 0;
    list.tagged[i] = found ? -1 : 0;
    count += found;
  }
  return count;
}

void ReplaceInTagged(TagList& list, std::string_view find, std::string_view repl, bool ignoreCase) {
  std::string text;
  for (std::size_t i = 0; i < list.Capacity(); ++i) {
    if (list.tagged[i] == 0) continue;
    text = list.Get(i + 1);
    ReplaceInText(text, find, repl, kMaxSignatureLength, ignoreCase);
    // Unchanged entries keep their views, so a replacement stores only what it changed.
    if (text != list.Get(i + 1)) list.Set(i + 1, text);
  }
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

int64_t SortTagList(TagList& list) {
  std::size_t n = list.Capacity();
  while (n > 0 && !list.Get(n).empty() && list.Get(n)[0] == '?') --n;
  if (n == 0) return 0;

  // The quicksort compares ranks, which decide every comparison as the keys do: the same order,
  // equal keys included, at the cost of an integer comparison. Each rank travels with its entry
  // number, so that a comparison reads only the two places it compares.
  struct Ranked {
    int32_t rank, entry;
  };
  std::vector<Ranked> ranked;
  {
    const std::vector<int32_t> rank = KeyRanks(list, n);
    ranked.resize(n);
    for (std::size_t i = 0; i < n; ++i) ranked[i] = {rank[i], static_cast<int32_t>(i)};
  }
  auto count = static_cast<int64_t>(n);
  QuickSortPositions(
      count,
      [&](int64_t a, int64_t b) {
        return ranked[static_cast<std::size_t>(a)].rank < ranked[static_cast<std::size_t>(b)].rank;
      },
      [&](int64_t a, int64_t b) {
        std::swap(ranked[static_cast<std::size_t>(a)], ranked[static_cast<std::size_t>(b)]);
      });

  std::vector<int32_t> order(n);
  for (std::size_t j = 0; j < n; ++j) order[j] = ranked[j].entry;
  list.Reorder(order);
  return count;
}

void DeleteEntry(TagList& list, int64_t entry) {
  if (entry < 1 || static_cast<std::size_t>(entry) > list.Capacity()) return;
  list.Remove(static_cast<std::size_t>(entry));
}
