/*
 * Follows input from characters to PC keys in three steps. KeyOfChar turns a code point into a key
 * or nothing, AltKeyOf turns a key into its Alt form or nothing, and FeedKey with EndKeyBurst
 * joins an Esc to the key that arrived right after it. The pairing keeps its state in a KeyPairing
 * between calls and appends finished keys to a deque, so each burst has to be closed with
 * EndKeyBurst before the next is fed.
 */
#include "terminal/key_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/keys.h"

namespace {

constexpr PcKey kEsc = PlainKey(kEscChar);

// Writes a key as numbers, so control codes stay readable in a failure. An absent key is "none",
// which keeps it apart from an empty PcKey, shown as "0:0:0".
std::string Show(const std::optional<PcKey>& key) {
  if (!key) return "none";
  return std::to_string(key->charCode) + ":" + std::to_string(key->scanCode) + ":" +
         std::to_string(static_cast<uint32_t>(key->text));
}

TEST(KeyMapTest, ControlCharactersAreKeysAndEverythingElseIsText) {
  struct Case {
    char32_t ch;
    std::optional<PcKey> key;
  };
  // Text carries its code point and, where CP437 has a byte for it, that byte: é is 0x82. Control
  // keys carry no text, which is what tells a real Esc, 27, from a typed ←, whose CP437 byte is
  // also 27 and is therefore given as 0.
  const std::vector<Case> cases = {
      {U'a', PcKey{'a', 0, U'a'}},
      {U' ', PcKey{' ', 0, U' '}},
      {U'é', PcKey{0x82, 0, U'é'}},
      {U'\u00A0', PcKey{0xFF, 0, U'\u00A0'}},
      {U'€', PcKey{0, 0, U'€'}},  // CP437 has no such byte
      {U'\U0001F600', PcKey{0, 0, U'\U0001F600'}},
      // The glyphs of CP437's control bytes are text, never the control keys.
      {U'←', PcKey{0, 0, U'←'}},
      {U'♪', PcKey{0, 0, U'♪'}},
      {U'◘', PcKey{0, 0, U'◘'}},
      {U'○', PcKey{0, 0, U'○'}},
      {U'☺', PcKey{0, 0, U'☺'}},
      // Control characters are the keys they stand for.
      {27, PcKey{27, 0, 0}},
      {13, PcKey{13, 0, 0}},
      {9, PcKey{9, 0, 0}},
      {8, PcKey{8, 0, 0}},
      {127, PcKey{8, 0, 0}},
      {3, PcKey{3, 0, 0}},
      {26, PcKey{26, 0, 0}},
      // Nothing for NUL, C1 controls and what is no character.
      {0, std::nullopt},
      {0x85, std::nullopt},
      {0x9B, std::nullopt},
      {0xD800, std::nullopt},
      {0x110000, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Show(KeyOfChar(c.ch)), Show(c.key)) << static_cast<uint32_t>(c.ch);
}

TEST(KeyMapTest, AltGivesThePcAltScanCodes) {
  const std::string rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  // The scan code of each row's first letter; the others count up from it, so X, second in the
  // last row, is 44 + 1 = 45.
  const int firsts[] = {16, 30, 44};
  for (int r = 0; r < 3; ++r) {
    for (std::size_t i = 0; i < rows[r].size(); ++i) {
      const char upper = rows[r][i];
      const char lower = static_cast<char>(upper + 32);
      const std::optional<PcKey> expected = ExtendedKey(static_cast<uint8_t>(firsts[r] + i));
      EXPECT_EQ(Show(AltKeyOf(*KeyOfChar(static_cast<char32_t>(upper)))), Show(expected)) << upper;
      EXPECT_EQ(Show(AltKeyOf(*KeyOfChar(static_cast<char32_t>(lower)))), Show(expected)) << lower;
      // A key without its text (as a script of keys gives it) is the same key.
      EXPECT_EQ(Show(AltKeyOf(PcKey{static_cast<uint8_t>(lower), 0, 0})), Show(expected));
    }
  }
  struct Case {
    PcKey key;
    std::optional<PcKey> alt;
  };
  // Digits run on from 120 with 0 last, as on the keyboard, so 9 is 128 and 0 is 129. F1 to F10
  // start at 104. DEL already becomes key 8 in KeyOfChar, so both Backspace rows must give the
  // same Alt key.
  const std::vector<Case> cases = {
      {*KeyOfChar(U'1'), ExtendedKey(120)},
      {*KeyOfChar(U'9'), ExtendedKey(128)},
      {*KeyOfChar(U'0'), ExtendedKey(129)},
      {ExtendedKey(kScanF1), ExtendedKey(104)},
      {ExtendedKey(kScanF10), ExtendedKey(113)},
      {ExtendedKey(kScanHome), ExtendedKey(151)},
      {ExtendedKey(kScanUp), ExtendedKey(152)},
      {ExtendedKey(kScanPgUp), ExtendedKey(153)},
      {ExtendedKey(kScanLeft), ExtendedKey(155)},
      {ExtendedKey(kScanRight), ExtendedKey(157)},
      {ExtendedKey(kScanEnd), ExtendedKey(159)},
      {ExtendedKey(kScanDown), ExtendedKey(160)},
      {ExtendedKey(kScanPgDn), ExtendedKey(161)},
      {ExtendedKey(kScanIns), ExtendedKey(162)},
      {ExtendedKey(kScanDel), ExtendedKey(163)},
      {PcKey{8, 0, 0}, ExtendedKey(kScanAltBackspace)},
      {*KeyOfChar(U'\x7F'), ExtendedKey(14)},
      // No Alt form: these pair with an Esc to nothing.
      {ExtendedKey(kScanCtrlHome), std::nullopt},
      {PcKey{13, 0, 0}, std::nullopt},
      {PcKey{9, 0, 0}, std::nullopt},
      {PcKey{1, 0, 0}, std::nullopt},
      {*KeyOfChar(U' '), std::nullopt},
      {*KeyOfChar(U'-'), std::nullopt},
      {*KeyOfChar(U'é'), std::nullopt},
      {*KeyOfChar(U'←'), std::nullopt},
      {PcKey{}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(Show(AltKeyOf(c.key)), Show(c.alt)) << Show(c.key);
}

TEST(KeyMapTest, AnEscPairsOnlyWithTheKeyThatCameWithIt) {
  // Each burst is what arrived together; bursts are separated by a pause.
  using Bursts = std::vector<std::vector<PcKey>>;
  struct Case {
    std::string name;
    Bursts bursts;
    std::vector<PcKey> keys;
  };
  const PcKey x = *KeyOfChar(U'x');
  const PcKey altX = ExtendedKey(45);
  // An Esc that meets a second Esc comes out by itself, and the second may still pair: Esc, Esc, x
  // gives Esc and Alt+X. A key without an Alt form uses up the Esc and vanishes with it, so Esc,
  // key 1, x leaves just x.
  const std::vector<Case> cases = {
      {"an Esc alone", {{kEsc}}, {kEsc}},
      {"an Esc with a letter", {{kEsc, x}}, {altX}},
      {"an Esc, a pause, a letter", {{kEsc}, {x}}, {kEsc, x}},
      {"a letter then an Esc", {{x, kEsc}}, {x, kEsc}},
      {"two Escs", {{kEsc, kEsc}}, {kEsc, kEsc}},
      {"two Escs and a letter", {{kEsc, kEsc, x}}, {kEsc, altX}},
      {"an Esc with a function key", {{kEsc, ExtendedKey(kScanF2)}}, {ExtendedKey(105)}},
      {"an Esc with a key without an Alt form", {{kEsc, PcKey{1, 0, 0}, x}}, {x}},
      {"an Esc with a key the PC lacks", {{kEsc, PcKey{}, x}}, {x}},
      {"a key the PC lacks alone", {{PcKey{}}}, {}},
      {"an Esc with typed text that has no Alt form", {{kEsc, *KeyOfChar(U'←')}}, {}},
      {"text that looks like Esc is no Esc", {{*KeyOfChar(U'←'), x}}, {*KeyOfChar(U'←'), x}},
  };
  for (const Case& c : cases) {
    // A fresh pairing for each case, so that an Esc held at the end of one cannot reach the next.
    KeyPairing pairing;
    std::deque<PcKey> keys;
    for (const std::vector<PcKey>& burst : c.bursts) {
      for (const PcKey& key : burst) FeedKey(pairing, key, keys);
      // Stands for the pause: it lets a waiting Esc out as a key of its own, so an x in the next
      // burst stays a plain x.
      EndKeyBurst(pairing, keys);
    }
    // Joining the keys into one string compares number, order and content at once, and a failure
    // prints both whole sequences.
    std::string got, expected;
    for (const PcKey& key : keys) got += Show(key) + " ";
    for (const PcKey& key : c.keys) expected += Show(key) + " ";
    EXPECT_EQ(got, expected) << c.name;
  }
}

}  // namespace
