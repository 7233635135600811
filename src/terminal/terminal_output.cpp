#include "terminal/terminal_output.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cwchar>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "terminal/cell_look.h"
#include "terminal/glyph_map.h"
#include "terminal/size_notice.h"

// Last: curses defines macros with common names.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

namespace {

static_assert(CCHARW_MAX >= ShownGlyph::kMaxChars, "a cell holds what a curses cell can");

int TerminalColumns(char32_t ch) {
  return wcwidth(static_cast<wchar_t>(ch));
}

// What an attribute byte's look becomes in curses: its attributes and colour pair.
struct CursesAttrs {
  attr_t attrs = A_NORMAL;
  int pair = 0;
};

}  // namespace

struct TerminalOutput::State {
  ColorMode mode = ColorMode::kMono;
  GlyphMap glyphs;

  // What the terminal shows now: the grid as last presented, and how each of its cells showed.
  VideoMemory shown;
  const GlyphClusters* shownClusters = nullptr;
  std::vector<ShownGlyph> shownGlyphs = std::vector<ShownGlyph>(kGridRows * kScreenColumns);
  std::vector<ShownGlyph> rowGlyphs;
  bool redrawAll = true;
  int cursorVisibility = -1;

  // Looks of the attribute bytes under the current blink mode and palette, made when first used.
  std::array<CursesAttrs, 256> looks{};
  std::array<bool, 256> lookMade{};
  std::map<std::pair<int, int>, int> pairs;  // (foreground, background) to colour pair
  int nextPair = 1;
  int pairLimit = 0;

  void ForgetLooks() {
    lookMade.fill(false);
    pairs.clear();
    nextPair = 1;
  }

  int PairFor(int foreground, int background) {
    auto key = std::make_pair(foreground, background);
    auto found = pairs.find(key);
    if (found != pairs.end()) return found->second;
    if (nextPair >= pairLimit) return 0;  // out of pairs: the terminal's default colours
    int pair = nextPair++;
    init_extended_pair(pair, foreground, background);
    pairs.emplace(key, pair);
    return pair;
  }

  const CursesAttrs& LookOf(uint8_t attr, const VideoMemory& video) {
    if (!lookMade[attr]) {
      const Look look = AttrLook(attr, mode, video);
      CursesAttrs& made = looks[attr];
      made.attrs = (look.bold ? A_BOLD : A_NORMAL) | (look.blink ? A_BLINK : A_NORMAL) |
                   (look.reverse ? A_REVERSE : A_NORMAL);
      made.pair = mode == ColorMode::kMono ? 0 : PairFor(look.foreground, look.background);
      lookMade[attr] = true;
    }
    return looks[attr];
  }

  void DrawCell(int row, int col, const ShownGlyph& glyph, uint8_t attr, const VideoMemory& video) {
    const CursesAttrs& look = LookOf(attr, video);
    wchar_t text[ShownGlyph::kMaxChars + 1] = {};
    attr_t extra = A_NORMAL;
    if (glyph.lineDrawing) {
      const chtype acs = NCURSES_ACS(glyph.chars[0]);
      text[0] = static_cast<wchar_t>(acs & A_CHARTEXT);
      extra = static_cast<attr_t>(acs & A_ALTCHARSET);
    } else {
      for (std::size_t i = 0; i < glyph.count; ++i) text[i] = static_cast<wchar_t>(glyph.chars[i]);
    }
    cchar_t cc;
    setcchar(&cc, text, look.attrs | extra, static_cast<short>(look.pair), nullptr);
    mvwadd_wch(stdscr, row, col, &cc);
  }

