/*
 * Checks how text is cut into characters and measured in screen columns, in UTF-8 and in CP437.
 * The tests climb from single code points (width, case folding, letters), through decoding and
 * encoding of bytes, to characters made of a base and its marks, and end with whole texts and
 * typed input. They work mainly from tables, and a failing row is named by its label or its code
 * point in hex. The tests share no state, so their order does not matter.
 */
#include "text/text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/fold_text.h"

namespace {

// AppendUtf8 adds to the end of a string, so starting from an empty one leaves exactly the bytes
// of this code point.
std::string Utf8(char32_t cp) {
  std::string out;
  AppendUtf8(out, cp);
  return out;
}

// A mark that joins its base takes 0 columns and an ideograph or fullwidth form takes 2. Controls
// take 1 because a glyph is drawn for them; at 0 the cursor and the text after them would be a
// cell off.
TEST(TextChars, ColumnsOfCharacters) {
  struct Case {
    char32_t cp;
    int columns;
  };
  const Case cases[] = {
      {U'A', 1},          {U' ', 1},      {U'\u00E9', 1},  // é
      {U'\u0301', 0},                                      // combining acute accent
      {U'\u20DD', 0},                                      // enclosing circle
      {U'\u200B', 0},                                      // zero width space
      {U'\u1160', 0},                                      // a Hangul vowel that joins its syllable
      {U'\u00AD', 1},                                      // the soft hyphen shows
      {U'\u4E2D', 2},                                      // 中
      {U'\uFF21', 2},                                      // fullwidth A
      {U'\U0001F600', 2},                                  // an emoji
      {U'\u0007', 1},     {U'\u001B', 1}, {U'\u007F', 1}, {U'\u0085', 1},  // controls show a glyph
      {U'\uFFFD', 1},
  };
  // The cast makes the stream print the code point as a hex number; a char32_t has no usable
  // stream output of its own.
  for (const Case& c : cases)
    EXPECT_EQ(CharColumns(c.cp), c.columns) << std::hex << static_cast<uint32_t>(c.cp);
}

TEST(TextChars, FoldCaseJoinsTheCasesOfALetter) {
  struct Case {
    char32_t cp, folded;
  };
  // Folding goes towards the capital and several letters may share one result: σ, final ς and Σ
  // all give Σ. The result is a single code point, so ß, whose capital form is two letters, stays
  // as it is and the capital sharp s comes down to it.
  const Case cases[] = {
      {U'a', U'A'},           {U'Z', U'Z'},
      {U'1', U'1'},           {U'\u00E9', U'\u00C9'},  // é, É
      {U'\u00C9', U'\u00C9'}, {U'\u00DF', U'\u00DF'},  // ß stays: its upper case is two letters
      {U'\u1E9E', U'\u00DF'},                          // capital sharp s
      {U'\u212A', U'K'},                               // the Kelvin sign
      {U'k', U'K'},           {U'\u017F', U'S'},       // long s
      {U'\u03C3', U'\u03A3'}, {U'\u03C2', U'\u03A3'},  // σ and final ς
      {U'\u03A3', U'\u03A3'}, {U'\u00B5', U'\u039C'},  // the micro sign is mu
      {U'\u0131', U'\u0131'},                          // dotless i is not i
      {U'\u0130', U'\u0130'},                          // nor is the dotted capital I
      {U'\u01C5', U'\u01C4'},                          // title case Dž
      {U'\u0436', U'\u0416'},                          // Cyrillic zhe
      {U'\u4E2D', U'\u4E2D'}, {U'\U00010428', U'\U00010400'},  // Deseret, beyond 16 bits
  };
  for (const Case& c : cases)
    EXPECT_EQ(FoldCase(c.cp), c.folded) << std::hex << static_cast<uint32_t>(c.cp);
}

TEST(TextChars, HangulVowelsAndFinalsJoinTheirSyllableInEveryJamoBlock) {
  // A leading consonant takes 2 columns and the vowels and finals after it take 0, so a syllable
  // spelled as three code points measures 2 + 0 + 0 = 2, the same as an ideograph.
  for (char32_t cp : {U'\u1160', U'\u11A8', U'\u11FF', U'\uD7B0', U'\uD7C6', U'\uD7CB', U'\uD7FB'})
    EXPECT_EQ(CharColumns(cp), 0) << std::hex << static_cast<uint32_t>(cp);
  for (char32_t cp : {U'\u1100', U'\u115F'})
    EXPECT_EQ(CharColumns(cp), 2) << std::hex << static_cast<uint32_t>(cp);
}

TEST(TextChars, UnassignedCodePointsTakeOneColumnOutsideTheIdeographPlanes) {
  for (char32_t cp : {U'\u0378', U'\u1249', U'\u2065', U'\U0001FFFD', U'\U000E0080'})
    EXPECT_EQ(CharColumns(cp), 1) << std::hex << static_cast<uint32_t>(cp);
  // In the ideograph planes even a code point without a character counts 2.
  for (char32_t cp : {U'\U0002FFFD', U'\U0003FFFD'})
    EXPECT_EQ(CharColumns(cp), 2) << std::hex << static_cast<uint32_t>(cp);
}

TEST(TextChars, AGreekLetterWithIotaFoldsToItsCapitalWithIota) {
  // Small and capital forms meet in one code point that keeps its iota; a fold that wrote the iota
  // as a letter of its own would need two.
  for (char32_t cp : {U'\u1F80', U'\u1F88'}) EXPECT_EQ(FoldCase(cp), U'\u1F88');
  for (char32_t cp : {U'\u1FB3', U'\u1FBC'}) EXPECT_EQ(FoldCase(cp), U'\u1FBC');
}

TEST(TextChars, FoldCaseIsStableOnEveryCodePoint) {
  // Folding twice must equal folding once, or two texts folded a different number of times could
  // compare unequal. The loop covers the surrogate range too, and ASSERT ends it at the first
  // failure instead of reporting up to a million.
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    const char32_t folded = FoldCase(cp);
    ASSERT_EQ(FoldCase(folded), folded) << std::hex << static_cast<uint32_t>(cp);
  }
}

