// ravuzer find: which of the user's files holds a saying, and where. Its search is also the main
// menu's find in all files.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/sayings.h"

inline constexpr const char* kFindUsage = "ravuzer find TEXT PATH...";

// A search text as the editor's F takes it: "?" any one character, case ignored unless it began
// with "^" (which is not part of `chars`).
struct FindText {
  std::u32string chars;
  bool ignoreCase = true;
};
// The text as typed; nothing when there is no character to look for.
std::optional<FindText> ParseFindText(std::u32string typed);

// The lines (from 1) of the file's sayings that hold the text, in order. None where the file's
// encoding cannot hold the text.
std::vector<std::size_t> SayingsHolding(const TagFileLines& file, const FindText& text);

// Prints FILE:LINE:SAYING for every saying of every PATH that holds TEXT, in the order of the
// files and their lines; LINE counts from 1 as the editor numbers the list (a fortune file's
// record as its number). kNothingToDo when no saying holds it; kCommandFailed, with nothing
// printed, where the locale cannot write a saying found.
int RunFind(const CommandRun& run);
