// The order S puts the sayings of a UTF-8 file in: the Unicode collation (ICU's root collation,
// the same for every user whatever the locale), letters first, then accents, case not at all, so
// that an accented letter stands beside its base letter and a precomposed é beside a decomposed
// one. A text's collation key is a string of bytes that compare (unsigned, a key that is the
// beginning of another first) as the texts collate; no byte of it is NUL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Up to `count` bytes of the collation key of the UTF-8 text from its byte `depth` into out (the
// rest of out's count bytes untouched); returns how many. `more` tells whether the key goes on
// behind them. A byte that is no character collates as U+FFFD. Safe from several threads.
std::size_t CollationKeyBytes(std::string_view utf8, std::size_t depth, std::size_t count,
                              uint8_t* out, bool& more);
// The whole collation key of the UTF-8 text, into out (replaced).
void CollationKey(std::string_view utf8, std::string& out);

// The UTF-8 text as the collation reads it, into out (replaced): UTF-16, a byte that is no
// character as U+FFFD.
void CollationText(std::string_view utf8, std::u16string& out);
// Compares two texts made by CollationText: <0, 0 or >0, as their collation keys compare, but
// without making the keys, and mostly from their first characters alone. Safe from several
// threads.
int CompareCollated(std::u16string_view a, std::u16string_view b);
