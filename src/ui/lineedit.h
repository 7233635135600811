// The one-line field editor: edits a field of text in place on the screen, in either encoding
// of a tag file. Its settings (EditSettings in the console state) persist between fields until
// changed.
#pragma once

#include <string>

#include "text/text.h"

// Character class bits of the classes argument (low byte only; -1 acts as 255).
constexpr int kClassLetters = 1;  // A-Z and a-z
constexpr int kClassDigits = 2;
constexpr int kClassOtherPrintable = 4;  // 33-126 other than letters and digits
// The CP437 glyphs of bytes 1-31 and 127 (a typed or pasted arrow, note or face): only a key
// that arrives as text can type them, and a field that allows every class takes them.
constexpr int kClassControlGlyph = 8;
constexpr int kClassHigh = 16;  // CP437 128-255; in UTF-8 every character beyond ASCII
constexpr int kClassBlank = 32;

// fillChar becomes the first character of fillChar (empty keeps it); the four flags are stored.
void SetEditOptions(const std::string& fillChar, int exitOnExtended, int beepOnInvalid,
                    int beepAtEnd, int noRetraceWait);
// startPos: 1-based start of the cursor, 0 after the text. exitWhenFull: end once the field fills.
void SetEditStart(int startPos, int exitWhenFull);
// Stores the sign of caseMode (1 upper, -1 lower, 0 as typed) and whether Tab ends the edit.
void SetEditCase(int caseMode, int exitOnTab);

// One edit of a field, as a record: what the caller sets and what the edit writes back.
struct FieldEdit {
  std::string text;  // in: the text to start with; out: the text as the user left it
  int width = 0;     // the columns the field takes on the screen, from the cursor position
  // False: the field holds at most `width` columns of text (a longer text given is cut to the
  // characters that fit). True: the text has no limit but memory; it scrolls sideways in the
  // field as the cursor moves, with kMoreLeftMark / kMoreRightMark in an edge column where it
  // goes on beyond it.
  bool scrolls = false;
  Encoding encoding = Encoding::kCp437;  // of the text, and of what typing puts into it
  int classes = 255;
  int mustFill = 0;  // the edit ends only once the text fills `width` columns
  int attr = 7;
  // out: 13 (Enter), 27 (Esc), 9 (Tab with exitOnTab), 0 (the text filled the field with
  // exitWhenFull, or a width of 0), or minus the scan code of an extended key that ended the
  // edit with exitOnExtended.
  int exitKey = 0;
};
// Edits the field at the cursor position with the settings of EditSettings; the cursor starts
// at character startPos (counted from 1; 0 or past the text: after the text). The cursor, Del,
// Backspace, the word moves and Ctrl+End count characters and columns of the encoding (a wide
// character takes two), never bytes: a character is never split. A key that arrives as text
// (PcKey::text) is typed as that character whatever its code, or refused with the bell, always,
// when the encoding has no such character; control keys act as the editor's keys. Alt keys
// never end the edit. The field shows the text followed by the fill character. Each key costs
// work in proportion to the field's width, besides moving the bytes after the cursor.
void EditField(FieldEdit& edit);

// The same edit on a fixed buffer of CP437 text, kept for callers that hold one: the field is as
// wide as `buffer`, the text its first `length` bytes (a length outside 0 to the width is taken
// as the nearer bound). On return the text stands at the start of buffer and `length` holds its
// size; positions the text gave up during the edit hold blanks and the rest of the buffer stays.
// An empty buffer returns at once with exitKey 0.
void EditField(std::string& buffer, int& length, int classes, int mustFill, int attr, int& exitKey);
