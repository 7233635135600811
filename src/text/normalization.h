// Canonical equivalence of UTF-8 text (ICU's normalisation): a precomposed é and an e followed
// by U+0301 are the same text, and everything that compares sayings (F, R, pick -m, dups, add)
// compares them in one form. Bytes that are no character stay as they are.
#pragma once

#include <string>
#include <string_view>

// True when the text is in its composed form (NFC): plain ASCII always is, and so is nearly all
// text typed on a keyboard. Fast on ASCII.
bool IsComposed(std::string_view utf8);
// True when the character stays as it is in the composed form and combines with nothing before
// it (NFC_QC=Yes, ccc=0): a text of only such characters is composed. Fast.
bool IsComposedStarter(char32_t codePoint);
// The composed form (NFC) of the text, into out (replaced).
void Compose(std::string_view utf8, std::string& out);
