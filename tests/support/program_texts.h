// Lines the program shows that tests look for on the screen, as a terminal shows them (the
// blanks at their ends left off).
#pragma once

#include <string>

// The main menu's help line, with F2 offered (a display that has more rows).
inline const std::string kMenuHelpLine =
    "  Select option then <Enter>/ClickL  F2=ExtScreen  1..0=Chg Colors  <Esc>=Quit";
// The tag editor's help line.
inline const std::string kEditorHelpLine =
    " E=Edit  D=Delete  F=FindTxt  N=NextTag  R=Replace  S=Sort  U=Untag  <Esc>=Exit";
