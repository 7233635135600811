// The console device of a real terminal: shows the cell grid with its CP437 glyphs, its UTF-8
// characters and its PC colours through ncursesw, and turns the terminal's keys, typed text, mouse
// events and resizes into PC input. It starts and ends curses and joins the two halves that work
// on it, the display (terminal_output.h) and the input (terminal_input.h). While it lives it
// answers the signals (terminal_signals.h).
#pragma once

#include <memory>

#include "console/console.h"
#include "terminal/terminal_signals.h"

class TerminalDevice : public ConsoleDevice {
 public:
  // Exit code of a run whose terminal has gone away (hung up, closed).
  static constexpr int kTerminalClosedExitCode = 1;
  // Exit code of a run ended by a request to end (129 for SIGHUP, 130 for SIGINT, 143 for
  // SIGTERM), and by Ctrl+C while the window is too small (that of SIGINT).
  static constexpr int ExitCodeForSignal(int signalNumber) {
    return ::ExitCodeForSignal(signalNumber);
  }

  // Takes over the controlling terminal: full screen, raw keys, mouse reporting where offered,
  // the size the terminal itself reports (never LINES or COLUMNS from the environment). Throws
  // std::runtime_error, saying why, when there is no terminal, TERM is not set, its type is not
  // in the terminal database, or it cannot move the cursor (such as TERM=dumb).
  TerminalDevice();
  // Gives the terminal back as it was: normal screen, cursor shown, mouse reporting off; the
  // signals go back to what they were.
  ~TerminalDevice() override;
  TerminalDevice(const TerminalDevice&) = delete;
  TerminalDevice& operator=(const TerminalDevice&) = delete;

  // The terminal's lines, at most kGridRows.
  int AvailableRows() override;
  // Colours are shown: the terminal has them and NO_COLOR is not set.
  bool HasColor() override;
  // The terminal reports mouse events.
  bool HasPointer() override;

  // Draws rows 1..displayRows from the top-left corner in one terminal update (those of them the
  // terminal has), sending only the cells whose look changed (and the neighbour of a wide
  // character that came or went) unless a resize, a return from a stop, a palette or a blink
  // change needs everything again. While the terminal has fewer than kMinDisplayRows lines or
  // fewer than 80 columns, shows a notice asking for a larger window and holds, dropping keys,
  // until a resize makes room (reported as a resize with the next input); Ctrl+C then ends the
  // run as SIGINT would: throws InputEnded (ExitCodeForSignal(SIGINT)). Also throws as Pump does
  // when the terminal goes away or a request to end arrives meanwhile.
  void Present(const VideoMemory& video) override;
  // Takes every key, mouse event and resize that has arrived; when none has, waits up to
  // maxWaitMs for the first. Typed text arrives as text keys, an Esc with another key as Alt with
  // it (key_map.h). Throws InputEnded (kTerminalClosedExitCode) when the terminal has gone away,
  // and InputEnded (ExitCodeForSignal) from the first call after a request to end; a signal that
  // was ignored when the program started stays ignored.
  void Pump(InputQueue& input, int maxWaitMs) override;

  int64_t NowMs() override;
  void SleepMs(int ms) override;
  // Rings the terminal bell once; a terminal cannot play a frequency.
  void Beep(int frequencyHz, int ticks) override;
  // Writes the clipboard sequence to the terminal, between two of curses' updates.
  bool SetClipboard(std::string_view utf8) override;

 private:
  struct State;
  std::unique_ptr<State> s_;
};
