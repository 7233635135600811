#include "terminal/terminal_device.h"

#include <langinfo.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "files/files.h"
#include "terminal/terminal_input.h"
#include "terminal/terminal_output.h"
#include "terminal/terminal_signals.h"
#include "text/clipboard_sequence.h"

// Last: curses defines macros with common names.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

namespace {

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

// What puts the terminal back as it was, for a crash: no curses call is safe then.
std::string ResetBytes(bool mouse) {
  std::string reset;
  if (mouse) reset += "\033[?1003l\033[?1006l\033[?1002l\033[?1000l";
  reset += "\033[?2004l\033[?1036r";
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

}  // namespace

// The curses screen and the terminal it runs on, with the display half and the input half that
// work on it.
struct TerminalDevice::State {
  SCREEN* screen = nullptr;
  FILE* ttyFile = nullptr;  // opened when standard input and output are not the terminal
  int inputFd = -1;
  int outputFd = -1;
  std::optional<TerminalOutput> output;
  std::optional<TerminalInput> input;
  bool resizedWhileHeld = false;

  // On a terminal too small for any screen: the notice, input dropped, until a resize gives
  // enough room. The resizes it waited through are reported with the next input.
  void HoldWhileTooSmall() {
    while (LINES < kMinDisplayRows || COLS < kScreenColumns) {
      output->ShowSizeNotice(kMinDisplayRows);
      resizedWhileHeld = true;
      if (!input->DropInput()) input->WaitForInput(kIdleWaitMs, kTerminalClosedExitCode);
    }
  }

  // Moves what has arrived into `queue`; true when anything did. A resize among it has the next
  // picture drawn whole, and is reported for the program to lay its screen out again.
  bool Drain(InputQueue& queue) {
    bool any = input->Drain(queue);
    if (input->TakeResized() || std::exchange(resizedWhileHeld, false)) {
      output->RedrawAll();
      queue.resized = true;
      any = true;
    }
    return any;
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
  s.output.emplace(utf8);
  s.input.emplace(s.inputFd, s.outputFd);

  const std::string reset = ResetBytes(s.input->HasPointer());
  const std::string stop = s.input->StopBytes();
  const std::string resume = s.input->ResumeBytes();
  WrapCursesSignals({.fd = s.outputFd, .reset = reset, .beforeStop = stop, .afterResume = resume});
}

TerminalDevice::~TerminalDevice() {
  State& s = *s_;
  s.input->StopPointer();
  s.input->StopModes();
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
  return s_->output->HasColor();
}

bool TerminalDevice::HasPointer() {
  return s_->input->HasPointer();
}

void TerminalDevice::Present(const VideoMemory& video) {
  State& s = *s_;
  // Back from a stop: whatever the terminal showed meanwhile is on the screen.
  if (TakeResumed()) {
    clearok(curscr, TRUE);
    s.output->RedrawAll();
  }
  s.HoldWhileTooSmall();
  // The rows the terminal has of the screen: the program lays its screen out anew for a smaller
  // terminal once it has seen the resize.
  const int rows = std::clamp(std::min(video.displayRows, LINES), 1, kGridRows);
  s.output->Draw(video, rows);
}

void TerminalDevice::Pump(InputQueue& input, int maxWaitMs) {
  State& s = *s_;
  ThrowIfAskedToEnd();
  if (s.Drain(input) || maxWaitMs <= 0) return;
  s.input->WaitForInput(maxWaitMs, kTerminalClosedExitCode);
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

bool TerminalDevice::SetClipboard(std::string_view utf8) {
  const std::string sequence = ClipboardSequence(utf8);
  return WriteAllBytes(s_->outputFd, sequence.data(), sequence.size()) == 0;
}
