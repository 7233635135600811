// The TagList: the signatures of the open tag file with their tag flags, and the format the file
// is written back in. Entries are reached through Get and Set only, so that how they are held
// (views into the file's own bytes as read, or into texts the list keeps for entries that were
// changed) stays the list's own business: a large file is held once.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/text.h"

// An entry that holds exactly this text is a placeholder: a free slot the user may fill.
inline constexpr std::string_view kPlaceholder = "?";

// How a tag file's lines end.
enum class LineEnd : uint8_t { kCrLf, kLf };

// The format of a tag file: its encoding and line ends, found when it is read and kept when it
// is written back. A new file is CP437 with CR LF.
struct TextFormat {
  Encoding encoding = Encoding::kCp437;
  LineEnd lineEnd = LineEnd::kCrLf;
  bool operator==(const TextFormat&) const = default;
};

// The bytes that end each line of a file in this format.
std::string_view LineEndBytes(const TextFormat& format);

// Keeps copies of texts in large blocks, so that changing a million entries costs a few
// allocations rather than one each. A kept text stays where it is until Clear.
class TextStore {
 public:
  // A view of a copy of text that lives as long as the store (or until Clear).
  std::string_view Keep(std::string_view text);
  void Clear() { blocks_.clear(); }

 private:
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    std::size_t used = 0;
  };
  std::vector<Block> blocks_;  // the last block is the one being filled
};

class TagList {
 public:
  std::vector<int16_t> tagged;  // parallel to the entries: -1 tagged, 0 not
  TextFormat format;

  TagList() = default;
  TagList(TagList&&) = default;
  TagList& operator=(TagList&&) = default;
  TagList(const TagList&) = delete;
  TagList& operator=(const TagList&) = delete;

  // Makes the list `capacity` entries of "" and untagged, dropping all it held; the format stays.
  void Create(std::size_t capacity);
  std::size_t Capacity() const { return entries_.size(); }
  // Entry i (from 1 to Capacity()). Safe to call from several threads at once while nothing
  // changes the list.
  std::string_view Get(std::size_t i) const { return entries_[i - 1]; }
  // Stores a copy of text as entry i (from 1).
  void Set(std::size_t i, std::string_view text);
  // Adds `count` untagged placeholders at the end.
  void Grow(std::size_t count);
  // Removes entry i: the entries and tag flags behind it move up one place, and the last entry
  // becomes an untagged placeholder.
  void Remove(std::size_t i);
  // Entries 1 to order.size() become the entries whose 0-based numbers order holds: entry j + 1
  // is the old entry order[j] + 1. order must be a permutation of 0 to order.size() - 1. The tag
  // flags stay where they are.
  void Reorder(std::span<const int32_t> order);

  // For the tag file reader: makes the list hold `bytes` (a file's text) and gives the views of
  // entries 1 to count, to be pointed into them. Entries behind count keep their texts: those
  // that pointed into bytes the list held before are copied first.
  std::span<std::string_view> TakeFileBytes(std::shared_ptr<const uint8_t[]> bytes,
                                            std::size_t count);

 private:
  std::vector<std::string_view> entries_;
  std::shared_ptr<const uint8_t[]> fileBytes_;
  TextStore texts_;
};
