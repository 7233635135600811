// What a save writes into a tag file: the list's lines, or the banner line a file of no saying
// keeps. Editor saves, rescue files and the commands all write through this one writer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "files/file_replace.h"
#include "taglist/taglist.h"

// The line a tag file of no saying holds, and the first line of every tag file the program makes.
inline constexpr const char* kBanner = "Scribblemark 2, your way to one-liner stardom";

// Writes the list as a save writes a tag file: entries 1 to n, n the last entry that is neither
// empty nor one of the placeholders at the end, each followed by the list's line end; the banner
// and a line end alone when there is no such entry. The list and the banner must outlive it.
ContentWriter SavedListWriter(const TagList& list, const std::string& banner);

// The bytes SavedListWriter writes for the list, counted without writing them, so that a save can
// refuse a file past TagFileByteLimit before anything changes.
int64_t SavedListBytes(const TagList& list, const std::string& banner);

// The text a save writes after a list's entries, line ends included, handed in order a piece at
// a time to `write`, which returns 0 or the error number that stops the writing; returns the
// first error write gave.
using AddedText = std::function<int(const std::function<int(std::string_view piece)>& write)>;

// Writes entries 1 to `entries` of the list as a save writes them (WriteTagLines), then the added
// text; in the charset the list's format names, when it names one, through one converter for the
// whole text. The list and what the added text reads must outlive it.
ContentWriter ListAndAddedWriter(const TagList& list, std::size_t entries, AddedText added);
