#include "sorting/sort_keys.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>

#include "parallel/parallel.h"
#include "sorting/sorting.h"
#include "text/collation.h"
#include "text/collation_head.h"

namespace {

// Fewer sayings than this are ranked in one piece on one thread.
constexpr std::size_t kSmallestBucketed = std::size_t{1} << 16;
// The least a thread is given to read at a time.
constexpr int64_t kSmallestPart = int64_t{1} << 14;
// The key boundaries for each thread, so that the threads can even out their work; and the
// fewest, so that one thread too ranks a bucket at a time.
constexpr std::size_t kBoundariesPerThread = 8;
constexpr std::size_t kFewestBoundaries = 64;
// At most this many, so that a bucket number fits in a byte: two buckets a boundary (the keys
// below it and the key itself) and one above the last.
constexpr std::size_t kMostBoundaries = 127;
// The sample of keys each boundary is chosen from.
constexpr std::size_t kSamplesPerBoundary = 32;
// The bytes of a UTF-8 saying's collation head that its bucket is looked for by: enough to pass
// what the boundaries share (the comparisons that these leave open compare the texts).
constexpr std::size_t kBucketHeadBytes = 64;
// The folded key of a saying without a letter: it sorts behind every key that has one.
constexpr uint64_t kNoLetterChunk = uint64_t{0xFF} << 56;

bool IsAsciiLetter(uint8_t byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

uint8_t FoldAscii(uint8_t byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<uint8_t>(byte - 32) : byte;
}

// Eight bytes at once with each of a-z turned to A-Z; the others stay as they are.
uint64_t FoldAsciiWord(uint64_t bytes) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  // A byte from 'a' to 'z' has its top bit clear, is at least 'a' and at most 'z'.
  const uint64_t low7 = bytes & (0x7F * kOnes);
  const uint64_t lower =
      (low7 + (0x80 - 'a') * kOnes) & ~(low7 + (0x80 - 'z' - 1) * kOnes) & ~bytes & (0x80 * kOnes);
  return bytes - (lower >> 2);
}

// The number of bytes from the start of text, at most `limit`, that are ASCII.
std::size_t AsciiHead(std::string_view text, std::size_t limit) {
  const std::size_t end = std::min(text.size(), limit);
  std::size_t at = 0;
  for (; at + 8 <= end; at += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    if (word & 0x8080808080808080ull) break;
  }
  while (at < end && static_cast<uint8_t>(text[at]) < 0x80) ++at;
  return at;
}

// Appends the folded bytes of the UTF-8 character at text[at] to out (a byte that starts no
// character as it is); `length` receives the character's own length.
void AppendFoldedChar(std::string_view text, std::size_t at, std::size_t& length,
                      std::string& out) {
  const char32_t cp = DecodeUtf8(text, at, length);
  if (cp == 0xFFFD && length == 1) {
    out += text[at];
  } else {
    AppendUtf8(out, FoldCase(cp));
  }
}

// The bytes of a saying that its key is folded from: from its first letter to its last byte
// that is not a blank or NUL. For a saying without a letter, `letter` is false.
struct KeyBytes {
  std::string_view bytes;
  bool letter = false;
};

KeyBytes FindKeyBytes(std::string_view entry, Encoding encoding) {
  std::size_t end = entry.size();
  while (end > 0 && (entry[end - 1] == ' ' || entry[end - 1] == '\0')) --end;
  const std::string_view kept = entry.substr(0, end);
  for (std::size_t at = 0; at < end;) {
    const auto byte = static_cast<uint8_t>(kept[at]);
    if (byte < 0x80 || encoding == Encoding::kCp437) {
      if (IsAsciiLetter(byte)) return {kept.substr(at), true};
      ++at;
      continue;
    }
    std::size_t length = 0;
    if (IsLetterChar(DecodeUtf8(kept, at, length))) return {kept.substr(at), true};
    at += length;
  }
  return {};
}

void AppendFolded(const KeyBytes& key, Encoding encoding, std::string& out) {
  out.clear();
  if (!key.letter) {
    out.push_back(static_cast<char>(0xFF));
    return;
  }
  if (encoding == Encoding::kUtf8) {
    CollationKey(key.bytes, out);
    return;
  }
  const std::string_view bytes = key.bytes;
  const std::size_t plain =
      encoding == Encoding::kCp437 ? bytes.size() : AsciiHead(bytes, bytes.size());
  // The bytes up to `plain` fold alone, eight at a time.
  out.resize(plain);
  std::size_t at = 0;
  for (; at + 8 <= plain; at += 8) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + at, 8);
    word = FoldAsciiWord(word);
    std::memcpy(out.data() + at, &word, 8);
  }
  for (; at < plain; ++at) out[at] = static_cast<char>(FoldAscii(static_cast<uint8_t>(bytes[at])));
  while (at < bytes.size()) {
    std::size_t length = 0;
    AppendFoldedChar(bytes, at, length, out);
    at += length;
  }
}