TEST(TextChars, LettersOfEveryScript) {
  // Having two cases is not required: the ideograph and the Hebrew letter count as letters. A
  // combining mark and the middle dot do not.
  for (char32_t cp : {U'a', U'Z', U'\u00E9', U'\u03C3', U'\u4E2D', U'\u05D0'})
    EXPECT_TRUE(IsLetterChar(cp)) << std::hex << static_cast<uint32_t>(cp);
  for (char32_t cp : {U'1', U' ', U'-', U'\u0301', U'\U0001F600', U'\u00B7'})
    EXPECT_FALSE(IsLetterChar(cp)) << std::hex << static_cast<uint32_t>(cp);
}

TEST(TextUtf8, DecodeTakesValidSequencesAndRefusesTheRest) {
  struct Case {
    const char* what;
    std::string bytes;
    char32_t cp;
    std::size_t length;
  };
  // A refused sequence gives U+FFFD with length 1, so the reader moves on by one byte and tries
  // again there. The real U+FFFD gives the same code point with length 3, and the length is what
  // tells them apart. In the last row the literal is split because "\xC3A" would be read as one
  // long hex escape.
  const Case cases[] = {
      {"ASCII", "A", U'A', 1},
      {"two bytes", "\xC3\xA9", U'\u00E9', 2},
      {"three bytes", "\xE2\x82\xAC", U'\u20AC', 3},
      {"four bytes", "\xF0\x9F\x98\x80", U'\U0001F600', 4},
      {"largest", "\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4},
      {"U+FFFD itself", "\xEF\xBF\xBD", U'\uFFFD', 3},
      {"lone continuation", "\x80", U'\uFFFD', 1},
      {"overlong two", "\xC0\x80", U'\uFFFD', 1},
      {"overlong C1", "\xC1\xBF", U'\uFFFD', 1},
      {"overlong three", "\xE0\x80\x80", U'\uFFFD', 1},
      {"overlong four", "\xF0\x8F\xBF\xBF", U'\uFFFD', 1},
      {"surrogate", "\xED\xA0\x80", U'\uFFFD', 1},
      {"past U+10FFFF", "\xF4\x90\x80\x80", U'\uFFFD', 1},
      {"F5 lead", "\xF5\x80\x80\x80", U'\uFFFD', 1},
      {"FF", "\xFF", U'\uFFFD', 1},
      {"truncated three", "\xE2\x82", U'\uFFFD', 1},
      {"truncated four", "\xF0\x9F\x98", U'\uFFFD', 1},
      {"lead then ASCII",
       "\xC3"
       "A",
       U'\uFFFD', 1},
  };
  for (const Case& c : cases) {
    // No row expects 99, so a call that leaves the length unset fails.
    std::size_t length = 99;
    EXPECT_EQ(DecodeUtf8(c.bytes, 0, length), c.cp) << c.what;
    EXPECT_EQ(length, c.length) << c.what;
  }
}

TEST(TextUtf8, AppendEncodesWhatDecodeReads) {
  // These are the values on both sides of each change in length: U+007F takes 1 byte and U+0080 2,
  // U+07FF 2 and U+0800 3, U+FFFF 3 and U+10000 4. U+0000 must come out as one zero byte, not as
  // an empty string.
  for (char32_t cp : {U'\u0000', U'\u007F', U'\u0080', U'\u07FF', U'\u0800', U'\uFFFF',
                      U'\U00010000', U'\U0010FFFF'}) {
    const std::string bytes = Utf8(cp);
    std::size_t length = 0;
    EXPECT_EQ(DecodeUtf8(bytes, 0, length), cp);
    EXPECT_EQ(length, bytes.size());
  }
  // A surrogate and a value past U+10FFFF have no encoding; the three bytes of U+FFFD are written
  // in their place.
  EXPECT_EQ(Utf8(0xD800), "\xEF\xBF\xBD");
  EXPECT_EQ(Utf8(0x110000), "\xEF\xBF\xBD");
}

TEST(TextUtf8, WhichTextsAreUtf8) {
  const std::string ascii40(40, 'a');
  struct Case {
    const char* what;
    std::string text;
    bool valid, looks;
  };
  // LooksLikeUtf8 asks for more than validity: plain ASCII is valid but gives no sign of UTF-8, so
  // it needs at least one character beyond ASCII. The runs of 31, 32 and 40 bytes put the deciding
  // byte just before, on and after a 32-byte boundary, where a scan that takes several bytes at a
  // time could miss it.
  const Case cases[] = {
      {"empty", "", true, false},
      {"ASCII", "plain text\r\n", true, false},
      {"accent", "Caf\xC3\xA9", true, true},
      {"CP437 byte", "Caf\x82", false, false},
      {"overlong", "a\xC0\xAF", false, false},
      {"surrogate", "a\xED\xB0\x80", false, false},
      {"truncated at the end", "abc\xE2\x82", false, false},
      {"after a long ASCII run", ascii40 + "\xC3\xA9", true, true},
      {"invalid after a long run", ascii40 + "\xE9", false, false},
      {"invalid at byte 31", std::string(31, 'x') + "\x80" + ascii40, false, false},
      {"invalid at byte 32", std::string(32, 'x') + "\x80" + ascii40, false, false},
      {"valid then invalid", "\xC3\xA9" + ascii40 + "\xFF", false, false},
      {"a wide character", "\xE4\xB8\xAD", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.what;
    EXPECT_EQ(LooksLikeUtf8(c.text), c.looks) << c.what;
  }
  // The result is the number of bytes before the first one of 128 or more, or the whole size if
  // there is none.
  EXPECT_EQ(AsciiPrefix(std::string(100, 'a') + "\x80"), 100u);
  EXPECT_EQ(AsciiPrefix(std::string(33, 'a')), 33u);
  EXPECT_EQ(AsciiPrefix("\xFF"), 0u);
}

// The parts of a TextChar the tests compare. The defaulted equality lets EXPECT_EQ compare whole
// vectors of them.
struct Span {
  std::size_t at, size;
  int columns;
  bool operator==(const Span&) const = default;
};

std::vector<Span> Spans(std::string_view text, Encoding encoding) {
  std::vector<Span> spans;
  for (const TextChar& ch : SplitChars(text, encoding))
    spans.push_back({ch.at, ch.size, ch.columns});
  return spans;
}

TEST(TextCharacters, ACharacterIsABaseWithTheMarksThatJoinIt) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<Span> chars;
  };
  // In the accent row "e" is 1 byte and U+0301 is 2, so the character is {0, 3, 1} and "x" starts
  // at byte 3. Marks with no base before them form one character that still takes 1 column, so the
  // cursor has a cell to stand on. An invalid byte is a character by itself, yet a mark can join
  // it.
  const Case cases[] = {
      {"ASCII", "ab", {{0, 1, 1}, {1, 1, 1}}},
      {"accent", "e\xCC\x81x", {{0, 3, 1}, {3, 1, 1}}},
      {"two marks", "a\xCC\x81\xCC\x88", {{0, 5, 1}}},
      {"a mark first stands alone",
       "\xCC\x81\xCC\x88"
       "a",
       {{0, 4, 1}, {4, 1, 1}}},
      {"wide",
       "\xE4\xB8\xAD"
       "a",
       {{0, 3, 2}, {3, 1, 1}}},
      {"emoji with a variation selector", "\xE2\x98\x80\xEF\xB8\x8F", {{0, 6, 1}}},
      {"four bytes",
       "\xF0\x9F\x98\x80"
       "b",
       {{0, 4, 2}, {4, 1, 1}}},
      {"invalid bytes one by one", "\x80\xFF", {{0, 1, 1}, {1, 1, 1}}},
      {"a mark on an invalid byte", "\xFF\xCC\x81", {{0, 3, 1}}},
      {"a control",
       "\x1B"
       "a",
       {{0, 1, 1}, {1, 1, 1}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Spans(c.text, Encoding::kUtf8), c.chars) << c.what;
  // In CP437 nothing joins: the same three bytes are three characters of one column each.
  EXPECT_EQ(Spans("e\xCC\x81", Encoding::kCp437),
            (std::vector<Span>{{0, 1, 1}, {1, 1, 1}, {2, 1, 1}}));
}

// Random byte texts, valid and not: stepping back over each character from the end finds
// exactly the characters that stepping forward finds.
TEST(TextCharacters, PrevCharRetracesNextChar) {
  // The pieces mix whole characters, marks and broken sequences, and neighbours can combine:
  // "\xC3" before "\x80" becomes a valid two-byte character. Stepping back therefore cannot judge
  // a byte without looking at those before it.
  const std::vector<std::string> pieces = {
      "a",    " ",    "\xC3\xA9", "\xCC\x81", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80",
      "\x80", "\xC3", "\xE2\x82", "\xFF",     "\xED\xA0\x80", "\xEF\xB8\x8F"};
  // The fixed seed gives the same texts on every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    // From 0 to 8 pieces; with 0 the text is empty and the loop below does nothing.
    const int count = static_cast<int>(random() % 9);
    for (int k = 0; k < count; ++k) text += pieces[random() % pieces.size()];
    for (Encoding encoding : {Encoding::kUtf8, Encoding::kCp437}) {
      const std::vector<TextChar> forward = SplitChars(text, encoding);
      std::size_t at = text.size();
      // The test comes before the decrement, so the unsigned index runs from the last character
      // down to 0 without wrapping.
      for (std::size_t k = forward.size(); k-- > 0;) {
        const TextChar back = PrevChar(text, at, encoding);
        ASSERT_EQ(back.at, forward[k].at) << testing::PrintToString(text);
        ASSERT_EQ(back.size, forward[k].size) << testing::PrintToString(text);
        ASSERT_EQ(back.columns, forward[k].columns) << testing::PrintToString(text);
        at = back.at;
      }
      // The first character must start at byte 0, so no bytes are left over in front.
      ASSERT_EQ(at, 0u);
    }
  }
}

TEST(TextCharacters, CountsColumnsAndFitsWithoutSplitting) {
  // One "x" and 30 times the two bytes of é: 61 bytes, 31 characters.
  std::string accents = "x";
  for (int k = 0; k < 30; ++k) accents += "\xC3\xA9";
  struct Case {
    const char* what;
    std::string text;
    Encoding encoding;
    std::size_t chars;
    int64_t columns;
    int64_t fitColumns;
    std::size_t fitBytes;
  };
  // Three wide characters against 5 columns: two take 4 and a third would make 6, so 6 bytes fit.
  // With 1 column, "e" and its mark both fit, since the mark adds 0, and that makes 3 bytes.
  const Case cases[] = {
      {"31 accented characters in 61 bytes", accents, Encoding::kUtf8, 31, 31, 50, 61},
      {"the same as CP437 bytes", accents, Encoding::kCp437, 61, 61, 50, 50},
      {"wide characters", "\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD", Encoding::kUtf8, 3, 6, 5, 6},
      {"a wide character does not half fit", "a\xE4\xB8\xAD", Encoding::kUtf8, 2, 3, 2, 1},
      {"a mark stays with its base",
       "e\xCC\x81"
       "f",
       Encoding::kUtf8, 2, 2, 1, 3},
      {"nothing fits in 0", "abc", Encoding::kUtf8, 3, 3, 0, 0},
      {"everything fits", "ab", Encoding::kCp437, 2, 2, 9, 2},
      {"empty", "", Encoding::kUtf8, 0, 0, 5, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CharCount(c.text, c.encoding), c.chars) << c.what;
    EXPECT_EQ(TextColumns(c.text, c.encoding), c.columns) << c.what;
    EXPECT_EQ(BytesFitting(c.text, c.fitColumns, c.encoding), c.fitBytes) << c.what;
  }
}

TEST(TextFold, FoldTextFoldsEachCharacter) {
  // In CP437 the bytes of é and ß are left alone; here the ASCII letters are what changes.
  EXPECT_EQ(FoldText("caf\x82 abc\xE1", Encoding::kCp437), "CAF\x82 ABC\xE1");
  // A fold can change the number of bytes: the Kelvin sign goes from 3 to 1. Offsets in the folded
  // text therefore do not fit the original.
  EXPECT_EQ(FoldText("caf\xC3\xA9 \xC3\x9F k\xE2\x84\xAA \xCF\x82", Encoding::kUtf8),
            "CAF\xC3\x89 \xC3\x9F KK \xCE\xA3");
  EXPECT_EQ(FoldText("a\xFF"
                     "b",
                     Encoding::kUtf8),
            "A\xFF"
            "B")
      << "an invalid byte stays";
}

TEST(TextEncode, TypedCharactersInEachEncoding) {
  struct Case {
    char32_t cp;
    Encoding encoding;
    bool taken;
    std::string bytes;
  };
  // For CP437 a character is looked up by the glyph it shows as, so the arrow gives byte 27 while
  // the control code U+001B itself is refused. Glyphs of the line ends 10 and 13 are refused as
  // well, because those bytes would break the line.
  const Case cases[] = {
      {U'a', Encoding::kCp437, true, "a"},
      {U'\u00E9', Encoding::kCp437, true, "\x82"},
      {U'\u2190', Encoding::kCp437, true, "\x1B"},  // ← is the glyph of 27
      {U'\u25D8', Encoding::kCp437, true, "\x08"},  // ◘ of 8
      {U'\u263A', Encoding::kCp437, true, "\x01"},
      {U'\u00A0', Encoding::kCp437, true, "\xFF"},
      {U'\u266A', Encoding::kCp437, false, ""},  // ♪ is 13, a line end
      {U'\u25D9', Encoding::kCp437, false, ""},  // ◙ is 10
      {U'\u20AC', Encoding::kCp437, false, ""},  // no €
      {U'\u0000', Encoding::kCp437, false, ""},
      {U'\u001B', Encoding::kCp437, false, ""},
      {U'\u20AC', Encoding::kUtf8, true, "\xE2\x82\xAC"},
      {U'\U0001F600', Encoding::kUtf8, true, "\xF0\x9F\x98\x80"},
      {U'\u2190', Encoding::kUtf8, true, "\xE2\x86\x90"},
      {U'\u000A', Encoding::kUtf8, false, ""},
      {U'\u000D', Encoding::kUtf8, false, ""},
      {U'\u007F', Encoding::kUtf8, false, ""},
      {U'\u0085', Encoding::kUtf8, false, ""},
      {0xD800, Encoding::kUtf8, false, ""},
      {0x110000, Encoding::kUtf8, false, ""},
  };
  for (const Case& c : cases) {
    // Starting with old content shows that a taken character replaces the string and a refused one
    // empties it.
    std::string out = "left over";
    EXPECT_EQ(EncodeChar(c.cp, c.encoding, out), c.taken)
        << std::hex << static_cast<uint32_t>(c.cp);
    EXPECT_EQ(out, c.bytes) << std::hex << static_cast<uint32_t>(c.cp);
  }
}

TEST(TextEncode, CodePointACharacterShowsAs) {
  // One string serves both readings: byte 1 taken as CP437 shows as a face, and the two bytes
  // after it taken as UTF-8 are é.
  const std::string text = "\x01\xC3\xA9";
  EXPECT_EQ(CharCodePoint(text, NextChar(text, 0, Encoding::kCp437), Encoding::kCp437), U'\u263A');
  EXPECT_EQ(CharCodePoint(text, NextChar(text, 1, Encoding::kUtf8), Encoding::kUtf8), U'\u00E9');
}

}  // namespace
