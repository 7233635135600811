#include "taglist/saying_keys.h"

#include <algorithm>
#include <array>
#include <functional>
#include <tuple>
#include <utility>

#include "parallel/parallel.h"
#include "taglist/saved_list.h"
#include "taglist/taglist.h"
#include "text/cp437.h"
#include "text/normalization.h"

namespace {

// The key of each CP437 byte: its glyph's case fold in UTF-8.
const std::array<std::string, 256>& Cp437Keys() {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> made;
    for (int b = 0; b < 256; ++b)
      AppendUtf8(made[b], FoldCase(Cp437ToUnicode(static_cast<uint8_t>(b))));
    return made;
  }();
  return table;
}

char FoldAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// A saying's place and the hash of its key; sorting these brings equal keys together.
struct Hashed {
  uint64_t hash;
  SayingPlace place;
  auto operator<=>(const Hashed&) const = default;
};

constexpr int64_t kMinPart = 1 << 14;
// Above this many lines the hashes go into 64 buckets by their first 6 bits, one core each.
constexpr std::size_t kLinesForBuckets = 1 << 16;
constexpr std::size_t kBuckets = 64;
constexpr int kBucketShift = 26;

bool IsBlank(char c) {
  return c == ' ' || c == '\0';
}

}  // namespace

std::string_view TrimmedSaying(std::string_view line) {
  std::size_t first = 0, last = line.size();
  while (first < last && IsBlank(line[first])) ++first;
  while (last > first && IsBlank(line[last - 1])) --last;
  return line.substr(first, last - first);
}

bool IsSaying(std::string_view line) {
  if (line.empty()) return false;
  // Most lines begin and end with text: nothing to trim, and too short or long to be the banner.
  const std::string_view trimmed =
      IsBlank(line.front()) || IsBlank(line.back()) ? TrimmedSaying(line) : line;
  return !trimmed.empty() && trimmed != kPlaceholder && trimmed != kBanner;
}

void AppendSayingKey(std::string& out, std::string_view saying, Encoding encoding) {
  std::string_view text = TrimmedSaying(saying);
  // Most sayings are ASCII alone, the same in both encodings and composed: their key is their
  // letters in capitals.
  if (AsciiPrefix(text) == text.size()) {
    const std::size_t at = out.size();
    out.resize(at + text.size());
    std::transform(text.begin(), text.end(), out.begin() + static_cast<std::ptrdiff_t>(at),
                   FoldAscii);
    return;
  }
  if (encoding == Encoding::kCp437) {
    const auto& keys = Cp437Keys();
    for (const char c : text) {
      if (static_cast<unsigned char>(c) < 0x80) {
        out += FoldAscii(c);
      } else {
        out += keys[static_cast<unsigned char>(c)];
      }
    }
    return;
  }
  // Canonically equivalent sayings (a precomposed é and e + U+0301) have one key: the composed
  // form's, as a CP437 glyph's character is.
  thread_local std::string composed;
  if (!IsComposed(text)) {
    Compose(text, composed);
    text = composed;
  }
  for (std::size_t at = 0; at < text.size();) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      out += FoldAscii(text[at++]);
      continue;
    }
    std::size_t length = 0;
    const char32_t codePoint = DecodeUtf8(text, at, length);
    if (codePoint == 0xFFFD && length == 1) {
      out += text[at];  // a byte that is no character stays itself
    } else {
      AppendUtf8(out, FoldCase(codePoint));
    }
    at += length;
  }
}

std::string SayingKey(std::string_view saying, Encoding encoding) {
  std::string key;
  AppendSayingKey(key, saying, encoding);
  return key;
}

SayingPlace Repeats::PlaceOf(uint32_t line) const {
  const auto after = std::upper_bound(linesBefore_.begin(), linesBefore_.end(), uint64_t{line});
  const auto f = static_cast<std::size_t>(after - linesBefore_.begin()) - 1;
  return {static_cast<uint32_t>(f), static_cast<uint32_t>(line - linesBefore_[f] + 1)};
}

