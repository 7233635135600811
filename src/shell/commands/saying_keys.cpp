/*
 * Builds a comparison key for a saying and uses such keys to find sayings that stand in more than
 * one place. A key is the trimmed text with its case folded, written as UTF-8 for either encoding,
 * so files of different encodings can be compared. FindRepeats hashes the keys on several threads,
 * sorts the hashes and builds the keys again only where hashes are equal, so the keys of all
 * sayings are not held at once.
 */
#include "shell/commands/saying_keys.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>

#include "services/cp437.h"
#include "services/parallel.h"

namespace {

// The key of each CP437 byte: its glyph's case fold in UTF-8.
const std::array<std::string, 256>& Cp437Keys() {
  // Built on the first call and only read afterwards. The language makes this initialisation safe
  // between threads, which matters because the tasks of FindRepeats can get here at the same time.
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
  // Must stay the first member: the defaulted comparison goes in order of declaration, so the hash
  // decides and the place only breaks ties.
  uint64_t hash;
  SayingPlace place;
  auto operator<=>(const Hashed&) const = default;
};

constexpr int64_t kMinPart = 1 << 14;

}  // namespace

void AppendSayingKey(std::string& out, std::string_view saying, Encoding encoding) {
  const std::string_view text = TrimmedSaying(saying);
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
  for (std::size_t at = 0; at < text.size();) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      out += FoldAscii(text[at++]);
      continue;
    }
    std::size_t length = 0;
    const char32_t codePoint = DecodeUtf8(text, at, length);
    // A genuine U+FFFD takes three bytes in UTF-8, so a length of 1 marks a byte that could not be
    // decoded.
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

std::vector<std::vector<SayingPlace>> FindRepeats(const std::vector<const TagFileLines*>& files) {
  // The hash of every saying's key, made on every core: a million keys are a hundred megabytes
  // of folding.
  std::vector<Hashed> hashed;
  for (std::size_t f = 0; f < files.size(); ++f) {
    const TagFileLines& file = *files[f];
    const auto lines = static_cast<int64_t>(file.lines);
    // Each task appends only to its own part, so no lock is needed. With 8 cores there are 33
    // parts, and SplitRange gets that number as its limit because p indexes both lists.
    std::vector<std::vector<Hashed>> parts(static_cast<std::size_t>(UsableCores()) * 4 + 1);
    const std::vector<PartRange> ranges =
        SplitRange(lines, kMinPart, static_cast<int>(parts.size()));
    RunTasks(ranges.size(), [&](std::size_t p) {
      std::string key;
      for (int64_t i = ranges[p].first; i < ranges[p].last; ++i) {
        const std::string_view line = file.list.Get(static_cast<std::size_t>(i) + 1);
        if (!IsSaying(line)) continue;
        key.clear();
        AppendSayingKey(key, line, file.list.format.encoding);
        parts[p].push_back({std::hash<std::string_view>{}(key),
                            {static_cast<uint32_t>(f), static_cast<uint32_t>(i + 1)}});
      }
    });
    for (const auto& part : parts) hashed.insert(hashed.end(), part.begin(), part.end());
  }
  std::sort(hashed.begin(), hashed.end());

  auto keyOf = [&](const SayingPlace& place) {
    const TagFileLines& file = *files[place.file];
    return SayingKey(file.list.Get(place.line), file.list.format.encoding);
  };
  std::vector<std::vector<SayingPlace>> groups;
  for (std::size_t run = 0; run < hashed.size();) {
    std::size_t end = run + 1;
    while (end < hashed.size() && hashed[end].hash == hashed[run].hash) ++end;
    if (end - run > 1) {
      // Equal hashes, almost always equal keys: the keys themselves decide.
      std::map<std::string, std::vector<SayingPlace>> byKey;
      // The run is sorted by place, so each key's places come out in ascending order and front()
      // is the earliest.
      for (std::size_t i = run; i < end; ++i)
        byKey[keyOf(hashed[i].place)].push_back(hashed[i].place);
      for (auto& [key, places] : byKey)
        if (places.size() > 1) groups.push_back(std::move(places));
    }
    run = end;
  }
  // Until here the groups follow the order of the hashes, which means nothing to a user; now they
  // follow their first places.
  std::sort(groups.begin(), groups.end(),
            [](const auto& a, const auto& b) { return a.front() < b.front(); });
  return groups;
}