// Up to `count` (at most 16) bytes of a folded key from its byte `depth` into out, zero padded
// to 16; `more` tells whether the folded key goes on behind them.
void FoldedBytesAt(const KeyBytes& key, std::size_t depth, Encoding encoding, std::size_t count,
                   uint8_t (&out)[16], bool& more) {
  std::memset(out, 0, sizeof out);
  more = false;
  if (!key.letter) {
    if (depth == 0) out[0] = 0xFF;
    return;
  }
  if (encoding == Encoding::kUtf8) {
    CollationKeyBytes(key.bytes, depth, count, out, more);
    return;
  }
  const std::string_view bytes = key.bytes;
  const std::size_t size = bytes.size();
  // Up to `plain` the folded key is the key's own bytes, each folded alone.
  const std::size_t plain = encoding == Encoding::kCp437 ? size : AsciiHead(bytes, depth + count);
  if (plain >= std::min(size, depth + count)) {
    if (depth >= size) return;
    std::memcpy(out, bytes.data() + depth, std::min(count, size - depth));
    for (std::size_t w = 0; w < 16; w += 8) {
      uint64_t word;
      std::memcpy(&word, out + w, 8);
      word = FoldAsciiWord(word);
      std::memcpy(out + w, &word, 8);
    }
    more = size > depth + count;
    return;
  }
  // A character that is not ASCII stands within or before these bytes. The folded key is
  // walked from `plain` on, its bytes before `depth` skipped; a byte beyond the room means that
  // the key goes on.
  std::size_t filled = 0, produced = std::min(depth, plain);
  auto put = [&](uint8_t byte) {
    if (produced++ < depth) return;
    if (filled == count) {
      more = true;
    } else {
      out[filled++] = byte;
    }
  };
  for (std::size_t i = produced; i < plain; ++i) put(FoldAscii(static_cast<uint8_t>(bytes[i])));
  std::string folded;
  for (std::size_t at = plain; at < size && !more;) {
    const auto byte = static_cast<uint8_t>(bytes[at]);
    if (byte < 0x80) {
      put(FoldAscii(byte));
      ++at;
      continue;
    }
    std::size_t length = 0;
    folded.clear();
    AppendFoldedChar(bytes, at, length, folded);
    for (char c : folded) put(static_cast<uint8_t>(c));
    at += length;
  }
}

uint64_t BigEndianWord(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, 8);
  return std::endian::native == std::endian::little ? __builtin_bswap64(word) : word;
}

// Eight bytes of a folded key from its byte `depth`, as one big-endian number padded with
// zeros; `more` tells whether the folded key goes on behind them. Two keys whose chunks at a
// depth differ compare as their chunks do; with equal chunks a key that ends in them comes
// before one that goes on, and two that end there are equal, as no key ends in a NUL.
uint64_t KeyChunk(const KeyBytes& key, std::size_t depth, Encoding encoding, bool& more) {
  uint8_t bytes[16];
  FoldedBytesAt(key, depth, encoding, 8, bytes, more);
  return BigEndianWord(bytes);
}

// Sixteen bytes of a folded key from its byte `depth`, as KeyChunk gives eight.
struct Chunk16 {
  uint64_t high = 0, low = 0;
  bool more = false;
};

Chunk16 KeyChunk16(const KeyBytes& key, std::size_t depth, Encoding encoding) {
  uint8_t bytes[16];
  Chunk16 chunk;
  FoldedBytesAt(key, depth, encoding, 16, bytes, chunk.more);
  chunk.high = BigEndianWord(bytes);
  chunk.low = BigEndianWord(bytes + 8);
  return chunk;
}

// Sixteen bytes of a key kept whole (a collation key) from its byte `depth`, as they are.
Chunk16 RawChunk16(std::string_view key, std::size_t depth) {
  uint8_t bytes[16] = {};
  Chunk16 chunk;
  if (depth < key.size())
    std::memcpy(bytes, key.data() + depth, std::min<std::size_t>(16, key.size() - depth));
  chunk.high = BigEndianWord(bytes);
  chunk.low = BigEndianWord(bytes + 8);
  chunk.more = key.size() > depth + 16;
  return chunk;
}

// A saying being ranked in a bucket of ordinary size: sixteen bytes of its folded key, where
// its key's bytes are, and its number (0-based).
struct WideItem {
  static constexpr std::size_t kLongest = 0x7FFFFFFF;  // the longest key a wide item holds

  uint64_t high, low;
  const char* key;
  uint32_t sizeAndAscii;  // the key's size (0 without a letter); the top bit: all of it ASCII
  uint32_t entryAndMore;  // the number in the low 31 bits; the top one: the key goes on

