#include "taglist/locale_text.h"

#include <langinfo.h>

#include <array>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <utility>

#include "text/cp437.h"

namespace {

constexpr char32_t kStandIn = 0xFFFD;

// What the locale shows for each CP437 byte, in UTF-8: made once, so that a million sayings
// cost a table look-up a byte.
const std::array<std::string, 256>& Cp437Utf8() {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> made;
    for (int b = 0; b < 256; ++b) AppendUtf8(made[b], Cp437ToUnicode(static_cast<uint8_t>(b)));
    return made;
  }();
  return table;
}

bool IsC1(char32_t codePoint) {
  return codePoint >= 0x80 && codePoint < 0xA0;
}

bool IsControl(char32_t codePoint) {
  return codePoint < 0x20 || codePoint == 0x7F || IsC1(codePoint);
}

// The code point a character of a file shows as: controls as the glyphs of their bytes, the C1
// controls (which a terminal may act on) as the stand-in.
char32_t Shown(char32_t codePoint) {
  if (codePoint < 0x20 || codePoint == 0x7F) return Cp437ToUnicode(static_cast<uint8_t>(codePoint));
  if (IsC1(codePoint)) return kStandIn;
  return codePoint;
}

// Appends the character in the locale's charset; false when it has none for it.
bool AppendInLocale(std::string& out, char32_t codePoint) {
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  const std::size_t size = std::wcrtomb(bytes, static_cast<wchar_t>(codePoint), &state);
  if (size == static_cast<std::size_t>(-1)) return false;
  out.append(bytes, size);
  return true;
}

bool AppendIn(std::string& out, char32_t codePoint, Charset charset) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
    return true;
  }
  if (charset == Charset::kUtf8) {
    AppendUtf8(out, codePoint);
    return true;
  }
  return AppendInLocale(out, codePoint);
}

void AppendEscaped(std::string& out, unsigned byte) {
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
  out += escaped;
}

void AppendCodeName(std::string& out, char32_t codePoint) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codePoint));
  out += name;
}

}  // namespace

Charset LocaleCharset() {
  const char* codeset = nl_langinfo(CODESET);
  if (codeset != nullptr &&
      (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0))
    return Charset::kUtf8;
  // The C locale's charset is ASCII, which would refuse every letter beyond it: there the
  // commands read and write UTF-8, as the other tools of a UTF-8 system do.
  const char* ctype = std::setlocale(LC_CTYPE, nullptr);
  if (ctype == nullptr || std::strcmp(ctype, "C") == 0 || std::strcmp(ctype, "POSIX") == 0)
    return Charset::kUtf8;
  return Charset::kLocale;
}

std::string CharsetName(Charset charset) {
  if (charset == Charset::kUtf8) return "UTF-8";
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && *codeset != '\0' ? codeset : "ASCII";
}

bool AppendShown(std::string& out, std::string_view saying, Encoding encoding, Charset charset) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(saying.data());
  if (encoding == Encoding::kCp437 && charset == Charset::kUtf8) {
    const auto& table = Cp437Utf8();
    for (std::size_t i = 0; i < saying.size(); ++i) {
      const uint8_t byte = bytes[i];
      if (byte >= 0x20 && byte < 0x7F) {
        out += static_cast<char>(byte);
      } else {
        out += table[byte];
      }
    }
    return true;
  }
  for (std::size_t at = 0; at < saying.size();) {
    // Printable ASCII is itself in both encodings and every charset: most text is nothing else.
    std::size_t ascii = at;
    while (ascii < saying.size() && bytes[ascii] >= 0x20 && bytes[ascii] < 0x7F) ++ascii;
    if (ascii > at) {
      out.append(saying.substr(at, ascii - at));
      at = ascii;
      continue;
    }
    char32_t codePoint = 0;
    std::size_t length = 1;
    if (encoding == Encoding::kCp437) {
      codePoint = Cp437ToUnicode(bytes[at]);
    } else if (bytes[at] >= 0x20 && bytes[at] < 0x7F) {
      codePoint = bytes[at];
    } else {
      codePoint = Shown(DecodeUtf8(saying, at, length));
    }
    at += length;
    if (!AppendIn(out, codePoint, charset)) return false;
  }
  return true;
}

std::string ShownMessage(std::string_view utf8, Charset charset) {
  std::string shown;
  shown.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    std::size_t length = 0;
    const char32_t codePoint = DecodeUtf8(utf8, at, length);
    if ((codePoint == kStandIn && length == 1) || IsControl(codePoint)) {
      for (std::size_t k = 0; k < length; ++k)
        AppendEscaped(shown, static_cast<unsigned char>(utf8[at + k]));
    } else if (!AppendIn(shown, codePoint, charset)) {
      AppendCodeName(shown, codePoint);
    }
    at += length;
  }
  return shown;
}

bool DecodeLocaleText(std::string_view text, Charset charset, std::u32string& out) {
  out.clear();
  if (charset == Charset::kUtf8) {
    for (std::size_t at = 0; at < text.size();) {
      std::size_t length = 0;
      const char32_t codePoint = DecodeUtf8(text, at, length);
      // A byte that starts no valid sequence decodes as U+FFFD of one byte; U+FFFD itself has 3.
      if (codePoint == kStandIn && length == 1) return false;
      out += codePoint;
      at += length;
    }
    return true;
  }
  std::mbstate_t state{};
  for (std::size_t at = 0; at < text.size();) {
    wchar_t wide = 0;
    const std::size_t length = std::mbrtowc(&wide, text.data() + at, text.size() - at, &state);
    if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2))
      return false;
    out += static_cast<char32_t>(wide);
    at += length == 0 ? 1 : length;
  }
  return true;
}

