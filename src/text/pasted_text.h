// What a paste from the terminal becomes: its text (UTF-8, as the terminal sent it) in lines of
// characters a saying can hold, in the encoding of the field or list it goes into.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

// The pasted text split at its line ends (CR LF, LF or CR), each line in `encoding`: a tab
// becomes a blank; a control character (C0, DEL, C1) is dropped alone, never taking what follows
// it; a character the encoding has no form of is dropped and counted in `dropped`. Lines that
// are empty once cleaned are left out: a blank line is no saying.
struct PastedLines {
  std::vector<std::string> lines{};
  std::size_t dropped = 0;
};
PastedLines SplitPaste(std::string_view utf8, Encoding encoding);
