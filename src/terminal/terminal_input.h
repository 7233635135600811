// The input half of the terminal device: puts the terminal into raw key input, turns what curses
// reads from it (keys, typed text, mouse events, resizes) into PC input, and waits for input
// without spinning.
#pragma once

#include <memory>
#include <string>

#include "console/console.h"

class TerminalInput {
 public:
  // On the curses screen that has just started, reading `inputFd` and writing its mode sequences
  // to `outputFd`: raw keys (Ctrl+C and the rest arrive as characters), Enter as 13, a short
  // escape delay unless ESCDELAY is set, the keys a terminal type may not name (VT220 Home and
  // End, Ctrl with the cursor keys), mouse button events where the terminal offers them, Alt as
  // an Esc prefix and marked pastes (the user's own settings are put back by StopModes).
  TerminalInput(int inputFd, int outputFd);
  ~TerminalInput();
  TerminalInput(const TerminalInput&) = delete;
  TerminalInput& operator=(const TerminalInput&) = delete;

  // The terminal reports mouse events.
  bool HasPointer() const;
  // Switches mouse reporting off, before curses ends.
  void StopPointer();
  // Puts back the key modes it set (Alt as an Esc prefix, marked pastes), before curses ends.
  void StopModes();
  // What a stop must write before curses gives the terminal back, and after it takes it again.
  std::string StopBytes() const;
  std::string ResumeBytes() const;

  // Moves everything that has arrived into `input` without waiting; true when anything did.
  // Typed text arrives as text keys, an Esc with another key as Alt with it (key_map.h), a paste
  // as the key kScanPaste with its text in input.pastes (a paste's end may come in a later call),
  // and Ctrl+Z stops the program (SIGTSTP) instead of arriving.
  bool Drain(InputQueue& input);
  // True once after curses reported a resize among what Drain took.
  bool TakeResized();
  // Waits up to ms for input; returns early on a signal (a resize, a return from a stop). Throws
  // InputEnded when a request to end has arrived (terminal_signals.h), and when the terminal has
  // gone away: a hang-up, or readable with nothing to read (end of file), with `closedExitCode`.
  void WaitForInput(int ms, int closedExitCode);
  // Drops everything that has arrived, mouse events included; true when anything did.
  // Ctrl+C among it throws InputEnded with the exit code of SIGINT.
  bool DropInput();

 private:
  struct State;
  std::unique_ptr<State> s_;
};