  uint32_t More() const { return entryAndMore >> 31; }
  uint32_t Entry() const { return entryAndMore & 0x7FFFFFFFu; }
  std::size_t Size() const { return sizeAndAscii & 0x7FFFFFFFu; }
  bool Ascii() const { return (sizeAndAscii >> 31) != 0; }
  KeyBytes Key() const { return {{key, Size()}, Size() > 0}; }
  void Set(const Chunk16& chunk) {
    high = chunk.high;
    low = chunk.low;
    entryAndMore = Entry() | (chunk.more ? 0x80000000u : 0u);
  }
  // Without branches (bitwise, not logical, operators): most keys share their first bytes, and
  // a branch would go either way.
  bool operator<(const WideItem& other) const {
    return (high < other.high) |
           ((high == other.high) &
            ((low < other.low) | ((low == other.low) & (More() < other.More()))));
  }
  bool SameBytes(const WideItem& other) const {
    return high == other.high && low == other.low && More() == other.More();
  }
};

// A saying being ranked in a bucket too large to hold wide items for: eight bytes of its folded
// key and its number, twelve bytes in all; its text is looked up again for every eight bytes.
struct NarrowItem {
  uint32_t high, low;
  uint32_t entryAndMore;

  uint64_t Chunk() const { return uint64_t{high} << 32 | low; }
  uint32_t More() const { return entryAndMore >> 31; }
  uint32_t Entry() const { return entryAndMore & 0x7FFFFFFFu; }
  void Set(uint64_t chunk, bool more) {
    high = static_cast<uint32_t>(chunk >> 32);
    low = static_cast<uint32_t>(chunk);
    entryAndMore = Entry() | (more ? 0x80000000u : 0u);
  }
  bool operator<(const NarrowItem& other) const {
    const uint64_t a = Chunk(), b = other.Chunk();
    return (a < b) | ((a == b) & (More() < other.More()));
  }
  bool SameBytes(const NarrowItem& other) const {
    return Chunk() == other.Chunk() && More() == other.More();
  }
};
static_assert(sizeof(NarrowItem) == 12);

// The ranking of one KeyRanks call, shared by its threads: each bucket of sayings is ranked by
// one thread, and no two buckets share a saying.
struct Ranking {
  const KeySource& source;
  const uint32_t* ids;  // the sayings' numbers, bucket by bucket
  RankedItem* ranked;   // saying k's rank and number at k - 1

  void Place(uint32_t entry, std::size_t rank) const {
    ranked[entry] = {static_cast<int32_t>(rank), static_cast<int32_t>(entry)};
  }

  KeyBytes Key(uint32_t entry) const {
    return FindKeyBytes(source.entry(static_cast<int64_t>(entry) + 1), source.encoding);
  }

  // Ranks items[0] to items[count - 1], the sayings of places first to first + count - 1 of
  // the order, sorted by the bytes they hold from `depth` on, going on `step` bytes further in
  // each run of equal bytes whose keys go on. load(from, to, depth) gives the items of a run the
  // bytes at a depth.
  template <class Item, class Load>
  void RankItems(Item* items, std::size_t count, std::size_t first, std::size_t depth,
                 std::size_t step, const Load& load) const {
    SortItems(items, count, depth, step, load, [&](std::size_t run, std::size_t end) {
      for (std::size_t k = run; k < end; ++k) Place(items[k].Entry(), first + run);
    });
  }

  // Sorts the items as RankItems ranks them and hands each run of items with equal keys to
  // found(from, to), in their order. The walk keeps one frame a depth, however many runs there
  // are.
  template <class Item, class Load, class Found>
  static void SortItems(Item* items, std::size_t count, std::size_t depth, std::size_t step,
                        const Load& load, const Found& found) {
    struct Frame {
      std::size_t next, last, depth;  // the runs from next to last - 1 are left to rank
    };
    std::sort(items, items + count);
    std::vector<Frame> frames{{0, count, depth}};
    while (!frames.empty()) {
      Frame& frame = frames.back();
      if (frame.next == frame.last) {
        frames.pop_back();
        continue;
      }
      const std::size_t run = frame.next;
      std::size_t end = run + 1;
      while (end < frame.last && items[end].SameBytes(items[run])) ++end;
      frame.next = end;
      if (end - run == 1 || items[run].More() == 0) {
        found(run, end);
        continue;
      }
      const std::size_t deeper = frame.depth + step;
      load(run, end, deeper);
      if (!std::is_sorted(items + run, items + end)) std::sort(items + run, items + end);
      frames.push_back({run, end, deeper});
    }
  }

