// The process's signal handling while a terminal device holds the terminal. A crash, or a signal
// that would kill the program, puts the terminal back and lets the signal end the program. A
// request to end (SIGHUP, SIGTERM, SIGINT) is only noted, and wakes the device's input wait, so
// that the run can end in order and keep its work. A stop (SIGTSTP) and a resize (SIGWINCH) go to
// curses' own handlers, with what curses does not do itself around them.
#pragma once

#include <string_view>

// Exit code of a run ended by a request to end: 128 + the signal's number, as a shell reports a
// program killed by it (129 for SIGHUP, 130 for SIGINT, 143 for SIGTERM).
constexpr int ExitCodeForSignal(int signalNumber) {
  return 128 + signalNumber;
}

// Installs the handlers of crashes, fatal signals and requests to end; before curses starts, so
// that curses leaves those to them. `ttyFd` is the terminal whose current modes a crash puts
// back (-1: none). A signal the program was started with ignored (nohup, trap '' HUP) stays
// ignored, except the crashes, which cannot be.
void InstallSignalHandlers(int ttyFd);

// Once curses has set itself up on the terminal: the bytes that put the terminal back as it was
// (written on a crash), and those that a stop must write before curses gives the terminal back
// (`beforeStop`) and after it has taken it again (`afterResume`), all to `fd`. Wraps curses'
// handlers of a stop and a resize, so that these bytes are written and the input wait wakes.
// Longer byte strings are cut.
struct TerminalBytes {
  int fd = -1;
  std::string_view reset;
  std::string_view beforeStop;
  std::string_view afterResume;
};
void WrapCursesSignals(const TerminalBytes& bytes);

// Puts every handler back as it was before InstallSignalHandlers.
void RestoreSignalHandlers();

// Readable once a noted signal has arrived (-1 when there is no such descriptor): an input wait
// polls it beside the terminal.
int SignalWakeFd();
// Empties it, so that it wakes a wait only for a new signal.
void DrainSignalWake();
// Throws InputEnded (ExitCodeForSignal) once a request to end has arrived.
void ThrowIfAskedToEnd();
// True once after the program has come back from a stop: the screen needs drawing afresh.
bool TakeResumed();
