// Finding the lines of a tag file's text in parts, so that threads can each read and scan one
// part of a large file at once: each part is scanned by itself (ScanPart), the parts are joined
// in order (JoinParts), and then each part puts its lines into the TagList (PutPartLines). The
// lines are exactly those of one walk over the whole text, wherever the parts are cut: through a
// CR LF pair, a run of CRs or a multi-byte character.
//
// The text is the bytes up to the last one that is not NUL, less a final Ctrl-Z (TextLastIndex).
// How its lines end is found from the text:
// - With no LF that follows a byte other than CR, the lines end in CR LF and are walked as the
//   format has always been read: a line ends at a CR, and the byte after that CR is skipped
//   whatever it is; the count is that of TextLineCount, and lines the count has beyond the walk
//   are empty.
// - Otherwise (an LF alone anywhere) every LF ends a line, so that no saying runs into another:
//   the CRs right before an LF, and those at the end of the text, belong to the line end; a CR
//   elsewhere is a character of the line. The last line counts when any byte follows the last
//   LF. Each line keeps its own line end when it is written back (TagList::OwnLineEnd); new and
//   changed lines take CR LF when more lines ended in CR LF than in LF alone, else LF.
// The encoding is UTF-8 when the whole file is valid UTF-8 with at least one character of more
// than one byte, else CP437, unless the caller forces one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "taglist/taglist.h"

// What the scan of one part [first, last) of the file found, and where it is.
struct PartScan {
  int64_t first = 0;
  int64_t last = 0;
  int64_t scanned = 0;       // the part's bytes before this offset are scanned
  int64_t crs = 0;           // every CR
  int64_t lfs = 0;           // every LF
  int64_t crLfs = 0;         // LFs right after a CR of the part
  int64_t lineEndCrs = 0;    // CRs that end a line, the walk starting afresh at `first`
  int64_t leadingCrs = 0;    // the CRs in a row the part starts with
  int64_t lastLineEnd = -1;  // the last of those line-ending CRs that is not a leading one
  int64_t lastLf = -1;
  int64_t walkStart = 0;    // where the fresh walk's next line starts
  bool leadingOpen = true;  // every byte scanned so far is a CR
  bool afterCr = false;     // the last byte scanned is a CR
  // UTF-8: whether the bytes are valid so far and hold a character of more than one byte, where
  // the part's first character starts (behind the continuation bytes of one begun before the
  // part, or `last` when the part holds nothing else), and where the scan goes on: the start of
  // a character the scan has not seen the end of yet.
  bool checkUtf8 = true;
  bool utf8Valid = true;
  bool multiByte = false;
  int64_t utf8First = -1;
  int64_t utf8At = 0;
};

// A fresh scan of the part [first, last); checkUtf8 false when the encoding is forced.
PartScan StartPartScan(int64_t first, int64_t last, bool checkUtf8);
// Scans the part's bytes from part.scanned up to `upTo` (at most part.last); bytes[first, upTo)
// must be read. Scanning a part in any number of pieces gives the same result.
void ScanPart(PartScan& part, const uint8_t* bytes, int64_t upTo);

// Where a part's lines begin: the number (from 0) of the first line that ends in it, and where
// the line that is going on at its first byte starts.
struct PartStart {
  int64_t firstLine = 0;
  int64_t lineStart = 0;
};

// The lines of the whole text, from the joined scans of its parts.
struct TextLines {
  TextFormat format;
  bool onLf = false;      // lines end at each LF (else: the walk on CR)
  int64_t end = 0;        // the offset of the text's last byte
  int64_t count = 0;      // the number of lines
  int64_t ended = 0;      // lines that end in a line end, before the last line and the empty ones
  int64_t tailStart = 0;  // where the line after those starts
  std::vector<PartStart> starts;  // one a part
};

// The lines of a text walked on CR, as TextLineCount counts them over the text up to end (its
// last byte, TextLastIndex), `crs` the CRs of the whole text: every CR but those among its last
// two bytes starts another line, and a final CR LF that a NUL follows is no line end at all.
// Only bytes[end - 2] to bytes[end + 1] are looked at.
int64_t CountCrLines(const uint8_t* bytes, int64_t end, int64_t crs);

// Joins the scans of parts that cover bytes [0, size) in order. buffer holds those bytes and
// NULs up to `length` (even, more than size). `forced`: the encoding to take, else it is found.
TextLines JoinParts(const uint8_t* buffer, int64_t size, int64_t length,
                    std::span<const PartScan> parts, std::optional<Encoding> forced);

// A line too long for a short entry, put after the parts by one thread.
struct LongLine {
  int64_t line = 0;  // from 0
  int64_t offset = 0;
  int64_t length = 0;
};

// Puts the lines that end in part k into entries firstLine + 1 on of list, which holds the
// text's bytes (TakeFileText); the long ones go to longLines. Parts may be put at once from
// several threads, each with its own longLines.
void PutPartLines(const TextLines& lines, const PartScan& part, std::size_t k, const uint8_t* bytes,
                  TagList& list, std::vector<LongLine>& longLines);
// Puts the lines behind those that end in a line end: the last line and the empty ones.
void PutLastLines(const TextLines& lines, const uint8_t* bytes, TagList& list);
