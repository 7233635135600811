// The one screen of the command line: the candidates of a message in a pick list on the
// terminal, and the chosen one in a field to edit before it is added.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/console.h"

struct TakeChoice {
  const std::vector<std::u32string>& candidates;
  std::string fileName;  // for the title, as it is shown
};

// Shows the candidates on the device; Enter on one opens it in a field, where Enter takes the
// text as it then stands. Nothing when the user leaves with Esc (in the list or the field) or
// the field is left empty. The device is used only for the call; the grid is the console's.
std::optional<std::u32string> ChooseOnConsole(ConsoleDevice& device, const TakeChoice& choice);