  // Ranks the sayings of places first to last - 1, whose keys lie between those of the sayings
  // before and after them and share their first `depth` bytes, eight bytes at a time with
  // twelve bytes a saying.
  void RankNarrow(std::size_t first, std::size_t last, std::size_t depth) const {
    const std::size_t count = last - first;
    const Encoding encoding = source.encoding;
    const auto items = std::make_unique_for_overwrite<NarrowItem[]>(count);
    for (std::size_t k = 0; k < count; ++k) {
      items[k].entryAndMore = ids[first + k];
      bool more = false;
      const uint64_t chunk = KeyChunk(Key(ids[first + k]), depth, encoding, more);
      items[k].Set(chunk, more);
    }
    // The texts lie all over memory: each is asked for well ahead of its use.
    RankItems(
        items.get(), count, first, depth, 8, [&](std::size_t from, std::size_t to, std::size_t at) {
          constexpr std::size_t kAhead = 8;
          std::string_view ahead[kAhead];
          auto fetch = [&](std::size_t k) {
            const std::string_view entry = source.entry(static_cast<int64_t>(items[k].Entry()) + 1);
            __builtin_prefetch(entry.data());
            __builtin_prefetch(entry.data() + std::min(at, entry.size()));
            __builtin_prefetch(entry.data() + entry.size());
            return entry;
          };
          for (std::size_t k = from; k < std::min(from + kAhead, to); ++k)
            ahead[k % kAhead] = fetch(k);
          for (std::size_t k = from; k < to; ++k) {
            const std::string_view entry = ahead[k % kAhead];
            if (k + kAhead < to) ahead[k % kAhead] = fetch(k + kAhead);
            bool more = false;
            const uint64_t chunk = KeyChunk(FindKeyBytes(entry, encoding), at, encoding, more);
            items[k].Set(chunk, more);
          }
        });
  }

  // The same, sixteen bytes at a time with wide items in `wide` (a buffer of the thread's own)
  // that remember where their keys are. False, having ranked nothing, when a key is too long for
  // a wide item.
  bool RankWide(std::size_t first, std::size_t last, std::size_t depth, std::vector<WideItem>& wide,
                std::string& collated, std::vector<uint32_t>& grouped) const {
    const std::size_t count = last - first;
    const Encoding encoding = source.encoding;
    wide.resize(count);
    if (encoding == Encoding::kUtf8) return RankCollated(first, count, wide, collated, grouped);
    // The texts lie all over memory: each is asked for well ahead of its use, its start and its
    // end (the key ends before the trailing blanks).
    constexpr std::size_t kFetchAhead = 16;
    std::string_view ahead[kFetchAhead];
    auto fetch = [&](std::size_t k) {
      const std::string_view entry = source.entry(static_cast<int64_t>(ids[first + k]) + 1);
      __builtin_prefetch(entry.data());
      __builtin_prefetch(entry.data() + entry.size());
      return entry;
    };
    for (std::size_t k = 0; k < std::min(kFetchAhead, count); ++k) ahead[k] = fetch(k);
    for (std::size_t k = 0; k < count; ++k) {
      const KeyBytes key = FindKeyBytes(ahead[k % kFetchAhead], encoding);
      if (k + kFetchAhead < count) ahead[k % kFetchAhead] = fetch(k + kFetchAhead);
      const std::size_t size = key.letter ? key.bytes.size() : 0;
      if (size > WideItem::kLongest) return false;
      // A CP437 key folds byte by byte at any depth; a UTF-8 one collates, ASCII or not.
      const bool ascii = encoding == Encoding::kCp437;
      wide[k].key = key.bytes.data();
      wide[k].sizeAndAscii = static_cast<uint32_t>(size) | (ascii ? 0x80000000u : 0u);
      wide[k].entryAndMore = ids[first + k];
      wide[k].Set(KeyChunk16(key, depth, ascii ? Encoding::kCp437 : encoding));
    }
    WideItem* items = wide.data();
    RankItems(
        items, count, first, depth, 16, [&](std::size_t from, std::size_t to, std::size_t at) {
          constexpr std::size_t kAhead = 16;
          for (std::size_t k = from; k < std::min(from + kAhead, to); ++k)
            __builtin_prefetch(items[k].key + at);
          for (std::size_t k = from; k < to; ++k) {
            if (k + kAhead < to) __builtin_prefetch(items[k + kAhead].key + at);
            items[k].Set(
                KeyChunk16(items[k].Key(), at, items[k].Ascii() ? Encoding::kCp437 : encoding));
          }
        });
    return true;
  }