  // Draws the row's cells whose look changed; with `all`, every one. Comparing looks, not cells,
  // also redraws the neighbour of a wide character that came or went: its cell may be unchanged
  // in the grid while what it shows is not.
  void DrawRow(int row, const VideoMemory& video, bool all) {
    const std::span<const Cell> cells(&video.cells[row * kScreenColumns], kScreenColumns);
    const std::span<const Cell> before(&shown.cells[row * kScreenColumns], kScreenColumns);
    if (!all && std::equal(cells.begin(), cells.end(), before.begin())) return;
    static const GlyphClusters kNoClusters;
    ShowRow(glyphs, cells, video.clusters ? *video.clusters : kNoClusters, rowGlyphs);
    ShownGlyph* was = &shownGlyphs[row * kScreenColumns];
    for (int col = 0; col < kScreenColumns; ++col) {
      const ShownGlyph& glyph = rowGlyphs[col];
      const bool changed = all || glyph != was[col] || cells[col].attr != before[col].attr;
      // The right half of a wide character is drawn with its left.
      if (changed && glyph.count > 0) DrawCell(row, col, glyph, cells[col].attr, video);
      was[col] = glyph;
    }
  }

  void SetCursorVisibility(int visibility) {
    if (visibility == cursorVisibility) return;
    if (curs_set(visibility) == ERR && visibility == 2) curs_set(1);
    cursorVisibility = visibility;
  }

  void ShowCursor(const CursorState& cursor, int rows) {
    bool hidden = (cursor.startLine & 0x20) != 0;
    if (hidden) return;
    wmove(stdscr, std::clamp(cursor.row - 1, 0, rows - 1),
          std::clamp(cursor.col - 1, 0, kScreenColumns - 1));
  }
};

TerminalOutput::TerminalOutput(bool utf8) : s_(std::make_unique<State>()) {
  State& s = *s_;
  leaveok(stdscr, FALSE);
  s.SetCursorVisibility(0);
  s.mode = ColorModeFor(has_colors() ? tigetnum("colors") : 0, std::getenv("NO_COLOR"));
  if (s.mode != ColorMode::kMono) {
    start_color();
    s.pairLimit = std::min(COLOR_PAIRS, 32767);
  }
  s.glyphs = MakeGlyphMap({.utf8 = utf8, .charColumns = TerminalColumns});
}

TerminalOutput::~TerminalOutput() = default;

bool TerminalOutput::HasColor() const {
  return s_->mode != ColorMode::kMono;
}

void TerminalOutput::RedrawAll() {
  s_->redrawAll = true;
}

void TerminalOutput::Draw(const VideoMemory& video, int rows) {
  State& s = *s_;
  bool all = s.redrawAll || rows != s.shown.displayRows || video.blink != s.shown.blink ||
             video.clusters.get() != s.shownClusters;
  if (video.blink != s.shown.blink) s.lookMade.fill(false);
  if (s.mode == ColorMode::k256 && video.palette != s.shown.palette) {
    s.ForgetLooks();
    all = true;
  }
  bool hidden = (video.cursor.startLine & 0x20) != 0;
  if (hidden) s.SetCursorVisibility(0);

  if (all) werase(stdscr);
  for (int row = 0; row < rows; ++row) s.DrawRow(row, video, all);
  s.ShowCursor(video.cursor, rows);
  wnoutrefresh(stdscr);
  doupdate();
  if (!hidden) {
    bool tall = video.cursor.endLine - video.cursor.startLine >= 3;
    s.SetCursorVisibility(tall ? 2 : 1);
  }

  s.shown = video;
  s.shown.displayRows = rows;
  s.shownClusters = video.clusters.get();
  s.redrawAll = false;
}

void TerminalOutput::ShowSizeNotice(int rows) {
  s_->SetCursorVisibility(0);
  werase(stdscr);
  const std::vector<std::string> notice = SizeNotice(rows, COLS, LINES);
  for (std::size_t i = 0; i < notice.size(); ++i)
    mvwaddnstr(stdscr, static_cast<int>(i), 0, notice[i].c_str(), COLS);
  wnoutrefresh(stdscr);
  doupdate();
  s_->redrawAll = true;
}
