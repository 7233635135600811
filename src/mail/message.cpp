/*
 * Turns raw message bytes into lines of characters: the bytes are split into lines, the headers
 * are read, the transfer encoding is undone and only then is the character set converted, since
 * the encoding hides the bytes that the set describes. The split lines are views into the caller's
 * bytes, and a part is a range of indexes into that one list, so nested parts need no copies of
 * their own. PlainText goes down into multipart bodies by calling itself on such ranges and stops
 * at the first text it finds.
 */
#include "mail/message.h"

#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <optional>
#include <utility>

#include "text/text.h"

namespace {

// A header's or a part's declared type, its parameters and its transfer encoding, lower-cased
// where case carries no meaning.
struct PartHeaders {
  // A part that declares no type keeps this default, so PlainText reads it as text.
  std::string type = "text/plain";
  std::string charset;
  // Keeps its case, unlike the other fields, because delimiter lines are compared with it exactly.
  std::string boundary;
  std::string transferEncoding;
};

// The cast to unsigned char matters: std::tolower is undefined for the negative values that bytes
// above 127 have where char is signed.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// The views point into `text`, which must outlive them. A final line end adds no empty line:
// "a\r\n\nb\n" gives "a", "" and "b".
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// "Name: value" with a name of printable characters other than the colon and the blank.
bool IsHeaderLine(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == 0 || colon == std::string_view::npos) return false;
  for (const char c : line.substr(0, colon))
    if (c <= ' ' || c > '~') return false;
  return true;
}

// The value of parameter `name` in "type; a=1; b="two"", or "".
std::string Parameter(std::string_view value, std::string_view name) {
  std::size_t at = value.find(';');
  while (at != std::string_view::npos) {
    std::string_view rest = Trim(value.substr(at + 1));
    const std::size_t equals = rest.find('=');
    // With no further semicolon this is npos, so the test below still accepts the last parameter.
    // An equals sign beyond the semicolon belongs to a later parameter, and this one is passed
    // over.
    const std::size_t next = rest.find(';');
    if (equals != std::string_view::npos && equals < next &&
        Lower(Trim(rest.substr(0, equals))) == name) {
      std::string_view text = Trim(rest.substr(equals + 1));
      // A quoted value is cut at its closing quote and not at a semicolon, so "a;b" in quotes
      // stays whole; without a closing quote it runs to the end.
      if (!text.empty() && text.front() == '"') {
        text.remove_prefix(1);
        return std::string(text.substr(0, text.find('"')));
      }
      return std::string(Trim(text.substr(0, text.find(';'))));
    }
    at = value.find(';', at + 1);
  }
  return "";
}

// Reads the headers from the first line (unfolding continuation lines) up to the blank line
// that ends them; `body` becomes the index of the first body line.
PartHeaders ReadHeaders(const std::vector<std::string_view>& lines, std::size_t& body) {
  PartHeaders headers;
  std::vector<std::string> fields;
  std::size_t i = body;
  for (; i < lines.size() && !lines[i].empty(); ++i) {
    const bool continued = lines[i].front() == ' ' || lines[i].front() == '\t';
    // A continuation line with no field before it has nothing to join and becomes a field of its
    // own.
    if (continued && !fields.empty()) {
      fields.back() += ' ';
      fields.back() += Trim(lines[i]);
    } else {
      fields.emplace_back(lines[i]);
    }
  }
  // Steps over the blank line; when the lines run out first, the body is empty and starts at
  // lines.size().
  body = i < lines.size() ? i + 1 : i;
  // Fields are examined only after unfolding, since a boundary or charset often stands on a
  // continuation line. When a field is repeated, the last one wins.
  for (const std::string& field : fields) {
    const std::size_t colon = field.find(':');
    if (colon == std::string::npos) continue;
    const std::string name = Lower(Trim(std::string_view(field).substr(0, colon)));
    const std::string_view value = Trim(std::string_view(field).substr(colon + 1));
    if (name == "content-type") {
      headers.type = Lower(Trim(value.substr(0, value.find(';'))));
      headers.charset = Lower(Parameter(value, "charset"));
      headers.boundary = Parameter(value, "boundary");
    } else if (name == "content-transfer-encoding") {
      headers.transferEncoding = Lower(value);
    }
  }
  return headers;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Trailing blanks go first, so that an equals sign followed by blanks still counts as a soft line
// break, which joins the line to the next. "=C3=A9" becomes the two bytes C3 and A9, left for
// Characters to convert; an equals sign without two hex digits after it is kept as it stands.
std::string QuotedPrintable(const std::vector<std::string_view>& lines) {
  std::string out;
  for (const std::string_view raw : lines) {
    std::string_view line = raw;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    bool soft = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] != '=') {
        out += line[i];
      } else if (i + 1 == line.size()) {
        soft = true;
      } else if (i + 2 < line.size() && HexValue(line[i + 1]) >= 0 && HexValue(line[i + 2]) >= 0) {
        out += static_cast<char>(HexValue(line[i + 1]) * 16 + HexValue(line[i + 2]));
        i += 2;
      } else {
        out += '=';
      }
    }
    if (!soft) out += '\n';
  }
  return out;
}

