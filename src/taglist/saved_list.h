// What a save writes into a tag file: the list's lines, or the banner line a file of no saying
// keeps. Editor saves, rescue files and the commands all write through this one writer.
#pragma once

#include <cstdint>
#include <string>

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
