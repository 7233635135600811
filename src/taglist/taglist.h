// The TagList: the signatures of the open tag file with their tag flags. Entries are views: into
// the file's own bytes as read, or into texts the list keeps for entries that were changed, so a
// large file is held once and each entry costs a view.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// An entry that holds exactly this text is a placeholder: a free slot the user may fill.
inline constexpr std::string_view kPlaceholder = "?";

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

struct TagList {
  std::vector<std::string_view> entries;  // entry i (from 1) is entries[i - 1]
  std::vector<int16_t> tagged;            // parallel to entries: -1 tagged, 0 not

  TagList() = default;
  TagList(TagList&&) = default;
  TagList& operator=(TagList&&) = default;
  TagList(const TagList&) = delete;
  TagList& operator=(const TagList&) = delete;

  // Makes the list `capacity` entries of "" and untagged, dropping all it held.
  void Create(std::size_t capacity);
  // Stores a copy of text as entry i (from 1).
  void Set(std::size_t i, std::string_view text);
  // Entry i (from 1).
  std::string_view Get(std::size_t i) const { return entries[i - 1]; }
  std::size_t Capacity() const { return entries.size(); }

  // The bytes the entries point into; set by FillTagList.
  std::shared_ptr<const uint8_t[]> fileBytes;
  // Texts of entries that were set.
  TextStore texts;
};
