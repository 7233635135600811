// Code page 437: the glyph each byte shows as, and the byte a typed character stands for.
#pragma once
#include <cstdint>

// The Unicode code point shown for a CP437 byte. NUL shows as a blank, codes 1-31 and 127 as
// their graphic glyphs; no entry is a C0, DEL or C1 control, so no byte reaches a terminal raw.
char32_t Cp437ToUnicode(uint8_t byte);

// The CP437 byte of a Unicode character; false when CP437 has none. Plain ASCII 32-126 maps to
// itself; a NUL or control character is refused.
bool UnicodeToCp437(char32_t codePoint, uint8_t& byte);
