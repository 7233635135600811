#include "cli/saying_keys.h"

#include <algorithm>
#include <array>
#include <functional>

#include "parallel/parallel.h"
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
constexpr int kBucketShift = 58;

}  // namespace

void AppendSayingKey(std::string& out, std::string_view saying, Encoding encoding) {
  std::string_view text = TrimmedSaying(saying);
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

SayingLines LinesOf(const TagFileLines& file) {
  return {.lines = file.lines,
          .encoding = file.list.format.encoding,
          .line = [&file](std::size_t line) { return file.list.Get(line); }};
}

std::vector<std::vector<SayingPlace>> FindRepeats(const std::vector<const TagFileLines*>& files) {
  std::vector<SayingLines> lines;
  for (const TagFileLines* file : files) lines.push_back(LinesOf(*file));
  return FindRepeats(lines);
}

std::vector<std::vector<SayingPlace>> FindRepeats(const std::vector<SayingLines>& files) {
  // The hash of every saying's key, made on every core (a million keys are a hundred megabytes
  // of folding), each into the bucket of its first bits. Equal keys have equal hashes, so each
  // bucket is then sorted and searched for repeats on a core of its own.
  std::size_t lines = 0;
  for (const SayingLines& file : files) lines += file.lines;
  const std::size_t buckets = lines < kLinesForBuckets ? 1 : kBuckets;
  std::vector<std::vector<std::vector<Hashed>>> parts;  // [part][bucket]
  for (std::size_t f = 0; f < files.size(); ++f) {
    const SayingLines& file = files[f];
    const std::vector<PartRange> ranges =
        SplitRange(static_cast<int64_t>(file.lines), kMinPart, UsableCores() * 2);
    const std::size_t first = parts.size();
    parts.resize(first + ranges.size(), std::vector<std::vector<Hashed>>(buckets));
    RunTasks(ranges.size(), [&](std::size_t p) {
      std::vector<std::vector<Hashed>>& bucketsOfPart = parts[first + p];
      std::string key;
      for (int64_t i = ranges[p].first; i < ranges[p].last; ++i) {
        const std::string_view line = file.line(static_cast<std::size_t>(i) + 1);
        if (!IsSaying(line)) continue;
        key.clear();
        AppendSayingKey(key, line, file.encoding);
        const uint64_t hash = std::hash<std::string_view>{}(key);
        bucketsOfPart[buckets == 1 ? 0 : hash >> kBucketShift].push_back(
            {hash, {static_cast<uint32_t>(f), static_cast<uint32_t>(i + 1)}});
      }
    });
  }

  auto keyOf = [&](const SayingPlace& place) {
    const SayingLines& file = files[place.file];
    return SayingKey(file.line(place.line), file.encoding);
  };
  std::vector<std::vector<std::vector<SayingPlace>>> found(buckets);
  RunTasks(buckets, [&](std::size_t b) {
    std::vector<Hashed> hashed;
    for (const auto& part : parts) hashed.insert(hashed.end(), part[b].begin(), part[b].end());
    std::sort(hashed.begin(), hashed.end());
    for (std::size_t run = 0; run < hashed.size();) {
      std::size_t end = run + 1;
      while (end < hashed.size() && hashed[end].hash == hashed[run].hash) ++end;
      if (end - run > 1) {
        // Equal hashes, almost always equal keys: the keys themselves decide.
        std::vector<std::pair<std::string, std::vector<SayingPlace>>> byKey;
        for (std::size_t i = run; i < end; ++i) {
          std::string key = keyOf(hashed[i].place);
          auto same = std::find_if(byKey.begin(), byKey.end(),
                                   [&](const auto& group) { return group.first == key; });
          if (same == byKey.end()) same = byKey.insert(byKey.end(), {std::move(key), {}});
          same->second.push_back(hashed[i].place);
        }
        for (auto& [key, places] : byKey)
          if (places.size() > 1) found[b].push_back(std::move(places));
      }
      run = end;
    }
  });
  std::vector<std::vector<SayingPlace>> groups;
  for (auto& bucket : found)
    for (auto& group : bucket) groups.push_back(std::move(group));
  std::sort(groups.begin(), groups.end(),
            [](const auto& a, const auto& b) { return a.front() < b.front(); });
  return groups;
}
