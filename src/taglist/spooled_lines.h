// A tag file's text that comes a part at a time (standard input) and is spooled to a file: what
// the tag file reader must know of the whole text is gathered as the parts come, and the lines
// are then read back a window at a time, each window's lines exactly those the reader finds in
// the whole text (the same line ends, the same encoding, the same end of the text), so that a
// reader of such a text holds a window of it, never all of it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "taglist/source_text.h"
#include "taglist/taglist.h"

// What the reader must know of a whole text before its lines can be found, gathered a part at
// a time, whatever a part's end cuts (a CR LF, a UTF-8 character, a run of NULs).
class LineLookout {
 public:
  void Add(std::string_view part);
  std::size_t Given() const { return given_; }
  // The text's format, as the reader finds it (its encoding forced when given), and whether its
  // lines end at each LF (else: walked on CR).
  TextFormat Format(std::optional<Encoding> forced) const;
  bool OnLf() const { return lfs_ > crLfs_; }
  std::size_t Crs() const { return crs_; }
  // No text has more lines than this (the reader's, or records made of them).
  std::size_t MostLines() const { return std::max(crs_, lfs_) + 1; }
  // False when no line can be a lone "%" or hold a NUL: the text has neither byte but NULs at
  // its end.
  bool MaySeparateOrHoldNul() const { return percent_ || utf8_.Look().nul; }
  std::size_t LastNotNul() const { return lastNotNul_; }  // 0 when every byte is NUL

 private:
  std::size_t given_ = 0;
  std::size_t crs_ = 0, lfs_ = 0, crLfs_ = 0;
  std::size_t lastNotNul_ = 0;
  bool afterCr_ = false;
  bool percent_ = false;
  TextLookout utf8_;
};

// One window of the text's lines: entries 1 to `lines` of the list, which are the lines from
// `firstLine` (counted from 1) on. The list is the visitor's to keep or change.
struct LineWindow {
  TagList& list;
  std::size_t firstLine = 1;
  std::size_t lines = 0;
};

// What a window may hold.
struct WindowRules {
  // About this many bytes of text (0: SpoolWindowBytes, at most 1 MB: a window is read on one
  // core, so a larger one would only hold more).
  std::size_t windowBytes = 0;
  // A fortune file's records must not be cut: a window then ends after a line of a lone "%"
  // (or at the end of the text), growing until it holds one.
  bool recordEnds = false;
};

// Reads the text spooled to `handle` (what the lookout saw, from offset 0) a window at a time
// and hands each window, in order, to `visit`, which returns 0 to go on or an error number that
// stops the reading. The lines are those ReadTagFile gives for the whole text, the lines it
// counts after the text's last line end included (empty ones among them). A line longer than a
// window makes its window grow. 0, or the first error number (of a read, or of visit).
int ReadSpooledLines(int handle, const LineLookout& lookout, std::optional<Encoding> forced,
                     const WindowRules& rules, const std::function<int(LineWindow&)>& visit);
