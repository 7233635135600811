/*
 * Decodes the paste a character at a time, cleans and re-encodes each, and gathers the results
 * into lines.
 */
#include "text/pasted_text.h"

namespace {

constexpr char32_t kTab = 9, kLineFeed = 10, kReturn = 13;

bool IsControl(char32_t ch) {
  return ch < 32 || (ch >= 0x7F && ch <= 0x9F);
}

}  // namespace

PastedLines SplitPaste(std::string_view utf8, Encoding encoding) {
  PastedLines pasted;
  std::string line, bytes;
  auto endLine = [&] {
    if (!line.empty()) pasted.lines.push_back(std::move(line));
    // A moved-from string holds unspecified content, so it must be emptied before the next line is
    // gathered.
    line.clear();
  };
  for (std::size_t at = 0; at < utf8.size();) {
    std::size_t length = 1;
    char32_t ch = DecodeUtf8(utf8, at, length);
    at += length;
    if (ch == kReturn) {
      if (at < utf8.size() && utf8[at] == '\n') ++at;
      endLine();
      continue;
    }
    if (ch == kLineFeed) {
      endLine();
      continue;
    }
    // This must come before the IsControl test, which would drop the tab.
    if (ch == kTab) ch = ' ';
    if (IsControl(ch)) continue;
    if (!EncodeChar(ch, encoding, bytes)) {
      ++pasted.dropped;
      continue;
    }
    line += bytes;
  }
  endLine();
  return pasted;
}
