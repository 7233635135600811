/*
 * Rebuilds one row of the console's grid as UTF-8, choosing for each cell between its glyph, a
 * cluster of code points and its CP437 character.
 */
#include "support/screen_glyphs.h"

#include "services/console.h"
#include "services/cp437.h"
#include "services/text.h"

std::string RowGlyphs(int row, int first, int last) {
  const VideoMemory& video = TheConsole().video;
  std::string text;
  for (int col = first; col <= last; ++col) {
    const Cell& cell =
        video.cells[static_cast<std::size_t>((row - 1) * kScreenColumns + (col - 1))];
    if (cell.glyph == kGlyphWideRight) continue;
    // Values from kGlyphCluster up are indexes into the clusters' texts, not code points.
    if (cell.glyph >= kGlyphCluster) {
      for (char32_t c : video.clusters->texts[cell.glyph - kGlyphCluster]) AppendUtf8(text, c);
    } else {
      AppendUtf8(text, cell.glyph != 0 ? cell.glyph : Cp437ToUnicode(cell.ch));
    }
  }
  return text;
}
