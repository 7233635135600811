// A deterministic generator of tag files of sayings, for the benchmarks: the same count always
// gives the same bytes.
#pragma once

#include <cstdint>
#include <string>

// The text of a tag file of `lines` sayings, each ending in CR LF, with some CP437 bytes.
std::string GenerateTagText(int64_t lines);
// The size of GenerateTagText(lines), without making it.
int64_t GeneratedTagSize(int64_t lines);
// Writes GenerateTagText(lines) to path unless a file of that size is already there; returns
// false when it cannot be written.
bool EnsureTagFile(const std::string& path, int64_t lines);
