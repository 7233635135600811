// What a terminal sends, as PC keys: a character is a control key or typed text, and an Esc that
// arrives together with another key is Alt held with that key, as terminals that send Alt as an
// Esc prefix mean it. Pure: the device turns the terminal's named keys (cursor and function
// keys) into their scan codes and feeds everything through here.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "console/console.h"

// The key of a character the terminal delivered. A control character (below 32, or DEL) is the
// control key it stands for: DEL and ^H are Backspace (8), the rest their own code, text 0. Any
// other character is text that never acts as a control key (see PcKey). Nothing for NUL, a C1
// control or a value that is no character.
std::optional<PcKey> KeyOfChar(char32_t ch);

// The key as the PC keyboard reports it with Alt held: a letter (either case) or a digit gives
// its Alt scan code, a function key F1-F10 or a cursor key its Alt scan code (Alt+F1 104,
// Alt+Up 152 and so on), Backspace Alt+Backspace (14). Nothing for any other key.
std::optional<PcKey> AltKeyOf(const PcKey& key);

// An Esc waiting for what comes with it.
struct KeyPairing {
  bool escPending = false;
};

// Adds the key to `keys`. An Esc is held back until the next key: with one that has an Alt form
// it becomes that; an Esc after it leaves the first Esc standing alone; any other key is dropped
// with it. A key of all zeros stands for one the PC has no form of: it is dropped, and so is an
// Esc held back before it.
void FeedKey(KeyPairing& pairing, const PcKey& key, std::deque<PcKey>& keys);
// Nothing more arrived with the last key (the terminal's input paused, or a pointer event or a
// resize came between): an Esc held back is Esc alone.
void EndKeyBurst(KeyPairing& pairing, std::deque<PcKey>& keys);
