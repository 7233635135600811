// Tag file storage: a tag file is lines of text, each followed by its line end. The reader takes
// the whole file into the program's own memory (a large one in parts, on threads of their own),
// finds its lines, their line ends and its encoding; the filler makes the entries of a TagList
// views of those lines; the writer writes a TagList back in the file's own format. Each leaves
// its status in DosError: 0, the file services' own number, 62 for an empty file, 14 when the
// file does not fit in memory or the list's offsets, 7 when a buffer cannot be had, 100 when the
// list has fewer entries than the file has lines. How lines and encodings are found is told in
// linescan.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "taglist/taglist.h"
#include "text/charset.h"

// The largest tag file: the entries view the file through 32-bit offsets. A larger one is
// refused by the reader as too large (92), and a save that would write one is refused before it
// writes anything (SavedListBytes). A file of more lines than 32-bit entry numbers leave room for
// is refused with 14.
inline constexpr int64_t kMaxTagFileBytes = TagList::kMaxFileText;
inline constexpr int64_t kMaxTagFileLines = INT32_MAX - (int64_t{1} << 20);
// The limit in force: kMaxTagFileBytes, or less where a test set it (0 sets it back), so that a
// test need not write gigabytes to reach it.
int64_t TagFileByteLimit();
void SetTagFileByteLimit(int64_t bytes);

// A tag file as read, before its lines go into a list: what ReadTagFile gives FillTagList.
struct TagFileText;  // the bytes read and where their lines are, known to the reader alone
struct TagFileRead {
  int64_t lines = 0;  // the file's lines; 0 whenever nothing was loaded
  std::shared_ptr<const TagFileText> text{};
};

// Reads the whole file and gives its text with its number of lines (0 whenever the file was not
// loaded). The file is read with one positional read per piece into memory of the
// program's own, so that whatever happens to the file afterwards changes nothing that was read.
// `forced`, when given, is the encoding the text is taken to be in; otherwise it is UTF-8 when
// the bytes are valid UTF-8 with a character of more than one byte, else CP437. A forced
// charset of the converter (latin1, koi8-r, ...) makes the text UTF-8 before its lines are found,
// and the format keeps the charset, so that the writer writes the file back in it; bytes that
// are no text there are refused with kErrNotTextInCharset (files.h).
TagFileRead ReadTagFile(const std::string& fileName,
                        const std::optional<NamedEncoding>& forced = std::nullopt);
// Puts the lines of a read, in order and without line ends, into entries 1 on of list
// (entries behind them keep what they held), shares its text with the list and gives the list
// the format found. With no text (the read loaded nothing, or an empty TagFileRead) the list only
// gets the format of a new file (in the forced encoding, if any); with more lines than entries it
// changes nothing (100).
void FillTagList(TagList& list, const TagFileRead& read);
// Creates or truncates the file and writes entries 1 to n, n the last entry that is not empty,
// each followed by the line end of the list's format, as WriteTagLines gives them. Memory for
// the whole text is had (and never used) before the file is touched, so a shortage (7) never
// leaves the file truncated.
void WriteTagFile(const std::string& fileName, const TagList& list);
// The same for entries 1 to `entries` of the list only (the part a save keeps).
void WriteTagFile(const std::string& fileName, const TagList& list, std::size_t entries);

// Takes a part of a tag file's text; returns 0, or a non-zero error that stops the writing.
using TagBytesSink = std::function<int(const char* bytes, std::size_t size)>;
// The one writer of a tag file's text: hands entries 1 to n of the list (n the last entry up to
// `entries` that is not empty), each followed by the line end of the list's format, to `write`
// a part at a time, in order and always on the calling thread. A text of more than one piece
// (SetWritePieceBytes) is gathered on threads of their own, a few pieces ahead of the writing;
// the list must not change meanwhile. A list whose format names a charset is written in it,
// EILSEQ stopping the writing at a character the charset has not. Returns 0, or the
// first error write gave (the writing stops there).
// In CR LF, a line before one that starts with an LF ends in CR CR instead: the reader skips the
// byte after a line's CR, so the LF stays the next line's, as it was when the line was read.
int WriteTagLines(const TagList& list, std::size_t entries, const TagBytesSink& write);
// The same, the lines as they are held (UTF-8 for a list in a named charset): for a writer that
// puts them through its own converter with text of its own after them.
int WriteHeldTagLines(const TagList& list, std::size_t entries, const TagBytesSink& write);

// The size of the parts a file is read in, which threads of their own share out (two megabytes;
// 0 sets that again). A file of one part is read on the calling thread. Tests set a few bytes to
// cut small files into many parts.
void SetReadPartBytes(int64_t bytes);

// The size of the pieces the writer gathers a text in (1 MB; 0 sets that again). Tests set a
// few bytes to cut small lists into many pieces.
void SetWritePieceBytes(std::size_t bytes);
