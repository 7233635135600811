#include "text/cp437.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(Cp437, GlyphsOfTheControlRangeAndTheUpperHalf) {
  struct Case {
    uint8_t byte;
    char32_t glyph;
  };
  const Case cases[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x08, U'\u25D8'}, {0x09, U'\u25CB'}, {0x0A, U'\u25D9'},
      {0x0D, U'\u266A'}, {0x1B, U'\u2190'}, {0x1F, U'\u25BC'}, {0x20, U' '},      {0x41, U'A'},
      {0x7E, U'~'},      {0x7F, U'\u2302'}, {0x82, U'\u00E9'}, {0x9B, U'\u00A2'}, {0xB3, U'\u2502'},
      {0xE1, U'\u00DF'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUnicode(c.byte), c.glyph) << int{c.byte};
}

// No byte shows as a control code point, so no byte of a file can reach a terminal raw; and
// every byte but NUL (which shows as the blank) is what its glyph types.
TEST(Cp437, EveryByteRoundTripsThroughItsGlyph) {
  for (int b = 0; b < 256; ++b) {
    const char32_t glyph = Cp437ToUnicode(static_cast<uint8_t>(b));
    EXPECT_FALSE(glyph < 0x20 || (glyph >= 0x7F && glyph <= 0x9F)) << b;
    uint8_t back = 0;
    ASSERT_TRUE(UnicodeToCp437(glyph, back)) << b;
    EXPECT_EQ(back, b == 0 ? 0x20 : b) << b;
  }
}

TEST(Cp437, CharactersWithoutAByteAreRefused) {
  uint8_t byte = 0x55;
  for (char32_t cp : {U'\u0000', U'\u0009', U'\u001B', U'\u007F', U'\u0085', U'\u20AC', U'\u4E2D',
                      U'\U0001F600', U'\u00C0'}) {
    EXPECT_FALSE(UnicodeToCp437(cp, byte)) << static_cast<uint32_t>(cp);
  }
}

}  // namespace
