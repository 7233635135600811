// What the characters of the grid's cells show as on a terminal: a CP437 byte as its glyph, a
// cell's own character or cluster as itself, or a stand-in the terminal can show. Pure: what the
// terminal can do comes in as plain fields, so the mapping is testable without one. Whatever a
// cell holds, no C0, DEL or C1 control code point ever comes out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "console/console.h"

// What the terminal can show.
struct GlyphLocale {
  bool utf8 = true;  // the locale's characters are UTF-8; otherwise only ASCII and line drawing
  // The columns the terminal gives a character (as wcwidth does): 1, 2, 0 for a mark that joins
  // the character before it, below 0 for one it cannot show.
  int (*charColumns)(char32_t) = nullptr;
};

// What one cell draws.
struct ShownGlyph {
  // A base and up to four marks: what one curses cell can hold.
  static constexpr std::size_t kMaxChars = 5;
  std::array<char32_t, kMaxChars> chars{};
  uint8_t count = 0;         // 0: nothing, the cell is the right half of the wide one before it
  bool lineDrawing = false;  // chars[0] is a letter of the VT100 line-drawing set
  bool wide = false;         // takes this cell and the next
  bool operator==(const ShownGlyph&) const = default;
};

// Every CP437 byte as the locale shows it, made once for a terminal.
struct GlyphMap {
  GlyphLocale locale;
  std::array<ShownGlyph, 256> bytes{};
};

// The stand-in of a CP437 byte for a terminal without its glyph: its line-drawing letter for a
// line, corner, tee, cross or shade (which every VT100-like terminal has, and curses draws in
// ASCII where one lacks them), else an ASCII character.
ShownGlyph ByteStandIn(uint8_t byte);
// The glyph table of a locale: in UTF-8 each byte's CP437 glyph where the terminal shows it in
// one column, elsewhere its stand-in.
GlyphMap MakeGlyphMap(const GlyphLocale& locale);

// How each cell of a row shows, into `shown` (resized to the row). A character two columns wide
// shows as such only where the next cell of the row is its right half (kGlyphWideRight) and the
// terminal agrees on its width; a right half that no wide character claims shows blank, and so
// does a wide character whose right half is covered or cut off (in UTF-8). A character the
// terminal cannot show shows as U+FFFD (UTF-8) or its stand-in ('?' where CP437 has none), a wide
// one's right half blank.
void ShowRow(const GlyphMap& map, std::span<const Cell> row, const GlyphClusters& clusters,
             std::vector<ShownGlyph>& shown);
