#include "terminal/terminal_input.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "files/files.h"
#include "terminal/key_map.h"
#include "terminal/terminal_signals.h"
#include "text/text.h"

// Last: curses defines macros with common names.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

namespace {

// The button events asked of the terminal. Motion is not: a bump of the mouse just before a key
// must not change what the key acts on, and where a click lands comes with the click.
constexpr mmask_t kButtonEvents = BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON1_CLICKED |
                                  BUTTON3_PRESSED | BUTTON3_RELEASED | BUTTON3_CLICKED |
                                  BUTTON4_PRESSED | BUTTON5_PRESSED;
// While the program runs: Alt sent as an Esc prefix (xterm's meta-sends-escape, which mlterm and
// others follow too), the user's own setting saved first (XTSAVE) and put back after (XTRESTORE);
// and pastes marked (bracketed paste), so that pasted text is never taken for keys.
constexpr char kKeyModesOn[] = "\033[?1036s\033[?1036h\033[?2004h";
constexpr char kKeyModesOff[] = "\033[?2004l\033[?1036r";
constexpr char kPasteStart[] = "\033[200~";
constexpr char kPasteEnd[] = "\033[201~";
constexpr int kCtrlC = 3;
constexpr wint_t kCtrlZ = 26;

bool ValidCap(const char* value) {
  return value != nullptr && value != reinterpret_cast<char*>(-1) && value[0] != '\0';
}

// The key code curses gives a sequence: its own, else the spare code it is taught; -1 when it
// cannot be taught.
int TeachKey(const char* sequence, int spareCode) {
  int code = key_defined(sequence);
  if (code > 0) return code;
  if (define_key(sequence, spareCode) == OK) return spareCode;
  return -1;
}

// The key code of a modified cursor key: the terminal's own (by its terminfo name), else the
// xterm sequence, taught to curses under a spare code when the terminal does not name it.
int FindModifiedKey(const char* capName, const char* xtermSequence, int spareCode) {
  const char* sequence = tigetstr(capName);
  if (ValidCap(sequence)) {
    int code = key_defined(sequence);
    if (code > 0) return code;
  }
  return TeachKey(xtermSequence, spareCode);
}

}  // namespace

struct TerminalInput::State {
  int inputFd = -1;
  int outputFd = -1;
  bool pointer = false;
  int ctrlHome = -1, ctrlEnd = -1, ctrlLeft = -1, ctrlRight = -1;
  KeyPairing pairing;
  bool resized = false;
  int pasteStart = -1, pasteEnd = -1;
  bool pasting = false;  // between the marks of a paste, which may span several reads
  std::string pasted;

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

  // A button event: where the pointer is (the terminal reports its cell), a release, a wheel step.
  void TakeMouse(InputQueue& input) {
    MEVENT event;
    if (getmouse(&event) != OK) return;
    const mmask_t state = event.bstate;
    if ((state & kButtonEvents) == 0) return;
    input.pointerRow = event.y + 1;
    input.pointerCol = event.x + 1;
    if (state & (BUTTON1_RELEASED | BUTTON1_CLICKED)) ++input.releases[0];
    if (state & (BUTTON3_RELEASED | BUTTON3_CLICKED)) ++input.releases[1];
    if (state & BUTTON4_PRESSED) --input.wheelSteps;
    if (state & BUTTON5_PRESSED) ++input.wheelSteps;
  }

