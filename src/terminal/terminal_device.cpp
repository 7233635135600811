#include "terminal/terminal_device.h"

#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "files/files.h"
#include "terminal/cell_look.h"
#include "terminal/glyph_map.h"
#include "terminal/key_map.h"
#include "terminal/size_notice.h"
#include "terminal/terminal_signals.h"

// Last: curses defines macros with common names.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

namespace {

static_assert(CCHARW_MAX >= ShownGlyph::kMaxChars, "a cell holds what a curses cell can");

constexpr char kAnyMotionOn[] = "\033[?1003h";
constexpr char kAnyMotionOff[] = "\033[?1003l";
constexpr int kCtrlC = 3;

bool ValidCap(const char* value) {
  return value != nullptr && value != reinterpret_cast<char*>(-1) && value[0] != '\0';
}

// A terminfo string without its padding ("$<5>"), for writing without tputs.
void AppendCap(std::string& out, const char* name) {
  const char* value = tigetstr(name);
  if (!ValidCap(value)) return;
  for (const char* p = value; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
}

// Writes a mode sequence curses does not know of. Not through putp, which writes to standard
// output whatever the terminal is.
void WriteToTerminal(int fd, const char* bytes) {
  WriteAllBytes(fd, bytes, std::strlen(bytes));  // a failure leaves the terminal as it is
}

// What puts the terminal back as it was, for a crash: no curses call is safe then.
std::string ResetBytes(bool mouse) {
  std::string reset;
  if (mouse) reset += "\033[?1003l\033[?1006l\033[?1002l\033[?1000l";
  AppendCap(reset, "sgr0");
  AppendCap(reset, "cnorm");
  AppendCap(reset, "rmkx");
  AppendCap(reset, "rmcup");
  return reset;
}

// Refuses a terminal a full screen cannot run on, saying why. Reads the terminal's description
// for the check only; curses reads it again when it starts.
void CheckTerminalType(int fd) {
  const char* term = std::getenv("TERM");
  if (term == nullptr || term[0] == '\0') {
    throw std::runtime_error("cannot use the terminal: TERM is not set");
  }
  const std::string type = std::string("cannot use the terminal type '") + term + "': ";
  int found = 0;
  if (setupterm(term, fd, &found) != OK) {
    throw std::runtime_error(type + (found < 0 ? "there is no terminal database"
                                               : "it is not in the terminal database, or too "
                                                 "limited for a full screen"));
  }
  const bool addressable = ValidCap(tigetstr("cup"));
  del_curterm(cur_term);
  if (!addressable) throw std::runtime_error(type + "it cannot move the cursor");
}

// The key code of a modified cursor key: the terminal's own (by its terminfo name), else the
// xterm sequence, taught to curses under a spare code when the terminal does not name it.
int FindModifiedKey(const char* capName, const char* xtermSequence, int spareCode) {
  const char* sequence = tigetstr(capName);
  if (ValidCap(sequence)) {
    int code = key_defined(sequence);
    if (code > 0) return code;
  }
  int code = key_defined(xtermSequence);
  if (code > 0) return code;
  if (define_key(xtermSequence, spareCode) == OK) return spareCode;
  return -1;
}

int TerminalColumns(char32_t ch) {
  return wcwidth(static_cast<wchar_t>(ch));
}

// What an attribute byte's look becomes in curses: its attributes and colour pair.
struct CursesAttrs {
  attr_t attrs = A_NORMAL;
  int pair = 0;
};

}  // namespace

struct TerminalDevice::State {
  SCREEN* screen = nullptr;
  FILE* ttyFile = nullptr;  // opened when standard input and output are not the terminal
  int inputFd = -1;
  int outputFd = -1;
  ColorMode mode = ColorMode::kMono;
  bool pointer = false;
  bool anyMotion = false;
  GlyphMap glyphs;
  int ctrlHome = -1, ctrlEnd = -1, ctrlLeft = -1, ctrlRight = -1;
  KeyPairing pairing;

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

  // The terminal pointer's cell at its last event.
  bool pointerKnown = false;
  int pointerRow = 0, pointerCol = 0;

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

