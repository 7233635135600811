// Text in the encoding of its tag file: CP437 bytes, one character a byte, or UTF-8. These
// services step through a text by characters, measure it in screen columns, fold its case and
// encode typed characters, the same way whatever the locale: everything that edits, shows,
// searches or sorts a saying counts characters and columns through them, never bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class Encoding : uint8_t { kCp437, kUtf8 };

// ---- Unicode character data ----

// The columns a character takes on the screen: 0 for a mark that joins the character before it,
// 2 for a wide one, else 1. Control characters take 1: they show as their CP437 glyphs.
int CharColumns(char32_t codePoint);
// True for a character that takes no column (a mark, a format character, a Hangul vowel or
// final): it joins the character before it. Faster than CharColumns.
bool JoinsPrevious(char32_t codePoint);
// The character's case fold: two characters that differ only in case fold to the same one (the
// upper-case letter where there is one, so that a-z fold to A-Z as in a CP437 text).
char32_t FoldCase(char32_t codePoint);
// True for a letter of any script (for the sort key, which starts at the first letter).
bool IsLetterChar(char32_t codePoint);

// ---- UTF-8 ----

// The code point at text[at] (at < text.size()) and in `length` its byte count; a byte that
// starts no valid sequence decodes as U+FFFD with length 1.
char32_t DecodeUtf8(std::string_view text, std::size_t at, std::size_t& length);
// Appends the UTF-8 bytes of a code point (U+FFFD for one that is not a character).
void AppendUtf8(std::string& out, char32_t codePoint);
// The number of bytes before the first byte of 80h or above (text.size() when there is none):
// an ASCII text is one character a byte in either encoding. Fast on long texts.
std::size_t AsciiPrefix(std::string_view text);
// True when every byte belongs to a valid sequence (no overlong form, surrogate or value past
// U+10FFFF).
bool IsValidUtf8(std::string_view text);
// True when text is valid UTF-8 and holds at least one sequence of more than one byte: such a
// file is read as UTF-8, every other one as CP437.
bool LooksLikeUtf8(std::string_view text);

// ---- Characters of a text ----

// One character of a text: where its bytes start, how many there are and its columns. A CP437
// character is one byte of one column; a UTF-8 one is a base with the marks that join it (a
// mark with nothing before it to join is a character of one column of its own).
struct TextChar {
  std::size_t at = 0;
  std::size_t size = 0;
  int columns = 0;
};

// The character that starts at byte `at` (which must be less than text.size()).
TextChar NextChar(std::string_view text, std::size_t at, Encoding encoding);
// The character that ends at byte `at` (0 < at <= text.size(), at the end of a character): the
// one the cursor steps back over. Only the bytes just before `at` are read.
TextChar PrevChar(std::string_view text, std::size_t at, Encoding encoding);
// Every character of the text, in order.
std::vector<TextChar> SplitChars(std::string_view text, Encoding encoding);
// The number of characters of the text.
std::size_t CharCount(std::string_view text, Encoding encoding);
// The columns of the whole text.
int64_t TextColumns(std::string_view text, Encoding encoding);
// The bytes of the longest beginning of text that takes at most `columns` columns, never
// splitting a character.
std::size_t BytesFitting(std::string_view text, int64_t columns, Encoding encoding);

// The bytes that stand for the typed character in the encoding, into `out` (replaced): its
// UTF-8, or its CP437 byte. False, with `out` empty, when the encoding has no such character;
// CP437 has none for the glyphs of LF and CR (10 and 13), which end the lines of a tag file,
// and neither encoding takes a control character (C0, DEL, C1), a surrogate or a value past
// U+10FFFF: a saying holds characters, never a line end or a terminal control.
bool EncodeChar(char32_t codePoint, Encoding encoding, std::string& out);

// The CP437 text as UTF-8: every byte of 80h or above becomes its glyph's character; ASCII,
// control bytes included, stays as it is (a UTF-8 text shows a control byte as the same glyph).
std::string Cp437AsUtf8(std::string_view text);

// The code point a character shows as: a CP437 byte's glyph, or a UTF-8 character's base.
char32_t CharCodePoint(std::string_view text, const TextChar& ch, Encoding encoding);
