// mkscreen TEXT SCR: turns the screen picture, 25 lines of UTF-8 text drawn in CP437 glyphs, into
// the 4000-byte screen file (a character and an attribute byte for each of 25 x 80 cells).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "text/cp437.h"

namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr unsigned char kAttr = 0x07;  // the program recolours every cell; any value serves

// Decodes one UTF-8 sequence from text at i; false on a malformed sequence.
bool NextCodePoint(const std::string& text, std::size_t& i, char32_t& cp) {
  unsigned char b = static_cast<unsigned char>(text[i]);
  int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
  if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) return false;
  cp = extra == 0 ? b : static_cast<char32_t>(b & (0x3F >> extra));
  for (int k = 1; k <= extra; ++k) {
    unsigned char c = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
    if ((c & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (c & 0x3F);
  }
  i += static_cast<std::size_t>(extra) + 1;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkscreen TEXT SCR\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "mkscreen: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<unsigned char> image(kRows * kColumns * 2, 0);
  for (std::size_t cell = 0; cell < image.size(); cell += 2) {
    image[cell] = ' ';
    image[cell + 1] = kAttr;
  }
  std::string line;
  for (int row = 0; row < kRows && std::getline(in, line); ++row) {
    std::size_t i = 0;
    for (int col = 0; i < line.size(); ++col) {
      char32_t cp = 0;
      unsigned char byte = 0;
      if (!NextCodePoint(line, i, cp) || !UnicodeToCp437(cp, byte)) {
        std::fprintf(stderr, "mkscreen: line %d, column %d has no CP437 glyph\n", row + 1, col + 1);
        return 1;
      }
      if (col >= kColumns) {
        std::fprintf(stderr, "mkscreen: line %d is longer than %d columns\n", row + 1, kColumns);
        return 1;
      }
      image[static_cast<std::size_t>((row * kColumns + col) * 2)] = byte;
    }
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()),
            static_cast<std::streamsize>(image.size()));
  if (!out.flush()) {
    std::fprintf(stderr, "mkscreen: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
