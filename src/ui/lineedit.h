// The one-line field editor: edits a field of text in place on the screen, in either encoding
// of a tag file, with the settings its caller gives for that field.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
// A letter of any script beyond ASCII (a CP437 letter among 128-255, a UTF-8 letter of any
// script): with kClassLetters, the letters of every language.
constexpr int kClassOtherLetters = 64;

// How one field behaves. A caller that edits several fields alike passes the same settings.
struct EditSettings {
  uint8_t fillChar = '_';       // shown in the field's columns after the text
  bool exitOnExtended = false;  // an extended key the editor does not handle ends the edit
  bool beepOnInvalid = false;   // a refused key or character sounds the bell
  bool beepAtEnd = false;       // typing past the last column of a fixed field sounds the bell
  int startPos = 0;             // 1-based start of the cursor; 0 puts it after the text
  bool exitWhenFull = false;    // the edit ends as soon as the text fills the field
  int caseMode = 0;             // above 0 turns typed a-z upper, below 0 A-Z lower, 0 keeps them
  bool exitOnTab = false;       // Tab ends the edit
};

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
  EditSettings settings{};
  // The text is offered: the first character typed replaces it whole, while a cursor or editing
  // key keeps it to edit and Enter takes it as it is.
  bool offered = false;
  // Where the field says whether typing inserts or overwrites ("Insert" or "Overwrite", in
  // attr), as it starts and whenever that changes; row 0 says nothing.
  int modeRow = 0, modeCol = 0;
  // A paste goes in at the cursor as text (SplitPaste: a tab a blank, control characters
  // dropped), whatever the insert state. Of a paste of several lines, false joins the lines with
  // blanks; true takes the first into the field and ends the edit as Enter does, with the others
  // in pastedLines (out).
  bool linesApart = false;
  std::vector<std::string> pastedLines{};
  // When set, asked for a typed character that `encoding` has no form for: it returns the
  // encoding the text goes on in. UTF-8 after a CP437 field (the caller has made its list UTF-8)
  // turns the field's text into UTF-8 and types the character; the same encoding refuses it.
  std::function<Encoding(char32_t)> widen{};
  // out: 13 (Enter), 27 (Esc), 9 (Tab with exitOnTab), 0 (the text filled the field with
  // exitWhenFull, or a width of 0), or minus the scan code of an extended key that ended the
  // edit with exitOnExtended.
  int exitKey = 0;
};
// Edits the field at the cursor position with edit.settings; the cursor starts
// at character startPos (counted from 1; 0 or past the text: after the text). The cursor, Del,
// Backspace, the word moves and Ctrl+End count characters and columns of the encoding (a wide
// character takes two), never bytes: a character is never split. A key that arrives as text
// (PcKey::text) is typed as that character whatever its code, or refused with the bell, always,
// when the encoding has no such character; control keys act as the editor's keys. Alt keys
// never end the edit. The field shows the text followed by the fill character. Each key costs
// work in proportion to the field's width, besides moving the bytes after the cursor.
void EditField(FieldEdit& edit);