  // RankWide for UTF-8. The sayings are first sorted by their collation heads, which most
  // often decide; the sayings that only their keys can order (those whose heads begin with the
  // head of one that stops early, or with equal heads) stand together in that order, and each
  // such group is ranked by its whole collation keys. The heads and then the keys go into
  // `collated`, a buffer of the thread's own, and the groups' sayings into `grouped`.
  bool RankCollated(std::size_t first, std::size_t count, std::vector<WideItem>& wide,
                    std::string& collated, std::vector<uint32_t>& grouped) const {
    collated.clear();
    // The texts lie all over memory. They are first all looked up, a short step each, so that
    // the lookups overlap, and their bytes asked for; each is asked for again well ahead of
    // its head, which takes long enough to hold up the lookups behind it.
    for (std::size_t k = 0; k < count; ++k) {
      const std::string_view entry = source.entry(static_cast<int64_t>(ids[first + k]) + 1);
      __builtin_prefetch(entry.data());
      __builtin_prefetch(entry.data() + entry.size());
      wide[k].key = entry.data();
      wide[k].low = entry.size();
    }
    constexpr std::size_t kFetchAhead = 8;
    std::size_t shared = 0;
    for (std::size_t k = 0; k < count; ++k) {
      if (k + kFetchAhead < count) {
        __builtin_prefetch(wide[k + kFetchAhead].key);
        __builtin_prefetch(wide[k + kFetchAhead].key + wide[k + kFetchAhead].low);
      }
      const KeyBytes key = FindKeyBytes({wide[k].key, wide[k].low}, Encoding::kUtf8);
      const std::size_t at = collated.size();
      if (key.letter) {
        collated.resize(at + CollationHeadRoom(key.bytes.size()));
        collated.resize(at + CollationHead(key.bytes, reinterpret_cast<uint8_t*>(&collated[at])));
      } else {
        // Behind every head of a text with a letter (no byte of which is FF), as its key is
        // behind their keys; a head that stops at once leaves the keys to tell.
        collated += "\xFF\x01";
      }
      if (collated.size() - at > WideItem::kLongest) return false;
      // Where the head is, until the buffer has stopped growing.
      wide[k].high = at;
      wide[k].sizeAndAscii = static_cast<uint32_t>(collated.size() - at);
      wide[k].entryAndMore = ids[first + k];
      // The bytes that every head so far begins with.
      const std::string_view head(collated.data() + at, collated.size() - at);
      shared = k == 0
                   ? head.size()
                   : static_cast<std::size_t>(
                         std::mismatch(head.begin(), head.begin() + std::min(shared, head.size()),
                                       collated.begin())
                             .first -
                         head.begin());
    }
    // The heads are sorted from the bytes they do not all share.
    for (std::size_t k = 0; k < count; ++k) {
      wide[k].key = collated.data() + wide[k].high;
      wide[k].Set(RawChunk16({wide[k].key, wide[k].Size()}, shared));
    }
    WideItem* items = wide.data();
    auto load = [&](std::size_t from, std::size_t to, std::size_t at) {
      for (std::size_t k = from; k < to; ++k)
        items[k].Set(RawChunk16({items[k].key, items[k].Size()}, at));
    };
    // The groups, each as its first place and its size, and their sayings one after another.
    std::vector<std::pair<std::size_t, std::size_t>> groups;
    grouped.clear();
    std::size_t start = 0, end = 0;  // the group being gathered: places start to end - 1
    std::string_view stop;           // and the head that stopped early that it began with
    bool open = false;
    // The sayings of places from to to - 1 are the same text: they need no keys.
    auto same = [&](std::size_t from, std::size_t to) {
      const std::string_view text = Key(items[from].Entry()).bytes;
      for (std::size_t k = from + 1; k < to; ++k)
        if (Key(items[k].Entry()).bytes != text) return false;
      return true;
    };
    auto close = [&] {
      if (end - start == 1) {
        Place(items[start].Entry(), first + start);
      } else if (end > start && same(start, end)) {
        for (std::size_t k = start; k < end; ++k) Place(items[k].Entry(), first + start);
      } else if (end > start) {
        groups.emplace_back(start, end - start);
        for (std::size_t k = start; k < end; ++k) grouped.push_back(items[k].Entry());
      }
      start = end;
    };
    SortItems(items, count, shared, 16, load, [&](std::size_t run, std::size_t runEnd) {
      const std::string_view head(items[run].key, items[run].Size());
      if (open && head.starts_with(stop)) {
        end = runEnd;
        return;
      }
      close();
      start = run;
      end = runEnd;
      open = head.empty() || head.back() != '\x01';
      stop = head;
      // Equal heads of whole texts are equal letters; only their keys tell the accents.
      if (!open) close();
    });
    close();
    for (std::size_t g = 0, from = 0; g < groups.size(); from += groups[g].second, ++g)
      if (!RankByKeys(grouped.data() + from, groups[g].second, first + groups[g].first, wide,
                      collated))
        return false;
    return true;
  }

