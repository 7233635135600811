// The tag editor's work on the TagList, apart from its dialogues: search and tag, replace in the
// tagged entries, sort, delete and the jump to the next tag. Entries count from 1.
#pragma once

#include <cstdint>
#include <string_view>

#include "taglist/taglist.h"

// The longest signature a replacement may make.
inline constexpr int kMaxSignatureLength = 50;

// Tags every entry, placeholders included, that holds text ("?" matches any character; a-z and
// A-Z alike with ignoreCase) and untags all others. Returns the number tagged.
int64_t TagMatches(TagList& list, std::string_view text, bool ignoreCase);

// ReplaceInText with the 50-character limit in every tagged entry.
void ReplaceInTagged(TagList& list, std::string_view find, std::string_view repl, bool ignoreCase);

// The first tagged entry, 0 when none is.
int64_t FirstTagged(const TagList& list);

// The first tagged entry after current up to lastEntry, else the first from 1 to current - 1;
// 0 when neither range holds one.
int64_t NextTagged(const TagList& list, int64_t current, int64_t lastEntry);

// Sorts entries 1 to n, n the last entry that does not begin with "?", by their keys: the entry
// from its first letter to its last character that is not a blank or NUL, a-z as A-Z; an entry
// without letters has the key of the single byte 255 and sorts last. The entries behind n and
// all tag flags stay where they are. Returns n.
int64_t SortTagList(TagList& list);

// Removes entry `entry`: the entries and tag flags behind it move up one place, and the last
// entry becomes an untagged placeholder.
void DeleteEntry(TagList& list, int64_t entry);
