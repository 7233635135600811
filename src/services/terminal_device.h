// The console device of a real terminal: shows the cell grid with its CP437 glyphs and PC colours
// through ncursesw, and turns the terminal's keys, mouse events and resizes into PC input. While
// it lives it answers the signals: a crash, or a signal that would kill the program, puts the
// terminal back and lets the signal end the program; a request to end (SIGHUP, SIGTERM, SIGINT)
// is noted by its handler and ends the run through the input pump, so that the program can keep
// its work before the device gives the terminal back.
#pragma once

#include <memory>

#include "services/console.h"

class TerminalDevice : public ConsoleDevice {
 public:
  // Exit code of a run whose terminal has gone away (hung up, closed).
  static constexpr int kTerminalClosedExitCode = 1;
  // Exit code of a run ended by a request to end: 128 + the signal's number, as a shell reports
  // a program killed by it (129 for SIGHUP, 130 for SIGINT, 143 for SIGTERM).
  static constexpr int ExitCodeForSignal(int signalNumber) { return 128 + signalNumber; }

  // Takes over the controlling terminal: full screen, raw keys, mouse reporting where offered.
  // Throws std::runtime_error when there is no terminal or its type is unknown.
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

  // Draws rows 1..displayRows from the top-left corner in one terminal update, sending only the
  // cells that changed unless a resize, a palette or a blink change needs everything again. On a
  // terminal too small for 80 columns and the rows shown, asks for a larger window and holds
  // (discarding input) until a resize makes room.
  void Present(const VideoMemory& video) override;
  // Takes every key and mouse event that has arrived; when none has, waits up to maxWaitMs for
  // the first. Throws InputEnded (kTerminalClosedExitCode) when the terminal has gone away, and
  // InputEnded (ExitCodeForSignal) from the first call after a request to end; a signal that
  // was ignored when the program started stays ignored.
  void Pump(InputQueue& input, int maxWaitMs) override;

  int64_t NowMs() override;
  void SleepMs(int ms) override;
  // Rings the terminal bell once; a terminal cannot play a frequency.
  void Beep(int frequencyHz, int ticks) override;

 private:
  struct State;
  std::unique_ptr<State> s_;
};
