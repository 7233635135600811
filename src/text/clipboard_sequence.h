// The terminal's clipboard sequence (OSC 52): what asks a terminal, through ssh and tmux too, to
// put a text on the system clipboard. A terminal never answers it.
#pragma once

#include <string>
#include <string_view>

// The sequence that puts utf8 on the clipboard: ESC ] 52 ; c ; the text in base64, then BEL.
std::string ClipboardSequence(std::string_view utf8);