Repeats FindRepeats(const std::vector<SayingLines>& files) {
  // The hash of every saying's key, made on every core (a million keys are a hundred megabytes
  // of folding), each into the bucket of its first bits. Equal keys have equal hashes, so each
  // bucket is then sorted and searched for repeats on a core of its own. The hashes are made
  // twice, once to count each part's sayings of each bucket and once to put them in their
  // places, so that they go straight into one array of the exact size.
  Repeats repeats;
  uint64_t lines = 0;
  for (const SayingLines& file : files) {
    repeats.linesBefore_.push_back(lines);
    lines += file.lines;
  }
  const std::size_t buckets = lines < kLinesForBuckets ? 1 : kBuckets;
  struct Part {
    std::size_t file = 0;
    PartRange range;
  };
  std::vector<Part> parts;
  for (std::size_t f = 0; f < files.size(); ++f)
    for (const PartRange& range :
         SplitRange(static_cast<int64_t>(files[f].lines), kMinPart, UsableCores() * 2))
      parts.push_back({f, range});
  // Calls take(line from 0 within the file, hash) for each saying of part p.
  auto eachSaying = [&](std::size_t p, auto take) {
    const SayingLines& file = files[parts[p].file];
    std::string key;
    for (int64_t i = parts[p].range.first; i < parts[p].range.last; ++i) {
      const std::string_view line = file.line(static_cast<std::size_t>(i) + 1);
      if (!IsSaying(line)) continue;
      key.clear();
      AppendSayingKey(key, line, file.encoding);
      const uint64_t hash = std::hash<std::string_view>{}(key);
      take(i, static_cast<uint32_t>(hash ^ (hash >> 32)));
    }
  };
  auto bucketOf = [&](uint32_t hash) {
    return buckets == 1 ? 0 : static_cast<std::size_t>(hash >> kBucketShift);
  };
  std::vector<std::size_t> at(parts.size() * buckets, 0);  // [part][bucket]: its count, its place
  RunTasks(parts.size(), [&](std::size_t p) {
    eachSaying(p, [&](int64_t, uint32_t hash) { ++at[p * buckets + bucketOf(hash)]; });
  });
  std::vector<std::size_t> bucketStart(buckets + 1, 0);
  std::size_t total = 0;
  for (std::size_t b = 0; b < buckets; ++b) {
    bucketStart[b] = total;
    for (std::size_t p = 0; p < parts.size(); ++p)
      total += std::exchange(at[p * buckets + b], total);
  }
  bucketStart[buckets] = total;
  std::vector<Repeats::Entry>& entries = repeats.entries_;
  entries.resize(total);
  RunTasks(parts.size(), [&](std::size_t p) {
    const uint64_t before = repeats.linesBefore_[parts[p].file];
    eachSaying(p, [&](int64_t i, uint32_t hash) {
      entries[at[p * buckets + bucketOf(hash)]++] = {hash,
                                                     static_cast<uint32_t>(before + uint64_t(i))};
    });
  });

  auto keyOf = [&](const Repeats::Entry& entry, std::string& key) {
    const SayingPlace place = repeats.PlaceOf(entry.line);
    const SayingLines& file = files[place.file];
    key.clear();
    AppendSayingKey(key, file.line(place.line), file.encoding);
  };
  auto before = [](const Repeats::Entry& a, const Repeats::Entry& b) {
    return std::tie(a.hash, a.line) < std::tie(b.hash, b.line);
  };
  std::vector<std::vector<Repeats::Run>> found(buckets);
  RunTasks(buckets, [&](std::size_t b) {
    const auto first = entries.begin() + static_cast<std::ptrdiff_t>(bucketStart[b]);
    const auto last = entries.begin() + static_cast<std::ptrdiff_t>(bucketStart[b + 1]);
    std::sort(first, last, before);
    std::string key, other;
    for (auto run = first; run != last;) {
      auto end = run + 1;
      while (end != last && end->hash == run->hash) ++end;
      // Equal hashes, almost always equal keys: the keys themselves decide, those of the run's
      // first place coming together first, each keeping the order of its places.
      while (end - run > 1) {
        keyOf(*run, key);
        const auto same = std::stable_partition(run + 1, end, [&](const Repeats::Entry& entry) {
          keyOf(entry, other);
          return other == key;
        });
        if (same - run > 1)
          found[b].push_back(
              {static_cast<uint32_t>(run - entries.begin()), static_cast<uint32_t>(same - run)});
        run = same;
      }
      run = end;
    }
  });
  for (const auto& bucket : found)
    repeats.groups_.insert(repeats.groups_.end(), bucket.begin(), bucket.end());
  std::sort(repeats.groups_.begin(), repeats.groups_.end(), [&](const auto& a, const auto& b) {
    return entries[a.first].line < entries[b.first].line;
  });
  return repeats;
}