  // Ranks the sayings entries[0] to entries[count - 1], which take places first onwards, by
  // their whole collation keys, made once each into `collated`.
  bool RankByKeys(const uint32_t* entries, std::size_t count, std::size_t first,
                  std::vector<WideItem>& wide, std::string& collated) const {
    collated.clear();
    std::string key;
    for (std::size_t k = 0; k < count; ++k) {
      AppendFolded(Key(entries[k]), Encoding::kUtf8, key);
      if (key.size() > WideItem::kLongest) return false;
      wide[k].high = collated.size();
      wide[k].sizeAndAscii = static_cast<uint32_t>(key.size());
      wide[k].entryAndMore = entries[k];
      collated += key;
    }
    for (std::size_t k = 0; k < count; ++k) {
      wide[k].key = collated.data() + wide[k].high;
      wide[k].Set(RawChunk16({wide[k].key, wide[k].Size()}, 0));
    }
    WideItem* items = wide.data();
    RankItems(items, count, first, 0, 16, [&](std::size_t from, std::size_t to, std::size_t at) {
      for (std::size_t k = from; k < to; ++k)
        items[k].Set(RawChunk16({items[k].key, items[k].Size()}, at));
    });
    return true;
  }
};

// The first 64 bytes of a folded key, zero padded, as eight big-endian words that compare as
// the bytes do; `whole` when the key ends within them.
struct FoldedPrefix {
  static constexpr std::size_t kBytes = 64;
  uint64_t words[kBytes / 8] = {};
  bool whole = false;
};

FoldedPrefix PrefixOf(const uint8_t (&bytes)[FoldedPrefix::kBytes], bool whole) {
  FoldedPrefix prefix;
  prefix.whole = whole;
  for (std::size_t w = 0; w < FoldedPrefix::kBytes / 8; ++w) {
    uint64_t word;
    std::memcpy(&word, bytes + 8 * w, 8);
    prefix.words[w] = std::endian::native == std::endian::little ? __builtin_bswap64(word) : word;
  }
  return prefix;
}

FoldedPrefix PrefixOfFolded(std::string_view folded) {
  uint8_t bytes[FoldedPrefix::kBytes] = {};
  std::memcpy(bytes, folded.data(), std::min(folded.size(), FoldedPrefix::kBytes));
  return PrefixOf(bytes, folded.size() <= FoldedPrefix::kBytes);
}

FoldedPrefix PrefixOfKey(const KeyBytes& key, Encoding encoding) {
  if (!key.letter) return PrefixOfFolded("\xFF");
  constexpr std::size_t kBytes = FoldedPrefix::kBytes;
  const std::string_view text = key.bytes;
  uint8_t bytes[kBytes] = {};
  if (encoding == Encoding::kUtf8) {
    bool more = false;
    CollationKeyBytes(text, 0, kBytes, bytes, more);
    return PrefixOf(bytes, !more);
  }
  const std::size_t head = std::min(text.size(), kBytes);
  if (encoding == Encoding::kCp437 || AsciiHead(text, head) == head) {
    std::memcpy(bytes, text.data(), head);
    for (std::size_t w = 0; w < kBytes; w += 8) {
      uint64_t word;
      std::memcpy(&word, bytes + w, 8);
      word = FoldAsciiWord(word);
      std::memcpy(bytes + w, &word, 8);
    }
    return PrefixOf(bytes, text.size() <= kBytes);
  }
  // An ASCII byte folds alone, as it does within the characters after the first other one.
  std::size_t at = 0, produced = 0;
  std::string folded;
  while (at < text.size() && produced < kBytes) {
    const auto byte = static_cast<uint8_t>(text[at]);
    if (byte < 0x80) {
      bytes[produced++] = FoldAscii(byte);
      ++at;
      continue;
    }
    std::size_t length = 0;
    folded.clear();
    AppendFoldedChar(text, at, length, folded);
    for (std::size_t k = 0; k < folded.size(); ++k, ++produced)
      if (produced < kBytes) bytes[produced] = static_cast<uint8_t>(folded[k]);
    at += length;
  }
  return PrefixOf(bytes, at >= text.size() && produced <= kBytes);
}

// Compares two keys by their prefixes: <0, 0 or >0, or `kUndecided` when both go on beyond
// equal prefixes. Zeros that pad a key that ends cannot match bytes of one that goes on, as no
// key ends in a NUL.
constexpr int kUndecided = 2;
int ComparePrefixes(const FoldedPrefix& a, const FoldedPrefix& b) {
  for (std::size_t w = 0; w < FoldedPrefix::kBytes / 8; ++w)
    if (a.words[w] != b.words[w]) return a.words[w] < b.words[w] ? -1 : 1;
  if (a.whole || b.whole) return static_cast<int>(b.whole) - static_cast<int>(a.whole);
  return kUndecided;
}

// Compares two collation heads: <0, 0 or >0 where they differ at a byte both have, else
// `kUndecided`.
int CompareHeads(std::string_view a, std::string_view b) {
  const auto [atA, atB] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  if (atA == a.end() || atB == b.end()) return kUndecided;
  return static_cast<uint8_t>(*atA) < static_cast<uint8_t>(*atB) ? -1 : 1;
}

