// Tag file storage: a tag file is lines of CP437 text each ending in CR LF. The reader takes the
// whole file in one read into the program's read buffer; the filler points the entries of a
// TagList at its lines; the writer writes a TagList back through one buffer. Each leaves its
// status in DosError: 0, the file services' own number, 62 for an empty file, 14 or 7 when the
// file or a buffer does not fit in memory, 100 when the list has fewer entries than the file has
// lines.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "taglist/taglist.h"

// Reads the whole file into the read buffer and returns its number of lines: the CRs of the text
// (NULs at the end and a final Ctrl-Z dropped), plus one for a last line without CR. 0 whenever
// the file was not loaded.
// `forced`, when given, is the encoding the text is taken to be in; otherwise it is UTF-8 when
// the bytes are valid UTF-8 with a character of more than one byte, else CP437. FillTagList
// gives the list the format found.
int64_t ReadTagFile(const std::string& fileName,
                    std::optional<Encoding> forced = std::nullopt);
// Puts the lines of the read buffer, in order and without line ends, into entries 1 on of list
// (entries behind them keep what they held), and hands the buffer to the list. With no buffer it
// does nothing; with more lines than entries it changes nothing (100).
void FillTagList(TagList& list);
// Creates or truncates the file and writes entries 1 to n, n the last entry that is not empty,
// each followed by the line end of the list's format, through a buffer the size of the whole
// text (of which only the first megabyte is used, a part at a time). The buffer is had before
// the file is touched, so a shortage (7) never leaves the file truncated.
void WriteTagFile(const std::string& fileName, const TagList& list);
// The same for entries 1 to `entries` of the list only (the part a save keeps).
void WriteTagFile(const std::string& fileName, const TagList& list, std::size_t entries);

// Takes a part of a tag file's text; returns 0, or a non-zero error that stops the writing.
using TagBytesSink = std::function<int(const char* bytes, std::size_t size)>;
// The one writer of a tag file's text: hands entries 1 to n of the list (n the last entry up to
// `entries` that is not empty), each followed by the line end of the list's format, to `write`
// a part at a time. Returns 0, or the first error write gave (the writing stops there).
int WriteTagLines(const TagList& list, std::size_t entries, const TagBytesSink& write);
