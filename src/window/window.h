// The window engine: a frame around an inner rectangle, the inside blanked, a title on the top
// line, a shadow, and an optional growth out of the centre. It only draws.
#pragma once

#include <string>

// Draws the window around rows top..bottom, columns left..right (the frame lies one cell
// outside). frameStyle 0-6 (any other value is drawn and written back as 0); frameGlyph is the
// character of style 6. The frame takes MakeAttr(foreground, background); the title text takes
// MakeAttr(titleColor, background) unless titleColor is -1, and is shown only when it fits, never
// cut. explode -1 grows the window out of its centre. On return title is "", shadow and explode 0.
void DrawWindow(int top, int left, int bottom, int right, int& frameStyle,
                const std::string& frameGlyph, int foreground, int background, int& explode,
                int& shadow, int titleColor, std::string& title);
