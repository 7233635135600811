// Sayings between a tag file's encoding and the locale's: what the commands print, and the texts
// they are given on the command line or on standard input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

// How the locale writes characters: UTF-8, or another character set reached through the C
// library's conversion (the C locale's is ASCII).
enum class Charset : uint8_t { kUtf8, kLocale };

// The charset of the locale the process has set (setlocale).
Charset LocaleCharset();

// Appends the saying as the editor shows it, in the charset: each character as its code point,
// control characters as their CP437 glyphs (so no byte of a file acts on a terminal, and a
// saying stays one line), and '?' for a character the charset cannot write.
void AppendShown(std::string& out, std::string_view saying, Encoding encoding, Charset charset);

// The characters of a text written in the charset. False when it holds a byte sequence that is
// no character there; `out` then holds those before it.
bool DecodeLocaleText(std::string_view text, Charset charset, std::u32string& out);

// The bytes of the characters in a tag file's encoding, into `out` (replaced). A CP437 file holds
// the characters that have a glyph there, and control characters as their own bytes; a UTF-8 file
// holds every character. Neither holds NUL, LF or CR, which end lines. False when a character
// cannot be held: it is then in `refused`.
bool EncodeForFile(std::u32string_view chars, Encoding encoding, std::string& out,
                   char32_t& refused);

// The text, in the encoding `from`, in the encoding `to` (into `out`, replaced), by the rules of
// EncodeForFile; a byte that is no character of a UTF-8 text stands for U+FFFD. False with the
// character in `refused` when `to` cannot hold one.
bool Transcode(std::string_view text, Encoding from, Encoding to, std::string& out,
               char32_t& refused);

// "CP437" or "UTF-8".
const char* EncodingName(Encoding encoding);

// The encoding of a new tag file that must hold these texts: the forced one when given, else
// CP437 (the format of new files) when it holds every character of them, else UTF-8.
Encoding NewFileEncoding(std::optional<Encoding> forced, const std::vector<std::u32string>& texts);

// Bytes that are no text in the locale, for a message: printable ASCII as it is, every other
// byte as \xNN, so that nothing of them acts on a terminal.
std::string ShowBytes(std::string_view bytes);

// A character for a message: itself when the charset can write it, else U+XXXX.
std::string ShowChar(char32_t codePoint, Charset charset);
