// A beginning of a text's collation (see collation.h) that is cheap to make, so that most texts
// can be ordered without their collation keys: the text's primary weights (the first level of
// the collation: letters, digits and signs without their accents or case), each as one or two
// bytes, for as long as the collation weighs its characters one by one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The room a head of a text of `size` bytes may take.
constexpr std::size_t CollationHeadRoom(std::size_t size) {
  return 2 * size + 1;
}

// The head of the UTF-8 text into out (CollationHeadRoom(utf8.size()) bytes); returns its size.
// The head holds the primary weights of the text's characters for as long as each has weights
// of its own (Latin, punctuation, symbols and pictographs: most characters of the Latin
// alphabets' texts; a character without a primary weight gives none), and the byte 1 behind
// them when they weigh all of the text. It stops before any other character or byte, and leaves
// out a character that might join with that one. No byte of it is 0 or FF. Where the heads of two
// texts differ at a byte that both have, the texts' collation keys compare as those bytes do;
// where one head is a beginning of the other, only the keys tell. With `most`, the head stops
// once it holds that many bytes or a few more. Safe from several threads.
std::size_t CollationHead(std::string_view utf8, uint8_t* out, std::size_t most = ~std::size_t{0});
