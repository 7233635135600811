// Character sets beside CP437 and UTF-8, through the C library's converter (iconv): a tag file or
// an import source in one of them (--encoding=latin1, iso-8859-15, cp1252, koi8-r, ...) is held
// as UTF-8 while it is read and edited, and written back in its own character set.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "text/text.h"

// An encoding the user names: CP437 or UTF-8 themselves, or another character set, whose text
// is held as UTF-8.
struct NamedEncoding {
  // An encoding the program holds as it is stored (CP437, UTF-8) converts to this.
  NamedEncoding(Encoding held = Encoding::kUtf8, std::string charsetName = "")
      : encoding(held), charset(std::move(charsetName)) {}
  Encoding encoding;    // how the text is held
  std::string charset;  // the converter's name of the bytes on disk; "" when held as they are
  bool operator==(const NamedEncoding&) const = default;
};

// What --encoding=NAME names: CP437 (cp437, ibm437, 437) or UTF-8 (utf-8, utf8) in any case, or
// any other character set the converter can both read and write; nothing for a name it does not
// know.
std::optional<NamedEncoding> EncodingNamed(std::string_view name);

// The charset's name for a message or a table: as given, in capitals.
std::string CharsetShownName(std::string_view charset);

// The bytes, text in the charset, as UTF-8 into `out` (replaced). False when some bytes are no
// character there: `badAt` is then the offset of the first.
bool CharsetToUtf8(std::string_view bytes, const std::string& charset, std::string& out,
                   std::size_t& badAt);

// Writes UTF-8 text in a charset a piece at a time, its state kept from one piece to the next,
// so that a charset with shifts or a byte-order mark writes the pieces as one text.
class CharsetWriter {
 public:
  explicit CharsetWriter(const std::string& charset);
  ~CharsetWriter();
  CharsetWriter(const CharsetWriter&) = delete;
  CharsetWriter& operator=(const CharsetWriter&) = delete;

  // The piece in the charset, into `out` (replaced). False when it holds a character the charset
  // has not (or bytes that are no UTF-8): `refused` is then that character (U+FFFD for bytes).
  bool Convert(std::string_view utf8, std::string& out, char32_t& refused);
  // What ends the text (the return to the first shift state), into `out` (replaced).
  void Finish(std::string& out);

 private:
  void* handle_;  // iconv_t
};
