#include "cli/repeat_places.h"

#include <algorithm>
#include <cstdint>

namespace {

// The most places a batch of groups gathers before they are handed on.
constexpr std::size_t kBatchPlaces = std::size_t{1} << 20;

// A group to hand on: one of the repeats, or an entry of a held file that is a repeat alone.
struct Pending {
  SayingPlace first;
  int64_t group = -1;   // of the repeats, or -1
  SayingPlace alone{};  // the entry, when group is -1
};

class Visitor {
 public:
  Visitor(const std::vector<TagFileLines>& files, const Repeats& repeats, const RepeatVisit& visit)
      : files_(files),
        repeats_(repeats),
        visit_(visit),
        slots_(files.size()),
        counts_(files.size()) {
    for (std::size_t f = 0; f < files.size(); ++f) {
      if (!Held(f)) continue;
      slots_[f].assign(files[f].Entries() + 1, -1);
      counts_[f].assign(files[f].Entries() + 1, 0);
      for (const uint32_t entry : files[f].entryOf) ++counts_[f][entry + 1];
    }
  }

  void Run() {
    if (std::none_of(slots_.begin(), slots_.end(),
                     [](const auto& slots) { return !slots.empty(); })) {
      for (const auto& group : repeats_) {
        visit_.group();
        for (const SayingPlace& place : group) visit_.place(place);
      }
      return;
    }
    const std::vector<Pending> pending = AllPending();
    for (std::size_t i = 0; i < pending.size();) {
      std::size_t j = i, total = 0;
      while (j < pending.size() && (j == i || total + Size(pending[j]) <= kBatchPlaces))
        total += Size(pending[j++]);
      if (total > kBatchPlaces)
        Stream(pending[i]);
      else
        Batch(pending, i, j);
      i = j;
    }
  }

 private:
  bool Held(std::size_t f) const { return !files_[f].entryOf.empty(); }

  // The places of the group as the repeats (or the entry alone) give them.
  std::size_t RawCount(const Pending& pending) const {
    return pending.group < 0 ? 1 : repeats_[static_cast<std::size_t>(pending.group)].size();
  }
  SayingPlace RawAt(const Pending& pending, std::size_t k) const {
    return pending.group < 0 ? pending.alone : repeats_[static_cast<std::size_t>(pending.group)][k];
  }
  template <typename Take>
  void EachRaw(const Pending& pending, Take take) const {
    for (std::size_t k = 0; k < RawCount(pending); ++k) take(RawAt(pending, k));
  }

  std::size_t Size(const Pending& pending) const {
    std::size_t size = 0;
    EachRaw(pending, [&](const SayingPlace& place) {
      size += Held(place.file) ? counts_[place.file][place.line] : 1;
    });
    return size;
  }

  // The groups of the repeats and the entries that are repeats alone, by their first places.
  // Entries are numbered in the order their first lines come, so an entry's order is its first
  // line's.
  std::vector<Pending> AllPending() const {
    std::vector<Pending> pending;
    for (std::size_t g = 0; g < repeats_.size(); ++g)
      pending.push_back({.first = repeats_[g].front(), .group = static_cast<int64_t>(g)});
    for (const SayingPlace& place : RepeatsAlone(files_, repeats_, [&](const SayingPlace& entry) {
           return std::size_t{counts_[entry.file][entry.line]};
         }))
      pending.push_back({.first = place, .group = -1, .alone = place});
    std::stable_sort(pending.begin(), pending.end(),
                     [](const Pending& a, const Pending& b) { return a.first < b.first; });
    return pending;
  }

  // Calls take(line) for each line of held file f whose entry has a slot.
  template <typename Take>
  void ScanLines(std::size_t f, Take take) const {
    const std::vector<uint32_t>& entryOf = files_[f].entryOf;
    for (std::size_t line = 0; line < entryOf.size(); ++line) {
      const int32_t slot = slots_[f][entryOf[line] + 1];
      if (slot >= 0) take(slot, static_cast<uint32_t>(line + 1));
    }
  }

