// The pick-list engine: every menu and list of the program. One call is one modal selection in a
// framed window, driven by keyboard and mouse, that returns when a hot key is pressed.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "services/text.h"

// The entry shown in the top list row and the row of the cursor bar (from 1). topItem 0 asks for
// a fresh start at the top.
struct ListPosition {
  int64_t topItem = 0;
  int cursorRow = 0;
};

// The entries a list shows: how many there are, entry k (from 1) and the encoding of their text.
struct PickItems {
  int64_t count = 0;
  std::function<std::string_view(int64_t)> get;
  Encoding encoding = Encoding::kCp437;
};
// The items of a list of texts held by the caller (which must outlive the result).
PickItems ItemsOf(std::span<const std::string_view> texts, Encoding encoding = Encoding::kCp437);

// Runs one selection over items (entry k is items.get(k)); tagged parallels items (-1 tagged).
// tagLimit 0 no tagging, -1 unlimited, n > 0 at most n. Results: resultKey (the upper-cased hot
// key, or "" when the tag limit closed the list), tagged, tagCount, position. frameStyle, explode,
// shadow and title are consumed by DrawWindow.
void RunPickList(int mousePresent, const PickItems& items, std::span<int16_t> tagged, int tagLimit,
                 int64_t& tagCount, int topRow, int leftCol, int width, int maxRows,
                 int& frameStyle, int windowAttr, int textAttr, int cursorAttr, int taggedAttr,
                 int taggedCursorAttr, int& explode, int& shadow, int titleColor,
                 std::string& title, std::string& resultKey, const std::string& hotKeys,
                 const std::string& mouseKeys, ListPosition& position, int closeOnLimit,
                 int blinkMode, int numbering, int gauge);
