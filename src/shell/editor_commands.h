// The tag editor's work on the TagList, apart from its dialogues: search and tag, replace in the
// tagged entries, sort, delete and the jump to the next tag. Entries count from 1. Search,
// replace and sort work in the list's encoding and on every core the process may use, with the
// same results as on one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "taglist/list_history.h"
#include "taglist/taglist.h"
#include "text/search.h"

// The most columns a replacement may make a signature take.
inline constexpr int kMaxSignatureLength = 50;

// Tags every entry, placeholders included, that holds text ("?" matches any one character;
// with ignoreCase, letters match whatever their case) and untags all others. An empty text tags
// every entry that is not empty. Returns the number tagged.
int64_t TagMatches(TagList& list, std::string_view text, bool ignoreCase);

// Replaces each occurrence of find.text in text by repl, as typed, searching on behind each
// inserted text. Stops, leaving that occurrence and all after it, at the first one whose
// replacement would make text take more than maxLen columns, or more than it took to begin with
// when that was more: the text's columns, less the occurrence's, plus the replacement's (in
// CP437 a column is a byte). A replacement takes whole characters and never splits one. An empty
// find changes nothing.
void ReplaceInText(std::string& text, const SearchPattern& find, std::string_view repl, int maxLen);
// As above, with find made ready for the encoding.
void ReplaceInText(std::string& text, std::string_view find, std::string_view repl, int maxLen,
                   bool ignoreCase, Encoding encoding = Encoding::kCp437);

// What a replacement in the tagged entries did.
struct Replacement {
  std::vector<EntryText> before{};  // the changed entries with their texts as they were
  int64_t tooLong = 0;              // tagged entries that kept an occurrence the column bound left
};
// ReplaceInText with the 50-column limit in every tagged entry.
Replacement ReplaceInTagged(TagList& list, std::string_view find, std::string_view repl,
                            bool ignoreCase);

// The first tagged entry, 0 when none is.
int64_t FirstTagged(const TagList& list);

// The first tagged entry after current up to lastEntry, else the first from 1 to current - 1;
// 0 when neither range holds one.
int64_t NextTagged(const TagList& list, int64_t current, int64_t lastEntry);

// Sorts entries 1 to n, n the last entry that does not begin with "?", by their SortKey in the
// list's encoding, in the order of the quicksort on those keys (equal keys included). An order
// arranged against the quicksort is sorted with equal keys in the order of their entries instead.
// The entries behind n and all tag flags stay where they are. Returns n and what undoes the
// sort: the order it gave (four bytes an entry), or, when the entries stood in the order of
// their places in the file's bytes (InFileOrder), no order, as that order undoes it.
struct SortResult {
  int64_t count = 0;
  std::vector<int32_t> order{};  // entry j + 1 was entry order[j] + 1
  bool fileOrder = false;
};
SortResult SortTagListWithOrder(TagList& list);

// Removes entry `entry`: the entries and tag flags behind it move up one place, and the last
// entry becomes an untagged placeholder.
void DeleteEntry(TagList& list, int64_t entry);