  // Groups [i, j), their places gathered with one look at each held file's lines.
  void Batch(const std::vector<Pending>& pending, std::size_t i, std::size_t j) {
    std::vector<std::vector<SayingPlace>> places(j - i);
    std::vector<bool> touched(files_.size(), false);
    for (std::size_t b = 0; b < j - i; ++b) {
      EachRaw(pending[i + b], [&](const SayingPlace& place) {
        if (!Held(place.file)) {
          places[b].push_back(place);
          return;
        }
        slots_[place.file][place.line] = static_cast<int32_t>(b);
        touched[place.file] = true;
      });
    }
    for (std::size_t f = 0; f < files_.size(); ++f) {
      if (!touched[f]) continue;
      ScanLines(f, [&](int32_t slot, uint32_t line) {
        places[static_cast<std::size_t>(slot)].push_back({static_cast<uint32_t>(f), line});
      });
    }
    for (std::size_t b = 0; b < j - i; ++b) ClearSlots(pending[i + b]);
    for (std::vector<SayingPlace>& group : places) {
      std::sort(group.begin(), group.end());
      visit_.group();
      for (const SayingPlace& place : group) visit_.place(place);
    }
  }

  void ClearSlots(const Pending& pending) {
    EachRaw(pending, [&](const SayingPlace& place) {
      if (Held(place.file)) slots_[place.file][place.line] = -1;
    });
  }

  // One group too large for a batch, handed on as its places are found: each held file's run of
  // entries with one look at its lines, which come in order.
  void Stream(const Pending& pending) {
    visit_.group();
    const std::size_t count = RawCount(pending);
    for (std::size_t k = 0; k < count;) {
      const SayingPlace first = RawAt(pending, k);
      if (!Held(first.file)) {
        visit_.place(first);
        ++k;
        continue;
      }
      for (; k < count && RawAt(pending, k).file == first.file; ++k)
        slots_[first.file][RawAt(pending, k).line] = 0;
      ScanLines(first.file, [&](int32_t, uint32_t line) { visit_.place({first.file, line}); });
    }
    ClearSlots(pending);
  }

  const std::vector<TagFileLines>& files_;
  const Repeats& repeats_;
  const RepeatVisit& visit_;
  std::vector<std::vector<int32_t>> slots_;    // of held files, by entry: the batch's group
  std::vector<std::vector<uint32_t>> counts_;  // of held files, by entry: its lines
};

bool HeldAsDistinctLines(const TagFileLines& file) {
  return !file.entryOf.empty() || !file.countOf.empty();
}

}  // namespace

std::vector<SayingPlace> RepeatsAlone(const std::vector<TagFileLines>& files,
                                      const Repeats& repeats,
                                      const std::function<std::size_t(const SayingPlace&)>& lines) {
  std::vector<std::vector<bool>> grouped(files.size());
  for (std::size_t f = 0; f < files.size(); ++f)
    if (HeldAsDistinctLines(files[f])) grouped[f].assign(files[f].Entries() + 1, false);
  for (const auto& group : repeats)
    for (const SayingPlace& place : group)
      if (!grouped[place.file].empty()) grouped[place.file][place.line] = true;
  std::vector<SayingPlace> alone;
  for (std::size_t f = 0; f < files.size(); ++f) {
    for (std::size_t entry = 1; entry < grouped[f].size(); ++entry) {
      const SayingPlace place{static_cast<uint32_t>(f), static_cast<uint32_t>(entry)};
      if (!grouped[f][entry] && lines(place) > 1 && IsSaying(files[f].list.Get(entry)))
        alone.push_back(place);
    }
  }
  return alone;
}

void VisitRepeats(const std::vector<TagFileLines>& files, const Repeats& repeats,
                  const RepeatVisit& visit) {
  Visitor(files, repeats, visit).Run();
}
