// Text-buffer services: where the text of a file image in memory (lines ending in CR LF, perhaps
// a Ctrl-Z, then NULs) ends. They leave DosError alone.
#pragma once

#include <cstdint>

// Offset of the last byte that is not NUL among the first length bytes (length >= 1), or the
// one before it when that byte is Ctrl-Z; 0 when all are NUL; never below 0.
int64_t TextLastIndex(const uint8_t* buffer, int64_t length);
