/*
 * Takes keys off the console's input queue, which the device's Pump fills. The reads here all go
 * through PopKey, so a paste's text stays in step with its key: ReadKey loops on it until a key
 * turns up, and WaitKey and GetKeyFrom build on ReadKey. The flag byte is plain stored state that
 * the reads do not consult.
 */
#include "console/keyboard.h"

#include <algorithm>
#include <utility>

namespace {

bool PopKey(PcKey& key) {
  Console& c = TheConsole();
  std::deque<PcKey>& keys = c.input.keys;
  if (keys.empty()) return false;
  key = keys.front();
  keys.pop_front();
  // A paste's text goes with its key: whoever reads the key may take it, and one who ignores
  // the key leaves it to the next paste.
  if (key == PcKey{0, kScanPaste, 0}) {
    // Cleared first, so a paste key with no text queued yields "" and not the previous paste's
    // text.
    c.pasted.clear();
    if (!c.input.pastes.empty()) {
      c.pasted = std::move(c.input.pastes.front());
      c.input.pastes.pop_front();
    }
  }
  return true;
}

uint8_t UpperCase(uint8_t ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<uint8_t>(ch - 32) : ch;
}

}  // namespace

bool ReadKeyNoWait(PcKey& key) {
  Console& c = TheConsole();
  if (c.device) c.device->Pump(c.input, 0);
  return PopKey(key);
}

PcKey ReadKey() {
  Console& c = TheConsole();
  PcKey key;
  for (;;) {
    if (PopKey(key)) return key;
    // Without a device no key can ever come; waiting would never end.
    if (!c.device) throw InputEnded("no console device to read keys from", 1);
    PresentScreen();
    // This may return with only pointer input or nothing, so the loop checks the queue again.
    c.device->Pump(c.input, kIdleWaitMs);
  }
}

int WaitKey() {
  FlushKeyboard();
  PcKey key = ReadKey();
  return key.charCode != 0 ? key.charCode : -static_cast<int>(key.scanCode);
}

void GetKeyFrom(const std::string& validKeys, std::string& keyOut) {
  for (;;) {
    PcKey key = ReadKey();
    if (key.charCode == 0) continue;
    // Only a to z change, so a lower-case letter in validKeys never matches: y (121) becomes Y
    // (89) before the search.
    char ch = static_cast<char>(UpperCase(key.charCode));
    if (validKeys.empty() || validKeys.find(ch) != std::string::npos) {
      keyOut.assign(1, ch);
      return;
    }
  }
}

void FlushKeyboard() {
  Console& c = TheConsole();
  if (c.device) c.device->Pump(c.input, 0);
  c.input.keys.clear();
  // Goes together with the keys; text left behind would be paired with a later paste key.
  c.input.pastes.clear();
}

std::string TakePaste() {
  return std::exchange(TheConsole().pasted, std::string());
}

void SetTypematic(int, int) {}

void SetLockKeys(int insert, int capsLock, int numLock, int scrollLock) {
  uint8_t flags = TheConsole().keyFlags & 0x0F;
  if (insert) flags |= kFlagInsert;
  if (capsLock) flags |= kFlagCapsLock;
  if (numLock) flags |= kFlagNumLock;
  if (scrollLock) flags |= kFlagScrollLock;
  TheConsole().keyFlags = flags;
}

uint8_t KeyboardFlags() {
  return TheConsole().keyFlags;
}

void SetKeyboardFlags(uint8_t flags) {
  TheConsole().keyFlags = flags;
}
