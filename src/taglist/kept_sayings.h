// The sayings a reader of a text that comes a window at a time keeps so far, found again by
// their bytes, so that a saying given again is counted on the one kept instead of held twice: an
// open table of 32-bit hashes beside the number of the saying (from 1), grown at half full, the
// texts themselves held by the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

class KeptSayings {
 public:
  // The most sayings it tells apart; those after are kept without a look.
  static constexpr std::size_t kMost = UINT32_MAX - 1;

  explicit KeptSayings(std::function<std::string_view(std::size_t)> text)
      : text_(std::move(text)) {}
  // The number of the saying kept with these bytes, else none: the next number is then taken by
  // them.
  std::optional<std::size_t> FindOrKeep(std::string_view saying) {
    const auto hash = static_cast<uint32_t>(std::hash<std::string_view>{}(saying) >> 16);
    if (kept_ >= kMost) {
      ++kept_;
      return std::nullopt;
    }
    std::size_t at = Find(hash, saying);
    if (slots_[at] != 0) return (slots_[at] & UINT32_MAX) - 1;
    slots_[at] = (uint64_t{hash} << 32) | (kept_ + 1);
    ++kept_;
    if (kept_ * 2 > slots_.size()) Grow();
    return std::nullopt;
  }
  std::size_t Kept() const { return kept_; }

 private:
  // The slot that holds the saying, or the empty one where it would go.
  std::size_t Find(uint32_t hash, std::string_view saying) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      const uint64_t slot = slots_[at];
      if (slot == 0) return at;
      if ((slot >> 32) == hash && text_((slot & UINT32_MAX) - 1) == saying) return at;
    }
  }
  void Grow() {
    std::vector<uint64_t> old(slots_.size() * 2, 0);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const uint64_t slot : old) {
      if (slot == 0) continue;
      std::size_t at = (slot >> 32) & mask;
      while (slots_[at] != 0) at = (at + 1) & mask;
      slots_[at] = slot;
    }
  }

  std::function<std::string_view(std::size_t)> text_;
  std::vector<uint64_t> slots_ = std::vector<uint64_t>(1024, 0);
  std::size_t kept_ = 0;
};
