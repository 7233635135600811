// The places of the repeats FindRepeats found in files some of which are held as their distinct
// lines (standard input): there a place of the repeats is an entry, which stands for every line
// that is it, and an entry of more than one line is a repeat of its own.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "cli/sayings.h"

// What is done with each group and each place of it.
struct RepeatVisit {
  std::function<void()> group;  // a group begins
  std::function<void(const SayingPlace& place)> place;
};

// Hands every group of the repeats of the files (FindRepeats over them) to `visit`, in the order
// of their first places, each group's places in the files' order and then by line, as lines of
// the files. The lines of a held file's entries are found a batch of groups at a time, so that
// what is held beside the files is the places of a batch, not of them all.
void VisitRepeats(const std::vector<TagFileLines>& files, const Repeats& repeats,
                  const RepeatVisit& visit);

// The entries of the files held as their distinct lines that are sayings of more than one line
// (`lines` says how many lines an entry is) and in no group of the repeats: each is a repeat of
// its own. In the files' order, then by entry.
std::vector<SayingPlace> RepeatsAlone(const std::vector<TagFileLines>& files,
                                      const Repeats& repeats,
                                      const std::function<std::size_t(const SayingPlace&)>& lines);
