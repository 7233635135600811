// A deterministic generator of tag files of sayings, for the benchmarks: the same count and kind
// always give the same bytes.
#pragma once

#include <cstdint>
#include <string>

// The kinds of file: real-looking sayings in CP437 with CR LF line ends (some bytes 80h-FFh,
// about 93 bytes a line); the same kind of sayings in UTF-8 with LF line ends, with accented
// letters and some wide characters; and sayings of one byte each with CR LF (three bytes a
// line), the file of the most lines for its size.
enum class TagKind { kCp437, kUtf8, kTiny };

// The text of a tag file of `lines` sayings of the kind.
std::string GenerateTagText(int64_t lines, TagKind kind = TagKind::kCp437);
// The size of GenerateTagText(lines, kind), without making it.
int64_t GeneratedTagSize(int64_t lines, TagKind kind = TagKind::kCp437);
// Writes GenerateTagText(lines, kind) to path unless a file of that size is already there;
// returns false when it cannot be written.
bool EnsureTagFile(const std::string& path, int64_t lines, TagKind kind = TagKind::kCp437);
