/*
 * Converts text between CP437, UTF-8 and the locale's character set, with Unicode code points as
 * the step between. For output, AppendShown turns a saying's bytes into code points and writes
 * them through AppendUtf8 or AppendInLocale. For input, DecodeLocaleText gives code points that
 * EncodeForFile turns into a file's bytes; EncodeForFile and Transcode share AppendForFile, so one
 * set of rules decides what a file can hold. Nothing is kept between calls but the CP437 table,
 * built on first use.
 */
#include "cli/locale_text.h"

#include <langinfo.h>

#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "text/cp437.h"

namespace {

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

// The code point a character of a file shows as: controls as the glyphs of their bytes, the C1
// controls (which a terminal may act on) as '?'.
char32_t Shown(char32_t codePoint) {
  if (codePoint < 0x20 || codePoint == 0x7F) return Cp437ToUnicode(static_cast<uint8_t>(codePoint));
  if (codePoint >= 0x80 && codePoint < 0xA0) return U'?';
  return codePoint;
}

void AppendInLocale(std::string& out, char32_t codePoint) {
  char bytes[MB_LEN_MAX];
  // A fresh state for each call, so that no character depends on the one converted before it.
  std::mbstate_t state{};
  const std::size_t size = std::wcrtomb(bytes, static_cast<wchar_t>(codePoint), &state);
  if (size == static_cast<std::size_t>(-1)) {
    out += '?';
  } else {
    out.append(bytes, size);
  }
}

}  // namespace

Charset LocaleCharset() {
  // Any other spelling of the name gives kLocale, which still works, through the C library's
  // conversion.
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
                 (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0)
             ? Charset::kUtf8
             : Charset::kLocale;
}

void AppendShown(std::string& out, std::string_view saying, Encoding encoding, Charset charset) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(saying.data());
  if (encoding == Encoding::kCp437 && charset == Charset::kUtf8) {
    const auto& table = Cp437Utf8();
    for (std::size_t i = 0; i < saying.size(); ++i) {
      const uint8_t byte = bytes[i];
      // Printable ASCII skips the table; control bytes must not, since the table holds their
      // glyphs.
      if (byte >= 0x20 && byte < 0x7F) {
        out += static_cast<char>(byte);
      } else {
        out += table[byte];
      }
    }
    return;
  }
  for (std::size_t at = 0; at < saying.size();) {
    char32_t codePoint = 0;
    // Stays 1 for CP437 and printable ASCII; only DecodeUtf8 changes it, for a longer sequence.
    std::size_t length = 1;
    if (encoding == Encoding::kCp437) {
      codePoint = Cp437ToUnicode(bytes[at]);
    } else if (bytes[at] >= 0x20 && bytes[at] < 0x7F) {
      codePoint = bytes[at];
    } else {
      codePoint = Shown(DecodeUtf8(saying, at, length));
    }
    at += length;
    if (codePoint < 0x80) {
      out += static_cast<char>(codePoint);
    } else if (charset == Charset::kUtf8) {
      AppendUtf8(out, codePoint);
    } else {
      AppendInLocale(out, codePoint);
    }
  }
}

bool DecodeLocaleText(std::string_view text, Charset charset, std::u32string& out) {
  out.clear();
  if (charset == Charset::kUtf8) {
    for (std::size_t at = 0; at < text.size();) {
      std::size_t length = 0;
      const char32_t codePoint = DecodeUtf8(text, at, length);
      // A byte that starts no valid sequence decodes as U+FFFD of one byte; U+FFFD itself has 3.
      if (codePoint == 0xFFFD && length == 1) return false;
      out += codePoint;
      at += length;
    }
    return true;
  }
  std::mbstate_t state{};
  for (std::size_t at = 0; at < text.size();) {
    wchar_t wide = 0;
    const std::size_t length = std::mbrtowc(&wide, text.data() + at, text.size() - at, &state);
    // -1 is an invalid sequence, -2 one cut off by the end of the text: the whole rest was passed,
    // so no more bytes can complete it.
    if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2))
      return false;
    out += static_cast<char32_t>(wide);
    // mbrtowc returns 0 for a NUL character, so the step past its byte is made here; without it
    // the loop would never end.
    at += length == 0 ? 1 : length;
  }
  return true;
}

namespace {

// Appends one character in a tag file's encoding, by the rules of EncodeForFile; false when the
// encoding cannot hold it.
bool AppendForFile(std::string& out, char32_t codePoint, Encoding encoding, std::string& one) {
  // Checked before the CP437 branch below, which would otherwise write these three as plain bytes.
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

std::string ShowChar(char32_t codePoint, Charset charset) {
  std::string shown;
  if (codePoint >= 0x20 && codePoint != 0x7F && !(codePoint >= 0x80 && codePoint < 0xA0)) {
    if (charset == Charset::kUtf8) {
      AppendUtf8(shown, codePoint);
      return shown;
    }
    AppendInLocale(shown, codePoint);
    // A lone "?" is also what AppendInLocale writes on failure, so it counts as the character only
    // when '?' was asked for; otherwise the code point is named, as in U+20AC.
    if (shown != "?" || codePoint == U'?') return shown;
  }
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codePoint));
  return name;
}

Encoding NewFileEncoding(std::optional<Encoding> forced, const std::vector<std::u32string>& texts) {
  if (forced) return *forced;
  std::string bytes;
  char32_t refused = 0;
  // The encoded bytes are thrown away: only whether each text fits matters, and the first that
  // does not decides for UTF-8. With no texts the answer is CP437.
  for (const std::u32string& text : texts)
    if (!EncodeForFile(text, Encoding::kCp437, bytes, refused)) return Encoding::kUtf8;
  return Encoding::kCp437;
}

const char* EncodingName(Encoding encoding) {
  return encoding == Encoding::kUtf8 ? "UTF-8" : "CP437";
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
    std::size_t length = 1;
    // A control byte keeps its own value here instead of becoming its glyph, so it stays a control
    // in the new file, and AppendForFile can refuse NUL, LF and CR.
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
      // A valid sequence is copied as it stands, U+FFFD of three bytes included. A stray byte
      // (length 1) goes on to AppendForFile as U+FFFD.
      if (to == Encoding::kUtf8 && !(codePoint == 0xFFFD && length == 1)) {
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
    // Unsigned, so that a byte such as 0xE9 prints as \xE9 and not as a sign-extended negative
    // number.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    }
  }
  return shown;
}
