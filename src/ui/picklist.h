// The pick-list engine: every menu and list of the program. One call is one modal selection in a
// framed window, driven by keyboard and mouse, that returns when a hot key is pressed.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

// The entry shown in the top list row and the row of the cursor bar (from 1). topItem 0 asks for
// a fresh start at the top.
struct ListPosition {
  int64_t topItem = 0;
  int cursorRow = 0;
};

// The entries a list shows: how many there are, entry k (from 1) and the encoding of their text.
struct PickItems {
  int64_t count = 0;
  std::function<std::string_view(int64_t)> get{};
  Encoding encoding = Encoding::kCp437;
  // The number the list's numbering shows for entry k, where it is not k itself (a list that
  // shows some entries of a longer one numbers them by their places there).
  std::function<int64_t(int64_t)> numberOf{};
};
// The items of a list of texts held by the caller (which must outlive the result).
PickItems ItemsOf(std::span<const std::string_view> texts, Encoding encoding = Encoding::kCp437);

// One selection: what the caller sets, and what the list writes back (marked in/out and out).
struct PickList {
  bool mousePresent = false;  // a mouse with two buttons: clicks and wheel steps are read
  // 0 no tagging, -1 tagging without limit, n > 0 at most n tagged entries.
  int tagLimit = 0;
  int64_t tagCount = 0;  // in/out: the tagged entries, kept up to date
  // The list rows start at (topRow, leftCol); each shows `width` columns of its entry, never
  // splitting a character. The frame lies one cell outside.
  int topRow = 1, leftCol = 1, width = 0;
  int maxRows = 0;     // most rows shown at once
  int frameStyle = 1;  // in/out, as the window's
  // The frame, background, tag counter and gauge; an entry plain, under the bar, tagged, and
  // tagged under the bar.
  int windowAttr = 7, textAttr = 7, cursorAttr = 0x70, taggedAttr = 7, taggedCursorAttr = 0x70;
  int explode = 0;      // consumed by the window
  int shadow = 0;       // consumed by the window
  int titleColor = 15;  // foreground of the title and of the number counter
  std::string title{};  // consumed by the window
  Encoding titleEncoding = Encoding::kCp437;
  // out: the upper-cased hot key, or "" when the tag limit or a resize closed it
  std::string resultKey{};
  bool resized = false;  // out: the display's size changed (TakeDisplayResize); no key ended it
  // The keys that end the list, an extended key as NUL and its scan code; a key matches where
  // its text stands in them, "?" matching any character, so an ordinary key also matches the
  // scan-code byte of an extended one ("<" matches F2, NUL and 60).
  std::string hotKeys{};
  // Further keys that end the list, each only when that very key is pressed: an ordinary key as
  // its character (a letter as its capital, matching either case), an extended key as NUL and
  // its scan code. No other key reaches one of them ("?" and ";" never reach F1).
  std::vector<std::string> exactKeys{};
  // Up to three fields split by character 255: the keys of a left click, a right click and a
  // click of both buttons. An empty or missing field is NUL.
  std::string mouseKeys{};
  ListPosition position{};    // in/out
  bool closeOnLimit = false;  // with tagLimit > 0: return as soon as tagCount reaches it
  bool blinkMode = false;     // the program's blink mode, for splitting windowAttr
  bool numbering = false;     // the cursor entry's number on the bottom frame
  bool gauge = false;         // the scroll gauge on the right-hand frame
  bool markRight = false;     // a row whose entry goes on past the width shows the mark at its end
  // A letter or digit that is no hot key moves the bar to the next entry (round to the first)
  // that begins with it, case ignored.
  bool jumpToInitial = false;
};

// Runs one selection over items; tagged parallels them (-1 tagged), and a shorter array leaves
// the rest untaggable. A resize of the display ends it at once, the position kept, for the caller
// to lay its screen out again. Keys already waiting when it starts are its first keys. A left click
// on a list row moves the bar there and then acts as the left mouse key; a left click anywhere else
// does nothing. A wheel step down or up acts as Down or Up. A key typed as text is the character
// it is: one without a CP437 character code (a typed control glyph) does nothing. An extended key
// (the Alt keys among them) acts only as a cursor key or where hotKeys hold it.
void RunPickList(PickList& list, const PickItems& items, std::span<int16_t> tagged);
