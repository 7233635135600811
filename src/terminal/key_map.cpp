/*
 * Turns characters into PC keys and folds an Esc and the key after it into one Alt key. FeedKey
 * queues a key as it is or, with an Esc pending, queues what AltKeyOf makes of it. The pending Esc
 * lives in the caller's KeyPairing, so a burst of input must finish with EndKeyBurst, or a last
 * Esc stays held back.
 */
#include "terminal/key_map.h"

#include <string_view>

#include "text/cp437.h"

namespace {

// The PC keyboard's rows of letters; each row's Alt scan codes count up from its first.
constexpr std::string_view kTopRow = "QWERTYUIOP";
constexpr std::string_view kMiddleRow = "ASDFGHJKL";
constexpr std::string_view kBottomRow = "ZXCVBNM";

constexpr uint8_t kScanAltF1 = 104;

// Extended keys and their Alt forms on an enhanced keyboard.
struct AltPair {
  uint8_t scan, altScan;
};
constexpr AltPair kAltCursorKeys[] = {
    {kScanHome, 151}, {kScanUp, 152},   {kScanPgUp, 153}, {kScanLeft, 155}, {kScanRight, 157},
    {kScanEnd, 159},  {kScanDown, 160}, {kScanPgDn, 161}, {kScanIns, 162},  {kScanDel, 163},
};

std::optional<PcKey> Extended(int scanCode) {
  return PcKey{0, static_cast<uint8_t>(scanCode), 0};
}

std::optional<PcKey> AltOfCharacter(char32_t ch) {
  if (ch >= 'a' && ch <= 'z') ch -= 'a' - 'A';
  if (ch >= '1' && ch <= '9') return Extended(kScanAlt1 + static_cast<int>(ch - '1'));
  if (ch == '0') return Extended(kScanAlt1 + 9);
  if (ch < 'A' || ch > 'Z') return std::nullopt;
  const char letter = static_cast<char>(ch);
  // The place in the row is the offset from its first scan code: 'S' is at 1 in the middle row,
  // giving kScanAltA + 1.
  for (auto [row, first] : {std::pair{kTopRow, kScanAltQ}, std::pair{kMiddleRow, kScanAltA},
                            std::pair{kBottomRow, kScanAltZ}}) {
    const std::size_t at = row.find(letter);
    if (at != std::string_view::npos) return Extended(first + static_cast<int>(at));
  }
  return std::nullopt;
}

bool IsEsc(const PcKey& key) {
  return key == PcKey{kEscKey, 0, 0};
}

}  // namespace

std::optional<PcKey> KeyOfChar(char32_t ch) {
  if (ch == 127 || ch == 8) return PcKey{kBackspaceKey, 0, 0};
  if (ch == 0) return std::nullopt;
  if (ch < 32) return PcKey{static_cast<uint8_t>(ch), 0, 0};
  if ((ch >= 0x80 && ch <= 0x9F) || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) {
    return std::nullopt;
  }
  uint8_t byte = 0;
  // A character whose CP437 byte is below 32 would pass for a control key, so its character code
  // stays 0 and only the text carries it.
  const bool printable = UnicodeToCp437(ch, byte) && byte >= 32;
  return PcKey{printable ? byte : uint8_t{0}, 0, ch};
}

std::optional<PcKey> AltKeyOf(const PcKey& key) {
  if (key.text != 0) return AltOfCharacter(key.text);
  // Must come before the character code test, where Backspace (8) would find no Alt form.
  if (key == PcKey{kBackspaceKey, 0, 0}) return Extended(kScanAltBackspace);
  if (key.charCode != 0) return AltOfCharacter(key.charCode);
  if (key.scanCode >= kScanF1 && key.scanCode <= kScanF10) {
    return Extended(kScanAltF1 + key.scanCode - kScanF1);
  }
  for (const AltPair& pair : kAltCursorKeys) {
    if (pair.scan == key.scanCode) return Extended(pair.altScan);
  }
  return std::nullopt;
}

void FeedKey(KeyPairing& pairing, const PcKey& key, std::deque<PcKey>& keys) {
  if (!pairing.escPending) {
    if (IsEsc(key)) {
      pairing.escPending = true;
    } else if (key != PcKey{}) {
      keys.push_back(key);
    }
    return;
  }
  if (IsEsc(key)) {
    // The pending flag stays set, so Esc, Esc, 'a' gives Esc and then Alt+A.
    keys.push_back(key);  // the first Esc alone; the second waits for its own partner
    return;
  }
  pairing.escPending = false;
  if (std::optional<PcKey> alt = AltKeyOf(key)) keys.push_back(*alt);
}

void EndKeyBurst(KeyPairing& pairing, std::deque<PcKey>& keys) {
  if (!pairing.escPending) return;
  pairing.escPending = false;
  keys.push_back(PcKey{kEscKey, 0, 0});
}
