// Copying a saying to the system clipboard, for the editor's C and `pick --copy`: the terminal's
// clipboard sequence (which works through ssh and tmux), and the desktop's own tools where a
// display is set.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

// A saying as the clipboard takes it: UTF-8, a CP437 saying's bytes as the characters they show.
std::string ClipboardText(std::string_view saying, Encoding encoding);

// Gives utf8 to each desktop tool that is there for a display that is set: wl-copy when
// WAYLAND_DISPLAY is set, xclip (its clipboard selection) when DISPLAY is; a tool is looked up on
// PATH, reads the text on its standard input and writes nothing to the terminal. The names of
// those that took it (ran and ended with 0), in that order.
std::vector<std::string> CopyWithTools(std::string_view utf8);

// Writes the clipboard sequence for utf8 to the process's terminal (/dev/tty), never to standard
// output; false when there is no terminal to write to.
bool CopyToTerminal(std::string_view utf8);

// What a copy reached, for a message: "the terminal (OSC 52) and wl-copy", "xclip", or "" when
// nothing took it.
std::string CopiedWhere(bool terminal, const std::vector<std::string>& tools);