// The keys that cut the sayings into parts of about equal size, in ascending order and each once,
// with their prefixes.
struct Boundaries {
  std::vector<std::string> keys;
  std::vector<FoldedPrefix> prefixes;
  // In a UTF-8 file, each boundary's text as the collation reads it, from its first letter,
  // and its collation head; empty for a boundary without a letter.
  std::vector<std::u16string> collationTexts;
  std::vector<std::string> heads;

  // The bytes that every key between boundaries b - 1 and b begins with: those the two share
  // (a key below the first or above the last shares none). A key strictly between two keys that
  // begin alike begins so too, and goes on behind those bytes.
  std::size_t SharedBefore(std::size_t b) const {
    if (b == 0 || b >= keys.size()) return 0;
    const std::string& low = keys[b - 1];
    const std::string& high = keys[b];
    const std::size_t most = std::min(low.size(), high.size());
    std::size_t shared = 0;
    while (shared < most && low[shared] == high[shared]) ++shared;
    return shared;
  }

  // The bucket of a saying: 2b for the keys between boundaries b - 1 and b, 2b + 1 for
  // boundary b itself, and 2 * keys.size() for the keys above the last. `folded` is a buffer.
  std::size_t BucketOf(const KeyBytes& key, Encoding encoding, std::string& folded) const {
    if (encoding == Encoding::kUtf8) {
      // A collation key costs about as much as all of the text. Most comparisons are decided
      // by the collation heads; the others compare the texts with the collation, which mostly
      // ends at their first characters. Only a saying or a boundary without a letter is
      // compared by its key. Each is made once at most.
      thread_local std::string head;
      thread_local std::u16string text;
      if (key.letter) {
        head.resize(CollationHeadRoom(key.bytes.size()));
        head.resize(
            CollationHead(key.bytes, reinterpret_cast<uint8_t*>(head.data()), kBucketHeadBytes));
      }
      bool converted = false, keyed = false;
      return Search([&](std::size_t b) {
        if (key.letter && !collationTexts[b].empty()) {
          const int c = CompareHeads(heads[b], head);
          if (c != kUndecided) return c;
          if (!converted) CollationText(key.bytes, text);
          converted = true;
          return CompareCollated(collationTexts[b], text);
        }
        if (!keyed) AppendFolded(key, encoding, folded);
        keyed = true;
        return CompareKeys(keys[b], folded);
      });
    }
    const FoldedPrefix prefix = PrefixOfKey(key, encoding);
    bool foldedWhole = false;
    // Most comparisons are decided by the prefixes; the others fold the whole key once.
    return Search([&](std::size_t b) {
      const int c = ComparePrefixes(prefixes[b], prefix);
      if (c != kUndecided) return c;
      if (!foldedWhole) AppendFolded(key, encoding, folded);
      foldedWhole = true;
      return CompareKeys(keys[b], folded);
    });
  }

  // The bucket of a key that compare(b) compares with boundary b (<0 when the boundary is
  // below it).
  template <class Compare>
  std::size_t Search(const Compare& compare) const {
    std::size_t lo = 0, hi = keys.size();  // the first boundary not below the key
    while (lo < hi) {
      const std::size_t mid = (lo + hi) / 2;
      if (compare(mid) < 0) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return 2 * lo + (lo < keys.size() && compare(lo) == 0 ? 1 : 0);
  }
};

Boundaries ChooseBoundaries(const KeySource& source, std::size_t count, std::size_t most) {
  const std::size_t samples = std::min(count, (most + 1) * kSamplesPerBoundary);
  struct Sample {
    std::string key;
    std::string_view entry;
  };
  std::vector<Sample> keys(samples);
  for (std::size_t k = 0; k < samples; ++k) {
    keys[k].entry = source.entry(static_cast<int64_t>(k * count / samples) + 1);
    keys[k].key = SortKey(keys[k].entry, source.encoding);
  }
  auto less = [](const std::string& a, const std::string& b) { return CompareKeys(a, b) < 0; };
  std::sort(keys.begin(), keys.end(),
            [&](const Sample& a, const Sample& b) { return less(a.key, b.key); });
  Boundaries chosen;
  for (std::size_t b = 1; b <= most; ++b) {
    Sample& sample = keys[b * samples / (most + 1)];
    if (chosen.keys.empty() || less(chosen.keys.back(), sample.key)) {
      chosen.prefixes.push_back(PrefixOfFolded(sample.key));
      chosen.keys.push_back(std::move(sample.key));
      if (source.encoding == Encoding::kUtf8) {
        const KeyBytes text = FindKeyBytes(sample.entry, source.encoding);
        chosen.collationTexts.emplace_back();
        chosen.heads.emplace_back();
        if (text.letter) {
          CollationText(text.bytes, chosen.collationTexts.back());
          std::string& head = chosen.heads.back();
          head.resize(CollationHeadRoom(text.bytes.size()));
          head.resize(CollationHead(text.bytes, reinterpret_cast<uint8_t*>(head.data())));
        }
      }
    }
  }
  return chosen;
}

}  // namespace

