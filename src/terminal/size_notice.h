// The notice a terminal too small for the screen shows until it is made larger: what size the
// program needs, how to leave, and that nothing else happens until then.
#pragma once

#include <string>
#include <vector>

// The notice for a screen of 80 columns by `neededRows`, laid out for a terminal of `columns` x
// `lines`: one sentence a line where it fits, words wrapped (and a word longer than a line cut)
// where not, and only the lines the terminal has. Nothing for a terminal without a column or
// a line.
std::vector<std::string> SizeNotice(int neededRows, int columns, int lines);
