#include "terminal/glyph_map.h"

#include <string_view>

#include "text/cp437.h"
#include "text/text.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The ASCII stand-ins of the bytes 0-31 and 127-255. The shades and box-drawing characters,
// B0h to DAh, hold their letters of the VT100 line-drawing set instead (a double line as the
// single one), which every VT100-like terminal draws.
constexpr char kLowStandIns[] = " oo****.#o#mf***><|!PS_|^v><L-^v";
constexpr char kHighStandIns[] =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--%%!<>"
    "aaaxuuukkuxkjjjk"
    "mvwtqnttmlvwtqnv"
    "vwwmmllnnjl#####"
    "aBGpSsutFOOd8fen"
    "=+><()/~o..vn2# ";
static_assert(sizeof(kLowStandIns) == 33 && sizeof(kHighStandIns) == 129);
constexpr uint8_t kFirstLineDrawing = 0xB0;
constexpr uint8_t kLastLineDrawing = 0xDA;

ShownGlyph One(char32_t codePoint, bool lineDrawing = false) {
  ShownGlyph glyph;
  glyph.chars[0] = codePoint;
  glyph.count = 1;
  glyph.lineDrawing = lineDrawing;
  return glyph;
}

bool IsControl(char32_t codePoint) {
  return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

bool IsCodePoint(char32_t codePoint) {
  return codePoint <= 0x10FFFF && !(codePoint >= 0xD800 && codePoint <= 0xDFFF);
}

// What shows for a character that cannot show as itself.
ShownGlyph Replacement(const GlyphLocale& locale) {
  return One(locale.utf8 && locale.charColumns(kReplacement) == 1 ? kReplacement : U'?');
}

// A character in a locale without UTF-8: the stand-in of its CP437 byte, else '?'.
ShownGlyph CharStandIn(char32_t codePoint) {
  uint8_t byte = 0;
  return UnicodeToCp437(codePoint, byte) ? ByteStandIn(byte) : One(U'?');
}

// A cell's own character (or cluster), given the cells the grid lays it out in.
ShownGlyph CharGlyph(const GlyphMap& map, char32_t glyph, const GlyphClusters& clusters,
                     int cells) {
  std::u32string_view text(&glyph, 1);
  if (glyph >= kGlyphCluster) {
    const std::size_t number = glyph - kGlyphCluster;
    if (number >= clusters.texts.size() || clusters.texts[number].empty()) {
      return Replacement(map.locale);
    }
    text = clusters.texts[number];
  }
  const char32_t base = text[0];
  if (base < 0x20 || base == 0x7F) return map.bytes[base];  // a control shows as its glyph
  if (IsControl(base) || !IsCodePoint(base)) return Replacement(map.locale);
  if (!map.locale.utf8) return CharStandIn(base);
  const int columns = map.locale.charColumns(base);
  if (columns < 1) return Replacement(map.locale);
  // Narrower than laid out, it still shows, with a blank beside it. Wider, it would not fit: a
  // wide character whose right half is covered (a box edge over it) leaves its left half blank,
  // as a terminal does; one the terminal alone thinks wide cannot show.
  if (columns > cells) return CharColumns(base) == 2 ? One(U' ') : Replacement(map.locale);
  ShownGlyph shown = One(base);
  shown.wide = columns == 2;
  for (std::size_t i = 1; i < text.size() && shown.count < ShownGlyph::kMaxChars; ++i) {
    const char32_t mark = text[i];
    if (IsControl(mark) || !IsCodePoint(mark) || map.locale.charColumns(mark) != 0) continue;
    shown.chars[shown.count++] = mark;
  }
  return shown;
}

}  // namespace

ShownGlyph ByteStandIn(uint8_t byte) {
  if (byte >= 32 && byte < 127) return One(byte);
  if (byte < 32) return One(static_cast<unsigned char>(kLowStandIns[byte]));
  if (byte == 127) return One(U'^');
  return One(static_cast<unsigned char>(kHighStandIns[byte - 128]),
             byte >= kFirstLineDrawing && byte <= kLastLineDrawing);
}

GlyphMap MakeGlyphMap(const GlyphLocale& locale) {
  GlyphMap map{.locale = locale};
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    const char32_t glyph = Cp437ToUnicode(byte);
    map.bytes[byte] =
        locale.utf8 && locale.charColumns(glyph) == 1 ? One(glyph) : ByteStandIn(byte);
  }
  return map;
}

void ShowRow(const GlyphMap& map, std::span<const Cell> row, const GlyphClusters& clusters,
             std::vector<ShownGlyph>& shown) {
  shown.assign(row.size(), ShownGlyph{});
  for (std::size_t i = 0; i < row.size(); ++i) {
    const Cell& cell = row[i];
    if (cell.glyph == kGlyphWideRight) {
      if (i == 0 || !shown[i - 1].wide) shown[i] = One(U' ');
    } else if (cell.glyph == 0) {
      shown[i] = map.bytes[cell.ch];
    } else {
      const bool rightHalfFollows = i + 1 < row.size() && row[i + 1].glyph == kGlyphWideRight;
      shown[i] = CharGlyph(map, cell.glyph, clusters, rightHalfFollows ? 2 : 1);
    }
  }
}
