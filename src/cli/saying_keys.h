// When two sayings are the same: ignoring case and the blanks at their ends, in whatever
// encoding their files are. add, dups, stats and import all compare sayings this way.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/sayings.h"
#include "text/text.h"

// Appends the saying's key: the text without blanks at its ends, each character as its case
// fold, in UTF-8. Two sayings are the same when their keys are.
void AppendSayingKey(std::string& out, std::string_view saying, Encoding encoding);
std::string SayingKey(std::string_view saying, Encoding encoding);

// A place of a saying: the file's index among those searched and the line's number (from 1).
struct SayingPlace {
  uint32_t file = 0;
  uint32_t line = 0;
  bool operator==(const SayingPlace&) const = default;
  auto operator<=>(const SayingPlace&) const = default;
};

// Lines to look for repeats in: a tag file's, or any others.
struct SayingLines {
  std::size_t lines = 0;
  Encoding encoding = Encoding::kCp437;
  std::function<std::string_view(std::size_t line)> line;  // from 1; called on several threads
};
SayingLines LinesOf(const TagFileLines& file);

// Every saying that stands more than once among the sayings (IsSaying) of the files, as the
// places where it stands, in the files' order and then by line; the groups in the order of their
// first places.
std::vector<std::vector<SayingPlace>> FindRepeats(const std::vector<SayingLines>& files);
std::vector<std::vector<SayingPlace>> FindRepeats(const std::vector<const TagFileLines*>& files);
