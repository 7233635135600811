// Tag files and tag lists in tests: the bytes of a file of lines, the file a new tag file is, and
// a list's entries read out or made up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "taglist/saved_list.h"
#include "taglist/taglist.h"

// The one line a new tag file holds: the banner, ending in CR LF.
inline const std::string kBannerCrLf = std::string(kBanner) + "\r\n";

// A file of the lines, each ending in CR LF.
std::string File(const std::vector<std::string>& lines);
// The entries of a TagList, from 1 to its capacity.
std::vector<std::string> Entries(const TagList& list);
// The entries up to the last one that is not a placeholder: what a save writes.
std::vector<std::string> Sayings(const TagList& list);
// The entries whose tag flag is set, by number.
std::vector<int64_t> TaggedEntries(const TagList& list);
// A list of these entries, untagged.
TagList ListOf(const std::vector<std::string>& entries);
