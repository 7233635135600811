// Messages that a command may have to give for every one of a million texts (a saying given
// twice, one already there, one refused): said for the first few and then counted, so that
// standard error gets a line for the rest ("and 999,990 more given twice"), and memory and time
// stay in proportion to what is kept.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "cli/command.h"

// One kind of message and how often it came.
struct RepeatedNotice {
  std::string what;         // for the count's line: "given twice"
  std::size_t said = 0;     // messages written
  std::size_t counted = 0;  // messages held back, only counted
};

// How many messages of a kind are written before the rest are counted.
inline constexpr std::size_t kMostNoticesSaid = 10;

// Writes the message (Complain) while fewer than kMostNoticesSaid of its kind were; else counts
// it.
void SayOrCount(const CommandRun& run, RepeatedNotice& notice, std::string_view message);
// Counts `more` of the kind that are said by no message of their own.
void CountMore(RepeatedNotice& notice, std::size_t more);
// "and 999,990 more given twice" when any were counted.
void SayHowManyMore(const CommandRun& run, const RepeatedNotice& notice);

// The number with a comma between each group of three digits: 999,990.
std::string GroupedNumber(std::size_t number);
