#include "services/terminal_device.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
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
#include <stdexcept>
#include <string>
#include <utility>

#include "services/cp437.h"

// Last: curses defines macros with common names.
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace {

// ---- How a byte looks where the terminal cannot show its CP437 glyph ----

// ASCII stand-ins for bytes 0-31 and 128-255 (127 is "^").
constexpr char kLowStandIns[] = " oo****.#o#mfdd*><|!PS_|^v><L-^v";
constexpr char kHighStandIns[] =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--%%!<>"
    "###|++++++|+++++"
    "++++-+++++++=+++"
    "++++++++++######"
    "aBGpSsutFOOd8fen"
    "=+><()/~o~~vn2# ";
static_assert(sizeof(kLowStandIns) == 33 && sizeof(kHighStandIns) == 129);

// Bytes drawn from the terminal's line-drawing set, by its VT100 letter; the double lines show as
// single ones, the shades as the checker board.
constexpr std::pair<uint8_t, char> kAcsStandIns[] = {
    {4, '`'},    {7, '~'},    {16, '+'},   {17, ','},   {24, '-'},   {25, '.'},   {26, '+'},
    {27, ','},   {30, '-'},   {31, '.'},   {0x9C, '}'}, {0xB0, 'a'}, {0xB1, 'a'}, {0xB2, 'a'},
    {0xB3, 'x'}, {0xB4, 'u'}, {0xB5, 'u'}, {0xB6, 'u'}, {0xB7, 'k'}, {0xB8, 'k'}, {0xB9, 'u'},
    {0xBA, 'x'}, {0xBB, 'k'}, {0xBC, 'j'}, {0xBD, 'j'}, {0xBE, 'j'}, {0xBF, 'k'}, {0xC0, 'm'},
    {0xC1, 'v'}, {0xC2, 'w'}, {0xC3, 't'}, {0xC4, 'q'}, {0xC5, 'n'}, {0xC6, 't'}, {0xC7, 't'},
    {0xC8, 'm'}, {0xC9, 'l'}, {0xCA, 'v'}, {0xCB, 'w'}, {0xCC, 't'}, {0xCD, 'q'}, {0xCE, 'n'},
    {0xCF, 'v'}, {0xD0, 'v'}, {0xD1, 'w'}, {0xD2, 'w'}, {0xD3, 'm'}, {0xD4, 'm'}, {0xD5, 'l'},
    {0xD6, 'l'}, {0xD7, 'n'}, {0xD8, 'n'}, {0xD9, 'j'}, {0xDA, 'l'}, {0xDB, '0'}, {0xDC, '0'},
    {0xDD, '0'}, {0xDE, '0'}, {0xDF, '0'}, {0xE3, '{'}, {0xF1, 'g'}, {0xF2, 'z'}, {0xF3, 'y'},
    {0xF8, 'f'}, {0xF9, '~'}, {0xFA, '~'},
};

struct Glyph {
  wchar_t ch = L' ';
  attr_t extra = A_NORMAL;  // A_ALTCHARSET for a line-drawing character
};

Glyph StandIn(uint8_t byte) {
  for (const auto& [b, letter] : kAcsStandIns) {
    if (b != byte) continue;
    chtype acs = NCURSES_ACS(letter);
    return {static_cast<wchar_t>(acs & A_CHARTEXT), static_cast<attr_t>(acs & A_ALTCHARSET)};
  }
  if (byte >= 32 && byte < 127) return {static_cast<wchar_t>(byte), A_NORMAL};
  if (byte < 32) return {static_cast<wchar_t>(kLowStandIns[byte]), A_NORMAL};
  if (byte == 127) return {L'^', A_NORMAL};
  return {static_cast<wchar_t>(kHighStandIns[byte - 128]), A_NORMAL};
}

// ---- Colours ----

enum class ColorMode { kMono, kEight, kSixteen, k256 };

// CGA colour order to ANSI colour order.
constexpr int kCgaToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// The CGA colours as rgbRGB display colours, for judging brightness on a monochrome terminal.
constexpr int kCgaDisplayColors[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

struct Rgb {
  int r, g, b;
};

// A 6-bit rgbRGB display colour: the lower-case bits add 0x55, the upper-case bits 0xAA.
Rgb DisplayColorRgb(int color) {
  auto channel = [color](int primary, int secondary) {
    return ((color >> primary) & 1 ? 0xAA : 0) + ((color >> secondary) & 1 ? 0x55 : 0);
  };
  return {channel(2, 5), channel(1, 4), channel(0, 3)};
}

// The xterm 256-colour entry nearest to rgb, from the colour cube and the grey ramp (the first
// sixteen entries are left out: terminals set them as they please).
int NearestXtermColor(Rgb rgb) {
  constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  int best = 16;
  long bestDistance = -1;
  for (int index = 16; index < 256; ++index) {
    Rgb entry;
    if (index < 232) {
      int cube = index - 16;
      entry = {kLevels[cube / 36], kLevels[cube / 6 % 6], kLevels[cube % 6]};
    } else {
      int grey = 8 + 10 * (index - 232);
      entry = {grey, grey, grey};
    }
    long dr = entry.r - rgb.r, dg = entry.g - rgb.g, db = entry.b - rgb.b;
    long distance = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || distance < bestDistance) {
      best = index;
      bestDistance = distance;
    }
  }
  return best;
}

int Luma(int cgaColor) {
  Rgb rgb = DisplayColorRgb(kCgaDisplayColors[cgaColor]);
  return 299 * rgb.r + 587 * rgb.g + 114 * rgb.b;
}

// What an attribute byte becomes on the terminal.
struct Look {
  attr_t attrs = A_NORMAL;
  int pair = 0;
};

// ---- Signals ----

// How the program meets a signal while it has the terminal.
enum class SignalKind {
  kFault,  // a crash: put the terminal back and die of it, always
  kKills,  // ends the program by default: put the terminal back and die of it, unless ignored
  kEnds,   // a request to end (a hang-up, kill, kill -INT): noted, and the run ends in order
};

struct HandledSignal {
  int number;
  SignalKind kind;
};

constexpr HandledSignal kHandledSignals[] = {
    {SIGSEGV, SignalKind::kFault}, {SIGABRT, SignalKind::kFault}, {SIGBUS, SignalKind::kFault},
    {SIGFPE, SignalKind::kFault},  {SIGILL, SignalKind::kFault},  {SIGTRAP, SignalKind::kFault},
    {SIGSYS, SignalKind::kFault},  {SIGQUIT, SignalKind::kKills}, {SIGXCPU, SignalKind::kKills},
    {SIGXFSZ, SignalKind::kKills}, {SIGALRM, SignalKind::kKills}, {SIGVTALRM, SignalKind::kKills},
    {SIGPROF, SignalKind::kKills}, {SIGUSR1, SignalKind::kKills}, {SIGUSR2, SignalKind::kKills},
    {SIGPIPE, SignalKind::kKills}, {SIGHUP, SignalKind::kEnds},   {SIGTERM, SignalKind::kEnds},
    {SIGINT, SignalKind::kEnds},
};
constexpr std::size_t kHandledCount = sizeof(kHandledSignals) / sizeof(kHandledSignals[0]);
struct sigaction gPreviousActions[kHandledCount];
bool gInstalled[kHandledCount];
char gResetBytes[512];
std::size_t gResetLength = 0;
int gResetFd = -1;
int gTtyFd = -1;  // the terminal whose modes gTtyModes holds, -1 when unknown
struct termios gTtyModes;
alignas(16) char gSignalStack[64 * 1024];

// The first request to end that arrived, 0 while none has. The handler only notes it and wakes
// the input wait through the pipe; the device's input pump turns it into the end of the run.
volatile sig_atomic_t gEndingSignal = 0;
int gWakePipe[2] = {-1, -1};

// Only async-signal-safe calls: put the terminal back, then die as the signal would have.
void RestoreTerminalAndDie(int sig) {
  if (gResetFd >= 0) {
    if (write(gResetFd, gResetBytes, gResetLength) < 0) {
      // Nothing more can be done for the terminal.
    }
    if (gTtyFd >= 0) tcsetattr(gTtyFd, TCSANOW, &gTtyModes);
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

void NoteEndingSignal(int sig) {
  int savedErrno = errno;
  if (gEndingSignal == 0) gEndingSignal = sig;
  if (gWakePipe[1] >= 0) {
    char byte = 1;
    if (write(gWakePipe[1], &byte, 1) < 0) {
      // The pipe is full: the wait wakes anyway.
    }
  }
  errno = savedErrno;
}

// Installs the handlers. A signal the program was started with ignored (nohup, trap '' HUP)
// stays ignored, except the faults, which cannot be.
void InstallSignalHandlers() {
  stack_t stack{};
  stack.ss_sp = gSignalStack;
  stack.ss_size = sizeof(gSignalStack);
  sigaltstack(&stack, nullptr);  // so that a stack overflow can still be handled
  gEndingSignal = 0;
  if (gWakePipe[0] < 0 && pipe2(gWakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
    gWakePipe[0] = gWakePipe[1] = -1;
  for (std::size_t i = 0; i < kHandledCount; ++i) {
    const HandledSignal& handled = kHandledSignals[i];
    gInstalled[i] = false;
    if (sigaction(handled.number, nullptr, &gPreviousActions[i]) != 0) continue;
    if (handled.kind != SignalKind::kFault && gPreviousActions[i].sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    if (handled.kind == SignalKind::kEnds) {
      action.sa_handler = NoteEndingSignal;
      action.sa_flags = SA_RESTART;  // file work in progress goes on; only the wait wakes
    } else {
      action.sa_handler = RestoreTerminalAndDie;
      action.sa_flags = SA_ONSTACK;
    }
    gInstalled[i] = sigaction(handled.number, &action, nullptr) == 0;
  }
}

void RestoreSignalHandlers() {
  for (std::size_t i = 0; i < kHandledCount; ++i)
    if (gInstalled[i]) sigaction(kHandledSignals[i].number, &gPreviousActions[i], nullptr);
  gResetFd = -1;
  for (int& fd : gWakePipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

// Empties the wake-up pipe, so that it wakes a wait only for a new signal.
void DrainWakePipe() {
  char bytes[64];
  while (gWakePipe[0] >= 0 && read(gWakePipe[0], bytes, sizeof bytes) > 0) {
  }
}

// Ends the run once a request to end has arrived.
void ThrowIfAskedToEnd() {
  int sig = gEndingSignal;
  if (sig != 0)
    throw InputEnded(std::string("ended by signal ") + std::to_string(sig),
                     TerminalDevice::ExitCodeForSignal(sig));
}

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
  std::size_t left = std::strlen(bytes);
  while (left > 0) {
    ssize_t written = write(fd, bytes, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    left -= static_cast<std::size_t>(written);
  }
}

constexpr const char* kAnyMotionOn = "\033[?1003h";
constexpr const char* kAnyMotionOff = "\033[?1003l";

void PrepareResetBytes(int fd, bool mouse) {
  std::string reset;
  if (mouse) reset += "\033[?1003l\033[?1006l\033[?1002l\033[?1000l";
  AppendCap(reset, "sgr0");
  AppendCap(reset, "cnorm");
  AppendCap(reset, "rmkx");
  AppendCap(reset, "rmcup");
  gResetLength = std::min(reset.size(), sizeof(gResetBytes));
  std::memcpy(gResetBytes, reset.data(), gResetLength);
  gResetFd = fd;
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

}  // namespace

struct TerminalDevice::State {
  SCREEN* screen = nullptr;
  FILE* ttyFile = nullptr;  // opened when standard input and output are not the terminal
  int inputFd = -1;
  int outputFd = -1;
  ColorMode mode = ColorMode::kMono;
  bool pointer = false;
  bool anyMotion = false;
  std::array<Glyph, 256> glyphs{};
  int ctrlHome = -1, ctrlEnd = -1, ctrlLeft = -1, ctrlRight = -1;

  // What the terminal shows now.
  VideoMemory shown;
  bool redrawAll = true;
  int cursorVisibility = -1;

  // Looks of the attribute bytes under the current blink mode and palette, made when first used.
  std::array<Look, 256> looks{};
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

  Look MakeLook(uint8_t attr, const VideoMemory& video) {
    int fg = attr & 15, bg = attr >> 4;
    Look look;
    if (video.blink) {
      if (bg & 8) look.attrs |= A_BLINK;
      bg &= 7;
    }
    switch (mode) {
      case ColorMode::kMono:
        if (Luma(bg) > Luma(fg)) look.attrs |= A_REVERSE;
        // Dark grey is the background of ordinary text and shows as the terminal's own, so a
        // bright foreground on it is ordinary text; on any other background it stands out (a
        // tagged entry, a message), and bold shows that.
        if ((fg & 8) != 0 && bg != 8) look.attrs |= A_BOLD;
        break;
      case ColorMode::kEight:
        if (fg & 8) look.attrs |= A_BOLD;
        look.pair = PairFor(kCgaToAnsi[fg & 7], kCgaToAnsi[bg & 7]);
        break;
      case ColorMode::kSixteen:
        look.pair = PairFor(kCgaToAnsi[fg & 7] + (fg & 8), kCgaToAnsi[bg & 7] + (bg & 8));
        break;
      case ColorMode::k256:
        look.pair = PairFor(NearestXtermColor(DisplayColorRgb(video.palette[fg] & 63)),
                            NearestXtermColor(DisplayColorRgb(video.palette[bg] & 63)));
        break;
    }
    return look;
  }

  const Look& LookOf(uint8_t attr, const VideoMemory& video) {
    if (!lookMade[attr]) {
      looks[attr] = MakeLook(attr, video);
      lookMade[attr] = true;
    }
    return looks[attr];
  }

  void DrawCell(int row, int col, Cell cell, const VideoMemory& video) {
    const Glyph& glyph = glyphs[cell.ch];
    const Look& look = LookOf(cell.attr, video);
    wchar_t text[2] = {glyph.ch, L'\0'};
    cchar_t cc;
    setcchar(&cc, text, look.attrs | glyph.extra, static_cast<short>(look.pair), nullptr);
    mvwadd_wch(stdscr, row, col, &cc);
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

  // Waits up to ms for input; returns early on a signal (a resize). Throws when a request to end
  // has arrived, and when the terminal has gone away: a hang-up, or readable with nothing to read
  // (end of file).
  void WaitForInput(int ms) {
    pollfd p[2] = {{inputFd, POLLIN, 0}, {gWakePipe[0], POLLIN, 0}};
    int ready = poll(p, gWakePipe[0] >= 0 ? 2 : 1, ms);
    DrainWakePipe();
    ThrowIfAskedToEnd();
    if (ready <= 0 || p[0].revents == 0) return;
    int pending = 0;
    if ((p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 ||
        (ioctl(inputFd, FIONREAD, &pending) == 0 && pending == 0))
      throw InputEnded("the terminal has closed", kTerminalClosedExitCode);
  }

  void TakeChar(wint_t wc, InputQueue& input) {
    if (wc == 0) return;
    if (wc == 127 || wc == 8) {
      input.keys.push_back({8, 0});
    } else if (wc < 32) {
      input.keys.push_back({static_cast<uint8_t>(wc), 0});
    } else {
      uint8_t byte = 0;
      if (UnicodeToCp437(static_cast<char32_t>(wc), byte)) input.keys.push_back({byte, 0});
    }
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
        TakeMouse(input);
        return;
      case KEY_RESIZE:  // curses has resized its screen; the next Present draws it all
        redrawAll = true;
        return;
      case KEY_BACKSPACE:
        input.keys.push_back({8, 0});
        return;
      case KEY_ENTER:
        input.keys.push_back({13, 0});
        return;
      default:
        if (uint8_t scan = ScanCodeOf(code)) input.keys.push_back({0, scan});
    }
  }

  // Takes everything that has arrived, without waiting; true when there was anything.
  bool Drain(InputQueue& input) {
    wtimeout(stdscr, 0);
    bool any = false;
    for (;;) {
      wint_t wc = 0;
      int got = wget_wch(stdscr, &wc);
      if (got == ERR) return any;
      any = true;
      if (got == KEY_CODE_YES) {
        TakeKeyCode(static_cast<int>(wc), input);
      } else {
        TakeChar(wc, input);
      }
    }
  }

  // On a terminal too small for the screen: one line asking for more room, input discarded,
  // until a resize gives enough.
  void HoldWhileTooSmall(int rows) {
    if (LINES >= rows && COLS >= kScreenColumns) return;
    std::string notice = "Please enlarge the window to at least 80 x " + std::to_string(rows);
    SetCursorVisibility(0);
    while (LINES < rows || COLS < kScreenColumns) {
      werase(stdscr);
      mvwaddnstr(stdscr, 0, 0, notice.c_str(), COLS);
      wnoutrefresh(stdscr);
      doupdate();
      InputQueue discarded;
      if (!Drain(discarded)) WaitForInput(250);
    }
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
  gTtyFd = tcgetattr(s.inputFd, &gTtyModes) == 0 ? s.inputFd : -1;

  // Before newterm, so that curses leaves the requests to end to this device.
  InstallSignalHandlers();
  s.screen = newterm(nullptr, out, in);
  if (s.screen == nullptr) {
    RestoreSignalHandlers();
    const char* term = std::getenv("TERM");
    if (s.ttyFile != nullptr) std::fclose(s.ttyFile);
    throw std::runtime_error(term == nullptr || term[0] == '\0'
                                 ? std::string("cannot use the terminal: TERM is not set")
                                 : std::string("cannot use the terminal type '") + term + "'");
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

  const char* noColor = std::getenv("NO_COLOR");
  if (has_colors() && (noColor == nullptr || noColor[0] == '\0')) {
    start_color();
    if (COLORS >= 256) {
      s.mode = ColorMode::k256;
    } else if (COLORS >= 16) {
      s.mode = ColorMode::kSixteen;
    } else if (COLORS >= 8) {
      s.mode = ColorMode::kEight;
    }
    s.pairLimit = std::min(COLOR_PAIRS, 32767);
  }

  for (int b = 0; b < 256; ++b) {
    auto byte = static_cast<uint8_t>(b);
    auto glyph = static_cast<wchar_t>(Cp437ToUnicode(byte));
    s.glyphs[b] = utf8 && wcwidth(glyph) == 1 ? Glyph{glyph, A_NORMAL} : StandIn(byte);
  }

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

  PrepareResetBytes(s.outputFd, s.pointer);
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
  int rows = std::clamp(video.displayRows, 1, kGridRows);
  s.HoldWhileTooSmall(rows);

  bool all = s.redrawAll || rows != s.shown.displayRows || video.blink != s.shown.blink;
  if (video.blink != s.shown.blink) s.lookMade.fill(false);
  if (s.mode == ColorMode::k256 && video.palette != s.shown.palette) {
    s.ForgetLooks();
    all = true;
  }
  bool hidden = (video.cursor.startLine & 0x20) != 0;
  if (hidden) s.SetCursorVisibility(0);

  if (all) werase(stdscr);
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < kScreenColumns; ++col) {
      int at = row * kScreenColumns + col;
      Cell cell = video.cells[at];
      Cell before = s.shown.cells[at];
      if (all || cell.ch != before.ch || cell.attr != before.attr)
        s.DrawCell(row, col, cell, video);
    }
  }
  s.ShowCursor(video.cursor, rows);
  wnoutrefresh(stdscr);
  doupdate();
  if (!hidden) {
    bool tall = video.cursor.endLine - video.cursor.startLine >= 3;
    s.SetCursorVisibility(tall ? 2 : 1);
  }

  s.shown = video;
  s.shown.displayRows = rows;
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