  // Waits up to ms for input; returns early on a signal (a resize, a return from a stop). Throws
  // when a request to end has arrived, and when the terminal has gone away: a hang-up, or
  // readable with nothing to read (end of file).
  void WaitForInput(int ms) {
    const int wakeFd = SignalWakeFd();
    pollfd p[2] = {{inputFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    int ready = poll(p, wakeFd >= 0 ? 2 : 1, ms);
    DrainSignalWake();
    ThrowIfAskedToEnd();
    if (ready <= 0 || p[0].revents == 0) return;
    int pending = 0;
    if ((p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 ||
        (ioctl(inputFd, FIONREAD, &pending) == 0 && pending == 0))
      throw InputEnded("the terminal has closed", kTerminalClosedExitCode);
  }

  uint8_t ScanCodeOf(int code) const {
    if (code == ctrlHome) return kScanCtrlHome;
    if (code == ctrlEnd) return kScanCtrlEnd;
    if (code == ctrlLeft) return kScanCtrlLeft;
    if (code == ctrlRight) return kScanCtrlRight;
    if (code >= KEY_F(1) && code <= KEY_F(10))
      return static_cast<uint8_t>(kScanF1 + code - KEY_F(1));
    switch (code) {
      case KEY_UP:
        return kScanUp;
      case KEY_DOWN:
        return kScanDown;
      case KEY_LEFT:
        return kScanLeft;
      case KEY_RIGHT:
        return kScanRight;
      case KEY_PPAGE:
      case KEY_A3:
        return kScanPgUp;
      case KEY_NPAGE:
      case KEY_C3:
        return kScanPgDn;
      case KEY_HOME:
      case KEY_FIND:  // the VT220 Find and Select keys: where tmux and others send Home and End
      case KEY_A1:
        return kScanHome;
      case KEY_END:
      case KEY_SELECT:
      case KEY_C1:
        return kScanEnd;
      case KEY_IC:
        return kScanIns;
      case KEY_DC:
        return kScanDel;
      default:
        return 0;
    }
  }

  void TakeMouse(InputQueue& input) {
    MEVENT event;
    if (getmouse(&event) != OK) return;
    if (pointerKnown) {
      input.pointerRows += event.y - pointerRow;
      input.pointerCols += event.x - pointerCol;
    }
    pointerKnown = true;
    pointerRow = event.y;
    pointerCol = event.x;
    mmask_t state = event.bstate;
    if (state & (BUTTON1_RELEASED | BUTTON1_CLICKED)) ++input.releases[0];
    if (state & (BUTTON3_RELEASED | BUTTON3_CLICKED)) ++input.releases[1];
    if (state & BUTTON4_PRESSED) --input.pointerRows;
    if (state & BUTTON5_PRESSED) ++input.pointerRows;
  }

  void TakeKeyCode(int code, InputQueue& input) {
    switch (code) {
      case KEY_MOUSE:
        EndKeyBurst(pairing, input.keys);
        TakeMouse(input);
        return;
      case KEY_RESIZE:  // curses has resized its screen; the next Present draws it all
        EndKeyBurst(pairing, input.keys);
        redrawAll = true;
        return;
      case KEY_BACKSPACE:
        FeedKey(pairing, {kBackspaceKey, 0, 0}, input.keys);
        return;
      case KEY_ENTER:
        FeedKey(pairing, {kEnterKey, 0, 0}, input.keys);
        return;
      default:
        FeedKey(pairing, {0, ScanCodeOf(code), 0}, input.keys);
    }
  }

  // Takes everything that has arrived, without waiting; true when there was anything. After an
  // Esc curses has waited the escape delay for more, so what follows it at once is here.
  bool Drain(InputQueue& input) {
    wtimeout(stdscr, 0);
    bool any = false;
    for (;;) {
      wint_t wc = 0;
      int got = wget_wch(stdscr, &wc);
      if (got == ERR) break;
      any = true;
      if (got == KEY_CODE_YES) {
        TakeKeyCode(static_cast<int>(wc), input);
      } else if (std::optional<PcKey> key = KeyOfChar(static_cast<char32_t>(wc))) {
        FeedKey(pairing, *key, input.keys);
      }
    }
    EndKeyBurst(pairing, input.keys);
    return any;
  }

  // While the notice shows: everything that arrived is dropped, but Ctrl+C ends the run.
  bool DropInput() {
    wtimeout(stdscr, 0);
    bool any = false;
    for (;;) {
      wint_t wc = 0;
      int got = wget_wch(stdscr, &wc);
      if (got == ERR) return any;
      any = true;
      if (got != KEY_CODE_YES && wc == kCtrlC) {
        throw InputEnded("ended with Ctrl+C", ExitCodeForSignal(SIGINT));
      }
      if (got == KEY_CODE_YES && wc == KEY_MOUSE) {
        MEVENT event;
        getmouse(&event);
        pointerKnown = false;  // the pointer's moves meanwhile are dropped too
      }
    }
  }

  // On a terminal too small for the screen: the notice, input dropped, until a resize gives
  // enough room.
  void HoldWhileTooSmall(int rows) {
    if (LINES >= rows && COLS >= kScreenColumns) return;
    SetCursorVisibility(0);
    while (LINES < rows || COLS < kScreenColumns) {
      werase(stdscr);
      const std::vector<std::string> notice = SizeNotice(rows, COLS, LINES);
      for (std::size_t i = 0; i < notice.size(); ++i)
        mvwaddnstr(stdscr, static_cast<int>(i), 0, notice[i].c_str(), COLS);
      wnoutrefresh(stdscr);
      doupdate();
      if (!DropInput()) WaitForInput(kIdleWaitMs);
    }
    pairing = {};
    redrawAll = true;
  }
};

TerminalDevice::TerminalDevice() : s_(std::make_unique<State>()) {
  State& s = *s_;
  std::setlocale(LC_ALL, "");
  bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  FILE* in = stdin;
  FILE* out = stdout;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    s.ttyFile = std::fopen("/dev/tty", "r+");
    if (s.ttyFile == nullptr)
      throw std::runtime_error("no terminal: standard input and output are not a terminal");
    in = out = s.ttyFile;
  }
  s.inputFd = fileno(in);
  s.outputFd = fileno(out);

  // The window's real size counts: curses puts it over LINES and COLUMNS left in the
  // environment, which may be stale. (With use_env(FALSE) curses would ignore them too, but
  // then miss every resize.)
  use_tioctl(TRUE);
  // Before newterm, so that curses leaves the requests to end to this device.
  InstallSignalHandlers(s.inputFd);
  try {
    CheckTerminalType(s.outputFd);
    s.screen = newterm(nullptr, out, in);
    if (s.screen == nullptr) {
      throw std::runtime_error(std::string("cannot start curses on the terminal type '") +
                               std::getenv("TERM") + "'");
    }
  } catch (...) {
    RestoreSignalHandlers();
    if (s.ttyFile != nullptr) std::fclose(s.ttyFile);
    throw;
  }
  raw();  // Ctrl+S, Ctrl+Q, Ctrl+C and the rest arrive as characters
  noecho();
  nonl();  // Enter arrives as 13
  meta(stdscr, TRUE);
  keypad(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  s.SetCursorVisibility(0);
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(25);  // Esc answers at once

  s.mode = ColorModeFor(has_colors() ? tigetnum("colors") : 0, std::getenv("NO_COLOR"));
  if (s.mode != ColorMode::kMono) {
    start_color();
    s.pairLimit = std::min(COLOR_PAIRS, 32767);
  }
  s.glyphs = MakeGlyphMap({.utf8 = utf8, .charColumns = TerminalColumns});

  // Home and End as the VT220 sequences tmux, screen and the Linux console send, on terminal
  // types (such as xterm's) that do not list them.
  if (key_defined("\033[1~") == 0) define_key("\033[1~", KEY_HOME);
  if (key_defined("\033[4~") == 0) define_key("\033[4~", KEY_END);
  s.ctrlHome = FindModifiedKey("kHOM5", "\033[1;5H", KEY_MAX + 1);
  s.ctrlEnd = FindModifiedKey("kEND5", "\033[1;5F", KEY_MAX + 2);
  s.ctrlLeft = FindModifiedKey("kLFT5", "\033[1;5D", KEY_MAX + 3);
  s.ctrlRight = FindModifiedKey("kRIT5", "\033[1;5C", KEY_MAX + 4);

  // Releases are reported only with position reporting in the mask; no click resolution delay.
  s.pointer = mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr) != 0;
  if (s.pointer) {
    mouseinterval(0);
    // Pointer moves without a button need the xterm any-motion mode, which curses leaves off.
    if (ValidCap(tigetstr("kmous"))) {
      WriteToTerminal(s.outputFd, kAnyMotionOn);
      s.anyMotion = true;
    }
  }

  const std::string reset = ResetBytes(s.pointer);
  WrapCursesSignals({.fd = s.outputFd,
                     .reset = reset,
                     .beforeStop = s.anyMotion ? kAnyMotionOff : "",
                     .afterResume = s.anyMotion ? kAnyMotionOn : ""});
}

TerminalDevice::~TerminalDevice() {
  State& s = *s_;
  if (s.anyMotion) WriteToTerminal(s.outputFd, kAnyMotionOff);
  if (s.pointer) mousemask(0, nullptr);
  curs_set(1);
  // Without an alternate screen the last picture would stay on the terminal: show the blank
  // screen the program ended with before leaving.
  if (!ValidCap(tigetstr("rmcup"))) {
    erase();
    refresh();
  }
  endwin();
  delscreen(s.screen);
  RestoreSignalHandlers();
  if (s.ttyFile != nullptr) std::fclose(s.ttyFile);
}

int TerminalDevice::AvailableRows() {
  return std::min(LINES, kGridRows);
}

bool TerminalDevice::HasColor() {
  return s_->mode != ColorMode::kMono;
}

bool TerminalDevice::HasPointer() {
  return s_->pointer;
}

void TerminalDevice::Present(const VideoMemory& video) {
  State& s = *s_;
  if (TakeResumed()) {
    // Back from a stop: whatever the terminal showed meanwhile is on the screen.
    clearok(curscr, TRUE);
    s.redrawAll = true;
  }
  int rows = std::clamp(video.displayRows, 1, kGridRows);
  s.HoldWhileTooSmall(rows);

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

void TerminalDevice::Pump(InputQueue& input, int maxWaitMs) {
  State& s = *s_;
  ThrowIfAskedToEnd();
  if (s.Drain(input) || maxWaitMs <= 0) return;
  s.WaitForInput(maxWaitMs);
  s.Drain(input);
}

int64_t TerminalDevice::NowMs() {
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  return duration_cast<milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void TerminalDevice::SleepMs(int ms) {
  if (ms <= 0) return;
  timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&left, &left) == -1 && errno == EINTR) {
  }
}

void TerminalDevice::Beep(int, int) {
  beep();
}