  void TakeKeyCode(int code, InputQueue& input) {
    switch (code) {
      case KEY_MOUSE:
        EndKeyBurst(pairing, input.keys);
        TakeMouse(input);
        return;
      case KEY_RESIZE:  // curses has resized its screen; the next picture is drawn whole
        EndKeyBurst(pairing, input.keys);
        resized = true;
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
};

TerminalInput::TerminalInput(int inputFd, int outputFd) : s_(std::make_unique<State>()) {
  State& s = *s_;
  s.inputFd = inputFd;
  s.outputFd = outputFd;
  raw();  // Ctrl+S, Ctrl+Q, Ctrl+C and the rest arrive as characters
  noecho();
  nonl();  // Enter arrives as 13
  meta(stdscr, TRUE);
  keypad(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(25);  // Esc answers at once

  // Home and End as the VT220 sequences tmux, screen and the Linux console send, on terminal
  // types (such as xterm's) that do not list them.
  if (key_defined("\033[1~") == 0) define_key("\033[1~", KEY_HOME);
  if (key_defined("\033[4~") == 0) define_key("\033[4~", KEY_END);
  s.ctrlHome = FindModifiedKey("kHOM5", "\033[1;5H", KEY_MAX + 1);
  s.ctrlEnd = FindModifiedKey("kEND5", "\033[1;5F", KEY_MAX + 2);
  s.ctrlLeft = FindModifiedKey("kLFT5", "\033[1;5D", KEY_MAX + 3);
  s.ctrlRight = FindModifiedKey("kRIT5", "\033[1;5C", KEY_MAX + 4);
  s.pasteStart = TeachKey(kPasteStart, KEY_MAX + 5);
  s.pasteEnd = TeachKey(kPasteEnd, KEY_MAX + 6);
  WriteAllBytes(outputFd, kKeyModesOn, std::strlen(kKeyModesOn));  // a failure changes nothing

  // Button events only, without a click resolution delay.
  s.pointer = mousemask(kButtonEvents, nullptr) != 0;
  if (s.pointer) mouseinterval(0);
}

TerminalInput::~TerminalInput() = default;

bool TerminalInput::HasPointer() const {
  return s_->pointer;
}

void TerminalInput::StopPointer() {
  State& s = *s_;
  if (s.pointer) mousemask(0, nullptr);
  s.pointer = false;
}

void TerminalInput::StopModes() {
  WriteAllBytes(s_->outputFd, kKeyModesOff, std::strlen(kKeyModesOff));
}

std::string TerminalInput::StopBytes() const {
  return kKeyModesOff;
}

std::string TerminalInput::ResumeBytes() const {
  return kKeyModesOn;
}

bool TerminalInput::Drain(InputQueue& input) {
  State& s = *s_;
  // After an Esc curses has waited the escape delay for more, so what follows it at once is here.
  wtimeout(stdscr, 0);
  bool any = false;
  for (;;) {
    wint_t wc = 0;
    int got = wget_wch(stdscr, &wc);
    if (got == ERR) break;
    any = true;
    const bool code = got == KEY_CODE_YES;
    if (code && static_cast<int>(wc) == s.pasteStart) {
      EndKeyBurst(s.pairing, input.keys);
      s.pasting = true;
      s.pasted.clear();
    } else if (code && static_cast<int>(wc) == s.pasteEnd) {
      if (s.pasting) {
        input.keys.push_back(PcKey{0, kScanPaste, 0});
        input.pastes.push_back(std::move(s.pasted));
      }
      s.pasting = false;
      s.pasted.clear();
    } else if (s.pasting) {
      // Text, whatever it holds: a key a pasted sequence spells is no key and is left out.
      if (!code) AppendUtf8(s.pasted, static_cast<char32_t>(wc));
    } else if (code) {
      s.TakeKeyCode(static_cast<int>(wc), input);
    } else if (wc == kCtrlZ) {
      // Raw keys bring Ctrl+Z as a character; it stops the program as the terminal's own
      // suspend would (curses gives the terminal back and takes it again on fg).
      EndKeyBurst(s.pairing, input.keys);
      raise(SIGTSTP);
    } else if (std::optional<PcKey> key = KeyOfChar(static_cast<char32_t>(wc))) {
      FeedKey(s.pairing, *key, input.keys);
    }
  }
  EndKeyBurst(s.pairing, input.keys);
  return any;
}

bool TerminalInput::TakeResized() {
  const bool resized = s_->resized;
  s_->resized = false;
  return resized;
}

void TerminalInput::WaitForInput(int ms, int closedExitCode) {
  const int inputFd = s_->inputFd;
  const int wakeFd = SignalWakeFd();
  pollfd p[2] = {{inputFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
  int ready = poll(p, wakeFd >= 0 ? 2 : 1, ms);
  DrainSignalWake();
  ThrowIfAskedToEnd();
  if (ready <= 0 || p[0].revents == 0) return;
  int pending = 0;
  if ((p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 ||
      (ioctl(inputFd, FIONREAD, &pending) == 0 && pending == 0))
    throw InputEnded("the terminal has closed", closedExitCode);
}

bool TerminalInput::DropInput() {
  State& s = *s_;
  s.pairing = {};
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
      getmouse(&event);  // a click meanwhile is dropped too
    }
  }
}
