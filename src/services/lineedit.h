// The one-line field editor: edits a fixed-width field in place on the screen. Its settings
// (EditSettings in the console state) persist between fields until changed.
#pragma once

#include <string>

#include "services/text.h"

// Character class bits of EditField's classes argument (low byte only; -1 acts as 255).
constexpr int kClassLetters = 1;
constexpr int kClassDigits = 2;
constexpr int kClassOtherPrintable = 4;  // 33-126 other than letters and digits
constexpr int kClassHigh = 16;           // 128-255
constexpr int kClassBlank = 32;

// fillChar becomes the first character of fillChar (empty keeps it); the four flags are stored.
void SetEditOptions(const std::string& fillChar, int exitOnExtended, int beepOnInvalid,
                    int beepAtEnd, int noRetraceWait);
// startPos: 1-based start of the cursor, 0 after the text. exitWhenFull: end once the field fills.
void SetEditStart(int startPos, int exitWhenFull);
// Stores the sign of caseMode (1 upper, -1 lower, 0 as typed) and whether Tab ends the edit.
void SetEditCase(int caseMode, int exitOnTab);

// Edits buffer (its length is the field width) at the cursor position. The text is the first
// `length` characters. Returns the new text length in `length` and in exitKey 13 (Enter), 27
// (Esc), 9 (Tab with exitOnTab), 0 (field full with exitWhenFull), or minus the scan code of an
// extended key with exitOnExtended. An empty buffer returns at once with exitKey 0. A length
// outside 0 to the width is taken as the nearer bound, and a startPos past the text puts the
// cursor after the text; cells past column 80 are not drawn.
void EditField(std::string& buffer, int& length, int classes, int mustFill, int attr, int& exitKey);

// One edit of a field, as a record: what the caller sets and what the edit writes back.
struct FieldEdit {
  std::string text;  // in: the text to start with; out: the text as the user left it
  int width = 0;     // the columns the field takes on the screen, from the cursor position
  // False: the field holds at most `width` columns of text, by the rules of EditField. True:
  // the text may be longer than the field and grow without limit; it scrolls sideways in the
  // field as the cursor moves, with a mark at an edge where it goes on beyond it.
  bool scrolls = false;
  Encoding encoding = Encoding::kCp437;  // of the text, and of what typing puts into it
  int classes = 255;
  int mustFill = 0;
  int attr = 7;
  int exitKey = 0;  // out: as EditField's
};
// Edits the field at the cursor position with the settings of EditSettings, counting characters
// and columns of its encoding, never bytes: a character is never split. A character typed as
// text (PcKey::text) is inserted as itself whatever its code, or refused with the bell when the
// encoding has no such character.
void EditField(FieldEdit& edit);
