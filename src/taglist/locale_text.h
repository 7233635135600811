// Sayings between a tag file's encoding and the locale's: what the commands print, and the texts
// they are given on the command line or on standard input. Everything a command writes, sayings,
// file names and messages alike, goes through AppendShown or ShownMessage, so no byte of a file
// or a name ever reaches a terminal as a control.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "taglist/taglist.h"
#include "text/charset.h"
#include "text/text.h"

// How the commands write characters: UTF-8, or another character set reached through the C
// library's conversion for the locale.
enum class Charset : uint8_t { kUtf8, kLocale };

// The charset of the locale the process has set (setlocale): UTF-8 in a UTF-8 locale and in the
// C or POSIX locale (what cron, systemd and `env -i` give), the locale's own otherwise.
Charset LocaleCharset();
// The name of the charset for a message: "UTF-8", or the locale's ("ISO-8859-1").
std::string CharsetName(Charset charset);

// The one safe printer of sayings. Appends the saying in the charset as the editor shows it:
// each character as its code point, control characters (C0 and DEL) as their CP437 glyphs, so
// that a saying stays one line and no byte acts on a terminal, and C1 controls as U+FFFD. False
// when the charset has no character for one of them: `out` then holds those before it, and the
// caller says so (a saying is never shown with a character replaced).
bool AppendShown(std::string& out, std::string_view saying, Encoding encoding, Charset charset);

// A message, built in UTF-8, in the charset: control characters and bytes that are no UTF-8 as
// \xNN, every character the charset cannot write as U+XXXX. A message is never refused.
std::string ShownMessage(std::string_view utf8, Charset charset);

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
// EncodeForFile; a control byte stays the byte it is, a glyph of the file, except that a CP437
// one becomes the character of its glyph in UTF-8. A byte that is no character of a UTF-8 text
// stands for U+FFFD. False with the character in `refused` when `to` cannot hold one.
bool Transcode(std::string_view text, Encoding from, Encoding to, std::string& out,
               char32_t& refused);

// "CP437" or "UTF-8".
const char* EncodingName(Encoding encoding);
// The name of a file's encoding: its charset's when it names one ("LATIN1"), else EncodingName.
std::string FormatEncodingName(const TextFormat& format);

// EncodeForFile in the file's format: a file in a charset the user named also refuses the
// characters that charset has not.
bool EncodeForFormat(std::u32string_view chars, const TextFormat& format, std::string& out,
                     char32_t& refused);

// The encoding of a new tag file that must hold these texts: the forced one when given, else
// CP437 (the format of new files) when it holds every character of them, else UTF-8.
Encoding NewFileEncoding(const std::optional<NamedEncoding>& forced,
                         const std::vector<std::u32string>& texts);

// Bytes that are no text in the locale, for a message: printable ASCII as it is, every other
// byte as \xNN, so that nothing of them acts on a terminal.
std::string ShowBytes(std::string_view bytes);

// A character for a message, in UTF-8: itself, or U+XXXX for a control character.
std::string ShowChar(char32_t codePoint);

// The sayings a command could not write in the locale's charset: how many, and the places of the
// first few ("FILE:LINE").
struct Unwritable {
  std::size_t count = 0;
  std::vector<std::string> places;

  void Add(std::string place);
};

// "N sayings cannot be written in CHARSET, the locale's character set (PLACES); nothing was
// written: a UTF-8 locale (such as LC_ALL=C.UTF-8) writes every character".
std::string UnwritableMessage(const Unwritable& unwritable, Charset charset);
