// Character sets of the C library's converter: which names --encoding takes, text read from them
// as UTF-8, and UTF-8 written into them, refusing what they cannot hold.
#include "text/charset.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Charset, NamesTheConverterKnowsAndTheTwoHeldAsTheyAre) {
  struct Case {
    std::string name;
    std::optional<NamedEncoding> named;
  } cases[] = {
      {"cp437", NamedEncoding(Encoding::kCp437)},
      {"IBM437", NamedEncoding(Encoding::kCp437)},
      {"UTF-8", NamedEncoding(Encoding::kUtf8)},
      {"utf8", NamedEncoding(Encoding::kUtf8)},
      {"latin1", NamedEncoding(Encoding::kUtf8, "latin1")},
      {"ISO-8859-15", NamedEncoding(Encoding::kUtf8, "ISO-8859-15")},
      {"cp1252", NamedEncoding(Encoding::kUtf8, "cp1252")},
      {"koi8-r", NamedEncoding(Encoding::kUtf8, "koi8-r")},
      {"no-such-set", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(EncodingNamed(c.name), c.named) << c.name;
  EXPECT_EQ(CharsetShownName("koi8-r"), "KOI8-R");
}

TEST(Charset, EveryLatin1ByteGoesToUtf8AndBack) {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  std::string utf8;
  std::size_t badAt = 0;
  ASSERT_TRUE(CharsetToUtf8(bytes, "latin1", utf8, badAt));
  // ASCII as it is, every byte above it as two: é (E9h) after the 105 of two before it.
  EXPECT_EQ(utf8.size(), 128u + 2 * 128u);
  EXPECT_EQ(utf8.substr(128 + 2 * (0xE9 - 0x80), 2), "\xC3\xA9");
  CharsetWriter writer("latin1");
  std::string back, end;
  char32_t refused = 0;
  ASSERT_TRUE(writer.Convert(utf8, back, refused));
  writer.Finish(end);
  EXPECT_EQ(back + end, bytes);
}

TEST(Charset, WhatACharsetCannotHoldIsRefused) {
  std::string out;
  std::size_t badAt = 0;
  // 81h is no character of Windows-1252.
  EXPECT_FALSE(CharsetToUtf8("abc\x81z", "cp1252", out, badAt));
  EXPECT_EQ(badAt, 3u);
  CharsetWriter writer("latin1");
  char32_t refused = 0;
  EXPECT_FALSE(writer.Convert("5 \u20AC", out, refused));
  EXPECT_EQ(refused, U'\u20AC');
  // The same text in a charset that has it.
  CharsetWriter euro("iso-8859-15");
  EXPECT_TRUE(euro.Convert("5 \u20AC", out, refused));
  EXPECT_EQ(out, "5 \xA4");
}

}  // namespace
