// The four boxes that carry every message and question: drawn centred with DrawWindow, one line
// of text. None saves or restores the screen; callers do. None uses the mouse.
#pragma once

#include <string>

// Left column of a box of inner width W centred on column c: c - W/2 rounded half to even.
int BoxLeft(int centre, int width);

// A note that does not wait; it stays on the screen until the caller restores it.
void InfoBox(const std::string& message, std::string& title, int attr, int blinkMode);
// An error in bright white on red with "[Press Any Key]"; any key ends it and is used up.
void MessageBox(const std::string& message, std::string& title);
// A prompt and a one-line field below it. buffer comes padded to the field width with the text to
// start with and returns the text as left (trailing rest cut); exitKey 13 or 27 (0 for an empty
// buffer).
void PromptBox(const std::string& prompt, std::string& buffer, int& frameStyle, int foreground,
               int background, int promptAttr, int fieldAttr, int classes, int titleColor,
               std::string& title, int& explode, int& shadow, int noRetraceWait, int& exitKey);
// A question; waits for a key whose upper-cased character is one of validKeys and returns it.
void ConfirmBox(const std::string& validKeys, const std::string& message, std::string& title,
                int attr, int blinkMode, std::string& answer);
