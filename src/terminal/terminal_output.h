// The display half of the terminal device: puts the cell grid on the curses screen with its
// CP437 glyphs, its UTF-8 characters, its PC colours and its cursor, sending only what changed.
#pragma once

#include <memory>

#include "console/console.h"

class TerminalOutput {
 public:
  // Sets up the colours and the glyphs on the curses screen that has just started. `utf8`: the
  // locale's characters are UTF-8. Hides the terminal's cursor until a grid shows one.
  explicit TerminalOutput(bool utf8);
  ~TerminalOutput();
  TerminalOutput(const TerminalOutput&) = delete;
  TerminalOutput& operator=(const TerminalOutput&) = delete;

  // Colours are shown: the terminal has them and NO_COLOR is not set.
  bool HasColor() const;

  // The next Draw sends every cell again: the terminal's picture is not the one last drawn (a
  // resize, a return from a stop, a notice drawn over it).
  void RedrawAll();
  // Draws grid rows 1..rows from the top-left corner and places or hides the cursor, in one
  // terminal update, sending only the cells whose look changed (and the neighbour of a wide
  // character that came or went) unless everything must go again: after RedrawAll, or when the
  // rows shown, the blink mode, the palette or the grid's clusters changed.
  void Draw(const VideoMemory& video, int rows);
  // Shows, in place of the screen and without a cursor, the notice asking for a window large
  // enough for `rows` rows of 80 columns.
  void ShowSizeNotice(int rows);

 private:
  struct State;
  std::unique_ptr<State> s_;
};
