// Making a CP437 tag list UTF-8: a list of plain ASCII becomes UTF-8 as it is, one that holds
// CP437 characters beyond ASCII is converted whole, every character kept; and the check of a
// save that would make the file read back in another encoding than it was read in.
#pragma once

#include "taglist/taglist.h"

// True when no entry holds a byte of 80h or above: the text is the same in CP437 and UTF-8.
bool HoldsOnlyAscii(const TagList& list);

// Makes a CP437 list UTF-8: each entry that holds a byte of 80h or above becomes Cp437AsUtf8 of
// it (Cp437AsUtf8; a changed saying, which takes the list's line end), and the format's encoding
// UTF-8. Nothing happens to a list that is UTF-8 already.
void ConvertToUtf8(TagList& list);

// True when the first `entries` entries of a CP437 list, written out, would read back as UTF-8
// (valid UTF-8 with a character of more than one byte), so that its characters beyond ASCII
// would change. False for a UTF-8 list: its text stays valid UTF-8, and read back as CP437 for
// want of a character beyond ASCII it is the same text.
bool WouldReadAsUtf8(const TagList& list, std::size_t entries);
