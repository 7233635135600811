// The TagList: the signatures of the open tag file with their tag flags. Entries are views: into
// the file's own bytes as read, or into texts the list keeps for entries that were changed, so a
// large file is held once and each entry costs a view.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// An entry that holds exactly this text is a placeholder: a free slot the user may fill.
inline constexpr std::string_view kPlaceholder = "?";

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
  // Texts of entries that were set; a deque, so views of them stay valid.
  std::deque<std::string> texts;
};