std::string SortKey(std::string_view entry, Encoding encoding) {
  std::string key;
  AppendFolded(FindKeyBytes(entry, encoding), encoding, key);
  return key;
}

void KeyRanks(const KeySource& source, int threads, std::span<RankedItem> ranked) {
  const auto count = static_cast<std::size_t>(std::max<int64_t>(source.count, 0));
  if (count == 0) return;
  threads = std::max(threads, 1);
  const std::vector<PartRange> parts = SplitRange(source.count, kSmallestPart, threads);
  const Encoding encoding = source.encoding;

  // The sayings go into buckets of keys, ranked one by one, side by side on the threads. Each
  // thread counts the bucket sizes of its part, then puts its sayings' numbers in their places.
  const Boundaries boundaries =
      count < kSmallestBucketed
          ? Boundaries{}
          : ChooseBoundaries(source, count,
                             std::clamp(kBoundariesPerThread * static_cast<std::size_t>(threads),
                                        kFewestBoundaries, kMostBoundaries));
  const std::size_t buckets = 2 * boundaries.keys.size() + 1;
  // Every saying's bucket is written before it is read, by the thread of its part.
  auto bucketOf = std::make_unique_for_overwrite<uint8_t[]>(buckets > 1 ? count : 0);
  std::vector<std::size_t> places(parts.size() * buckets);  // part p, bucket b at p * buckets + b
  RunTasks(parts.size(), [&](std::size_t p) {
    std::size_t* sizes = places.data() + p * buckets;
    if (buckets == 1) {
      sizes[0] = static_cast<std::size_t>(parts[p].last - parts[p].first);
      return;
    }
    std::string key;
    for (auto i = static_cast<std::size_t>(parts[p].first);
         i < static_cast<std::size_t>(parts[p].last); ++i) {
      const std::size_t b = boundaries.BucketOf(
          FindKeyBytes(source.entry(static_cast<int64_t>(i) + 1), encoding), encoding, key);
      bucketOf[i] = static_cast<uint8_t>(b);
      ++sizes[b];
    }
  });
  std::vector<std::size_t> bucketStart(buckets + 1);
  for (std::size_t b = 0, at = 0; b < buckets; ++b) {
    bucketStart[b] = at;
    for (std::size_t p = 0; p < parts.size(); ++p) {
      const std::size_t size = places[p * buckets + b];
      places[p * buckets + b] = at;
      at += size;
    }
    bucketStart[b + 1] = at;
  }
  const auto ids = std::make_unique_for_overwrite<uint32_t[]>(count);
  RunTasks(parts.size(), [&](std::size_t p) {
    std::size_t* next = places.data() + p * buckets;
    for (auto i = static_cast<std::size_t>(parts[p].first);
         i < static_cast<std::size_t>(parts[p].last); ++i)
      ids[next[buckets == 1 ? 0 : bucketOf[i]]++] = static_cast<uint32_t>(i);
  });
  bucketOf.reset();

  const Ranking ranking{source, ids.get(), ranked.data()};
  // A bucket of about twice its share or less is ranked with wide items; the threads' buffers
  // for them then take about as much as the numbers at most.
  const std::size_t wideLimit =
      std::max(2 * count / (boundaries.keys.size() + 1), kSmallestBucketed);
  // The largest buckets first, so that no thread is left with a large one at the end.
  std::vector<std::size_t> order(buckets);
  for (std::size_t b = 0; b < buckets; ++b) order[b] = b;
  auto size = [&](std::size_t b) { return bucketStart[b + 1] - bucketStart[b]; };
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return size(a) > size(b); });
  std::atomic<std::size_t> taken{0};
  RunTasks(std::min(static_cast<std::size_t>(threads), buckets), [&](std::size_t) {
    std::vector<WideItem> wide;
    std::string collated;
    std::vector<uint32_t> grouped;
    for (std::size_t k; (k = taken.fetch_add(1)) < buckets;) {
      const std::size_t b = order[k];
      const std::size_t first = bucketStart[b], last = bucketStart[b + 1];
      if (b % 2 == 1) {
        // All the sayings of a boundary's own bucket have its key.
        for (std::size_t i = first; i < last; ++i) ranking.Place(ids[i], first);
      } else if (first < last) {
        const std::size_t depth = boundaries.SharedBefore(b / 2);
        if (last - first > wideLimit ||
            !ranking.RankWide(first, last, depth, wide, collated, grouped))
          ranking.RankNarrow(first, last, depth);
      }
    }
  });
}
