/*
 * Holds the two quick checks on composed text to the slow answer, which is to compose the text and
 * see whether it changed, for every code point but the surrogates.
 */
#include "text/normalization.h"

#include <gtest/gtest.h>

#include <string>

#include "text/text.h"

namespace {

bool RoundTrips(const std::string& text) {
  std::string composed;
  Compose(text, composed);
  return composed == text;
}

TEST(Normalization, IsComposedExactlyWhenComposingChangesNothing) {
  // Every character alone, after a letter it may combine with, and before a mark it may take.
  for (char32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
    // Surrogates have no UTF-8 form, so they cannot stand in a text.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string alone;
    AppendUtf8(alone, cp);
    for (const std::string& text : {alone, "e" + alone, alone + "\xCC\x81", "\xE1\x84\x80" + alone})
      ASSERT_EQ(IsComposed(text), RoundTrips(text)) << std::hex << static_cast<uint32_t>(cp);
  }
}

TEST(Normalization, IsComposedStarterHoldsOnlyForCharactersThatNeverChange) {
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    if (!IsComposedStarter(cp)) continue;
    std::string alone;
    AppendUtf8(alone, cp);
    ASSERT_TRUE(RoundTrips(alone)) << std::hex << static_cast<uint32_t>(cp);
    // The check is one-way: a character may stay unchanged here and still be no starter.
    ASSERT_TRUE(RoundTrips("\xCC\x81" + alone)) << std::hex << static_cast<uint32_t>(cp);
  }
  // U+212B composes to U+00C5, while U+1161 joins a U+1100 before it.
  for (char32_t cp : {U'\u0301', U'\u037E', U'\u212B', U'\u1161', U'\u0B3E'})
    EXPECT_FALSE(IsComposedStarter(cp)) << std::hex << static_cast<uint32_t>(cp);
}

}  // namespace