namespace {

// Appends one character in a tag file's encoding, by the rules of EncodeForFile; false when the
// encoding cannot hold it.
bool AppendForFile(std::string& out, char32_t codePoint, Encoding encoding, std::string& one) {
  if (codePoint == 0 || codePoint == U'\n' || codePoint == U'\r') return false;
  if (encoding == Encoding::kCp437 && (codePoint < 0x20 || codePoint == 0x7F)) {
    // The byte itself, which the file shows as its glyph: what the glyph would be typed as.
    out += static_cast<char>(codePoint);
    return true;
  }
  if (!EncodeChar(codePoint, encoding, one)) return false;
  out += one;
  return true;
}

}  // namespace

bool EncodeForFile(std::u32string_view chars, Encoding encoding, std::string& out,
                   char32_t& refused) {
  out.clear();
  std::string one;
  for (const char32_t codePoint : chars) {
    if (!AppendForFile(out, codePoint, encoding, one)) {
      refused = codePoint;
      return false;
    }
  }
  return true;
}

std::string ShowChar(char32_t codePoint) {
  std::string shown;
  if (IsControl(codePoint) || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint < 0xE000)) {
    AppendCodeName(shown, codePoint);
  } else {
    AppendUtf8(shown, codePoint);
  }
  return shown;
}

Encoding NewFileEncoding(const std::optional<NamedEncoding>& forced,
                         const std::vector<std::u32string>& texts) {
  if (forced) return forced->encoding;
  std::string bytes;
  char32_t refused = 0;
  for (const std::u32string& text : texts)
    if (!EncodeForFile(text, Encoding::kCp437, bytes, refused)) return Encoding::kUtf8;
  return Encoding::kCp437;
}

const char* EncodingName(Encoding encoding) {
  return encoding == Encoding::kUtf8 ? "UTF-8" : "CP437";
}

std::string FormatEncodingName(const TextFormat& format) {
  return format.charset.empty() ? EncodingName(format.encoding) : CharsetShownName(format.charset);
}

bool EncodeForFormat(std::u32string_view chars, const TextFormat& format, std::string& out,
                     char32_t& refused) {
  if (!EncodeForFile(chars, format.encoding, out, refused)) return false;
  if (format.charset.empty()) return true;
  std::string inCharset;
  return CharsetWriter(format.charset).Convert(out, inCharset, refused);
}

bool Transcode(std::string_view text, Encoding from, Encoding to, std::string& out,
               char32_t& refused) {
  out.clear();
  out.reserve(text.size());
  std::string one;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  for (std::size_t at = 0; at < text.size();) {
    const uint8_t byte = bytes[at];
    // Printable ASCII is the same in both encodings: most text is nothing else.
    if (byte >= 0x20 && byte < 0x7F) {
      out += static_cast<char>(byte);
      ++at;
      continue;
    }
    if (byte < 0x80 && byte != 0 && byte != '\n' && byte != '\r') {
      // A control byte is a glyph of its file: CP437's has its character, UTF-8's stays a byte.
      if (from == Encoding::kCp437 && to == Encoding::kUtf8) {
        AppendUtf8(out, Cp437ToUnicode(byte));
      } else {
        out += static_cast<char>(byte);
      }
      ++at;
      continue;
    }
    std::size_t length = 1;
    char32_t codePoint = byte;
    if (byte >= 0x80 && from == Encoding::kCp437) {
      codePoint = Cp437ToUnicode(byte);
      if (to == Encoding::kCp437) {
        out += static_cast<char>(byte);
        ++at;
        continue;
      }
    } else if (byte >= 0x80) {
      codePoint = DecodeUtf8(text, at, length);
      if (to == Encoding::kUtf8 && !(codePoint == kStandIn && length == 1)) {
        out.append(text.substr(at, length));
        at += length;
        continue;
      }
    }
    if (!AppendForFile(out, codePoint, to, one)) {
      refused = codePoint;
      return false;
    }
    at += length;
  }
  return true;
}

std::string ShowBytes(std::string_view bytes) {
  std::string shown;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else {
      AppendEscaped(shown, byte);
    }
  }
  return shown;
}

namespace {

constexpr std::size_t kMostPlacesNamed = 5;

}  // namespace

void Unwritable::Add(std::string place) {
  ++count;
  if (places.size() < kMostPlacesNamed) places.push_back(std::move(place));
}

std::string UnwritableMessage(const Unwritable& unwritable, Charset charset) {
  std::string message = std::to_string(unwritable.count) +
                        (unwritable.count == 1 ? " saying cannot" : " sayings cannot") +
                        " be written in " + CharsetName(charset) + ", the locale's character set (";
  for (std::size_t k = 0; k < unwritable.places.size(); ++k)
    message += (k > 0 ? ", " : "") + unwritable.places[k];
  if (unwritable.count > unwritable.places.size())
    message += " and " + std::to_string(unwritable.count - unwritable.places.size()) + " more";
  return message +
         "); nothing was written: a UTF-8 locale (such as LC_ALL=C.UTF-8) writes every character";
}
