#include "taglist/fortune_text.h"

#include <sys/stat.h>

#include <algorithm>

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\0';
}

// The byte length of the C1 control at text[at] in UTF-8 (C2 80 to C2 9F), else 0.
std::size_t C1Length(std::string_view text, std::size_t at, Encoding encoding) {
  if (encoding != Encoding::kUtf8 || static_cast<unsigned char>(text[at]) != 0xC2 ||
      at + 1 >= text.size())
    return 0;
  const auto next = static_cast<unsigned char>(text[at + 1]);
  return next >= 0x80 && next < 0xA0 ? 2 : 0;
}

bool IsControlByte(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F;
}

}  // namespace

bool IsTagFileName(std::string_view path) {
  if (path.size() < 4) return false;
  std::string end(path.substr(path.size() - 4));
  for (char& c : end) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  return end == ".TAG";
}

bool HasStrfileIndex(const std::string& path) {
  // Looked up as it stands: a name holding "*" or "?" is no pattern.
  struct stat st;
  return path != "-" && stat((path + ".dat").c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool CleanControls(std::string_view line, Encoding encoding, std::string& out) {
  const bool any = std::any_of(line.begin(), line.end(), [](char c) {
    return IsControlByte(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) == 0xC2;
  });
  if (!any) return false;
  std::string cleaned;
  cleaned.reserve(line.size());
  std::size_t lastChar = std::string::npos;  // where the last character kept starts
  bool backspaced = false;                   // a backspace after it waits for the next one
  bool changed = false;
  for (std::size_t at = 0; at < line.size();) {
    const auto byte = static_cast<unsigned char>(line[at]);
    if (const std::size_t c1 = C1Length(line, at, encoding)) {
      changed = true;
      at += c1;
      continue;
    }
    if (IsControlByte(byte) && byte != '\t') {
      changed = true;
      if (byte == '\b' && lastChar != std::string::npos) backspaced = true;
      ++at;
      continue;
    }
    const std::size_t size = byte == '\t' ? 1 : NextChar(line, at, encoding).size;
    const std::string_view ch = byte == '\t' ? std::string_view(" ") : line.substr(at, size);
    changed = changed || byte == '\t';
    at += size;
    if (backspaced) {
      // Struck over: the letter stays, whichever of the two the underline is.
      backspaced = false;
      if (ch == "_") continue;
      cleaned.resize(lastChar);
    }
    lastChar = cleaned.size();
    cleaned += ch;
  }
  if (!changed) return false;
  out = std::move(cleaned);
  return true;
}

void AppendRecordLine(std::string& saying, std::string_view line) {
  std::size_t first = 0, last = line.size();
  while (first < last && IsBlank(line[first])) ++first;
  while (last > first && IsBlank(line[last - 1])) --last;
  if (first == last) return;
  if (!saying.empty()) saying += ' ';
  const std::size_t at = saying.size();
  saying.append(line.substr(first, last - first));
  std::replace(saying.begin() + static_cast<std::ptrdiff_t>(at), saying.end(), '\0', ' ');
}
