// Reading the grid back as a terminal shows it, for tests of text in either encoding: CP437 cells
// as their glyphs and the characters of UTF-8 text as themselves, all as UTF-8.
#pragma once

#include <string>

// Row `row`, columns first..last: a wide character once (its right-hand cell adds nothing), a
// base with its marks whole, a NUL cell as a blank.
std::string RowGlyphs(int row, int first = 1, int last = 80);