// Bits gather across line ends, so a group of four characters may be split between lines. For
// "TQ==", T is 19 and Q is 16: 19 * 64 + 16 = 1232 holds 12 bits, and shifting out the lower 4
// leaves 77, the letter M. Those 4 bits never fill a byte and are dropped. Older bits fall off the
// top of `bits` harmlessly, as fewer than 8 are ever pending.
std::string Base64(const std::vector<std::string_view>& lines) {
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (const std::string_view line : lines) {
    for (const char c : line) {
      int value = -1;
      if (c >= 'A' && c <= 'Z') value = c - 'A';
      if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
      if (c >= '0' && c <= '9') value = c - '0' + 52;
      if (c == '+') value = 62;
      if (c == '/') value = 63;
      if (value < 0) continue;  // padding, blanks and anything else carry no bits
      bits = (bits << 6) | static_cast<uint32_t>(value);
      count += 6;
      if (count >= 8) {
        count -= 8;
        out += static_cast<char>((bits >> count) & 0xFF);
      }
    }
  }
  return out;
}

// The bytes in the character set converted to UTF-8, or nothing when the C library does not
// know it or the bytes are not valid in it.
std::optional<std::string> ConvertToUtf8(const std::string& bytes, const std::string& charset) {
  iconv_t cd = iconv_open("UTF-8", charset.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // A UTF-8 character takes at most four bytes, which leaves room for every input byte to become
  // one. Should the room still run out, iconv reports failure and the result is nothing.
  std::string out(bytes.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char* to = out.data();
  std::size_t outLeft = out.size();
  const std::size_t done = iconv(cd, &in, &inLeft, &to, &outLeft);
  iconv_close(cd);
  // A character cut off at the end of the input also counts as a failure, so the caller falls back
  // to reading the whole text another way.
  if (done == static_cast<std::size_t>(-1) || inLeft != 0) return std::nullopt;
  out.resize(out.size() - outLeft);
  return out;
}

std::u32string Characters(const std::string& bytes, const std::string& charset) {
  std::string utf8;
  // ASCII and UTF-8 need no conversion and go straight to the validity check, so text labelled
  // us-ascii that holds UTF-8 is still read properly.
  const bool declared =
      !charset.empty() && charset != "us-ascii" && charset != "utf-8" && charset != "utf8";
  if (const std::optional<std::string> converted =
          declared ? ConvertToUtf8(bytes, charset) : std::nullopt) {
    utf8 = *converted;
  } else if (IsValidUtf8(bytes)) {
    utf8 = bytes;
  } else {
    // Latin-1 byte values equal their code points, so byte E9 becomes U+00E9; the cast keeps it
    // from turning negative.
    for (const char c : bytes) AppendUtf8(utf8, static_cast<unsigned char>(c));
  }
  std::u32string chars;
  for (std::size_t at = 0; at < utf8.size();) {
    std::size_t length = 1;
    chars += DecodeUtf8(utf8, at, length);
    at += length;
  }
  return chars;
}

// The decoded bytes of the body lines from `first` to `last` of a part.
std::string DecodedBody(const std::vector<std::string_view>& lines, std::size_t first,
                        std::size_t last, const PartHeaders& headers) {
  const std::vector<std::string_view> body(lines.begin() + static_cast<std::ptrdiff_t>(first),
                                           lines.begin() + static_cast<std::ptrdiff_t>(last));
  if (headers.transferEncoding == "quoted-printable") return QuotedPrintable(body);
  if (headers.transferEncoding == "base64") return Base64(body);
  // Any other encoding, named or not, leaves the bytes as they are. Each line gets a plain
  // newline, as SplitLines removed the original end.
  std::string out;
  for (const std::string_view line : body) {
    out += line;
    out += '\n';
  }
  return out;
}

// Bounds the recursion of PlainText on deeply nested messages: a multipart at this depth is not
// opened, though plain text there is still read.
constexpr int kDeepestParts = 8;

// The plain text of the part whose headers start at line `first` and that ends before `last`:
// the part itself when it is plain text, else the first plain-text part inside it.
std::optional<std::u32string> PlainText(const std::vector<std::string_view>& lines,
                                        std::size_t first, std::size_t last, bool hasHeaders,
                                        int depth) {
  std::size_t body = first;
  const PartHeaders headers = hasHeaders ? ReadHeaders(lines, body) : PartHeaders{};
  // ReadHeaders does not know where the part ends, so a part without a blank line can carry `body`
  // past `last`; the body is then empty instead of a backward range.
  if (body > last) body = last;
  if (headers.type == "text/plain")
    return Characters(DecodedBody(lines, body, last, headers), headers.charset);
  if (!headers.type.starts_with("multipart/") || headers.boundary.empty() || depth >= kDeepestParts)
    return std::nullopt;
  const std::string open = "--" + headers.boundary, close = open + "--";
  std::optional<std::size_t> partStart;
  for (std::size_t i = body; i < last; ++i) {
    const std::string_view line = Trim(lines[i]);
    if (line != open && line != close) continue;
    // A delimiter ends the part before it and starts the next. At the first delimiter there is no
    // part yet, so the preamble is skipped.
    if (partStart)
      if (auto text = PlainText(lines, *partStart, i, true, depth + 1)) return text;
    // Whatever follows the closing delimiter is not a part and is never searched.
    if (line == close) return std::nullopt;
    partStart = i + 1;
  }
  // Without a closing delimiter, as in a message cut short, the last part runs to the end of the
  // range.
  if (partStart) return PlainText(lines, *partStart, last, true, depth + 1);
  return std::nullopt;
}

}  // namespace

std::vector<std::u32string> MessageTextLines(std::string_view message) {
  const std::vector<std::string_view> lines = SplitLines(message);
  std::size_t first = 0;
  if (!lines.empty() && lines[0].starts_with("From ")) first = 1;  // a mailbox's separator line
  const bool hasHeaders = first < lines.size() && IsHeaderLine(lines[first]);
  const std::optional<std::u32string> text = PlainText(lines, first, lines.size(), hasHeaders, 0);
  std::vector<std::u32string> result;
  if (!text) return result;
  std::u32string line;
  for (const char32_t c : *text) {
    if (c == U'\n') {
      // Decoded base64 can hold CR LF pairs of its own, which SplitLines could not see.
      if (!line.empty() && line.back() == U'\r') line.pop_back();
      result.push_back(std::move(line));
      // A moved-from string has an unspecified value, so it is emptied before the next line is
      // gathered.
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) result.push_back(std::move(line));
  return result;
}
