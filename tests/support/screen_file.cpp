#include "support/screen_file.h"

#include "support/file_bytes.h"

std::string BuiltScreenFile() {
  return RAVUZER_BINARY_DIR "/RAVUZER.SCR";
}

std::string ScreenFileRow(int row, int first, int last) {
  static const std::string picture = ReadFileBytes(BuiltScreenFile());
  std::string text;
  for (int col = first; col <= last; ++col) {
    // Each cell is a character and its attribute, 80 cells a row.
    const auto at = static_cast<std::size_t>(((row - 1) * 80 + (col - 1)) * 2);
    const char ch = at < picture.size() ? picture[at] : '\0';
    text += ch == '\0' ? ' ' : ch;
  }
  return text;
}
