// The screen file the build made from the picture, as tests find it.
#pragma once

#include <string>

// Its path.
std::string BuiltScreenFile();
// Row `row` of its picture, columns first..last: the characters as CP437 bytes, NUL as a blank.
std::string ScreenFileRow(int row, int first = 1, int last = 80);
