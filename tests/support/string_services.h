// String services the tests build their expected values with (the program's own are in
// text/strings.h): a prefix, a first code and a letters test, on byte strings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The first n characters; all of s when n is larger than its length or negative.
inline std::string LeftOf(std::string_view s, int n) {
  if (n < 0 || static_cast<std::size_t>(n) > s.size()) return std::string(s);
  return std::string(s.substr(0, static_cast<std::size_t>(n)));
}

// Code 0-255 of the first character; -1 for "".
inline int FirstCode(std::string_view s) {
  return s.empty() ? -1 : static_cast<uint8_t>(s[0]);
}

// -1 when s is not empty and all letters A-Z or a-z, else 0.
inline int IsAllLetters(std::string_view s) {
  if (s.empty()) return 0;
  for (char ch : s) {
    if (!((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'))) return 0;
  }
  return -1;
}
