// Keys in tests, made from the program's own key codes: the control keys as characters for the
// memory device's script (MemoryDevice::Key), and keys as the keyboard delivers them.
#pragma once

#include <cstdint>

#include "console/console.h"

inline constexpr char kEscChar = static_cast<char>(kEscKey);
inline constexpr char kEnterChar = static_cast<char>(kEnterKey);
inline constexpr char kBackspaceChar = static_cast<char>(kBackspaceKey);

// An ordinary key of this character code.
constexpr PcKey PlainKey(char ch) {
  return PcKey{static_cast<uint8_t>(ch), 0};
}
// An extended key of this scan code.
constexpr PcKey ExtendedKey(uint8_t scanCode) {
  return PcKey{0, scanCode};
}
