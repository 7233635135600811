// What the commands make of text that is not a tag file: fortune files (records between lines of
// a lone "%", as strfile reads them) and plain lists, Unix text whose control characters are
// cleaned out of the sayings, where a tag file's control bytes are the glyphs of its characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/text.h"

// True for a name that ends in ".TAG" (any case): always a tag file, whose lines are sayings,
// even a line of a lone "%".
bool IsTagFileName(std::string_view path);
// True when a file of this name has a strfile index beside it (NAME.dat).
bool HasStrfileIndex(const std::string& path);

// Into `out` (replaced), the line with its control characters cleaned: a backspace overstrike
// (`_` BS X, X BS `_`, X BS X: bold and underline on a printer) becomes its letter, a tab a
// blank, and every other control character (C0, DEL and, in UTF-8, C1) goes. False, with `out`
// untouched, when the line holds none.
bool CleanControls(std::string_view line, Encoding encoding, std::string& out);

// Appends the line without blanks (and NULs) at its ends, NULs inside as blanks, after one blank
// when the saying so far holds text: how the lines of a record make one saying.
void AppendRecordLine(std::string& saying, std::string_view line);
