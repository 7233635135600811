#include "taglist/taglist.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "services/sorting.h"

namespace {

// Small enough to waste little on a short list, large enough that a million changed entries
// need only a few thousand blocks.
constexpr std::size_t kBlockSize = 64 * 1024;

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Makes v `count` copies of value. A large array is first offered huge pages: a million entries
// faulted in 4 KB at a time would cost as much as reading the file.
template <class T>
void AssignLarge(std::vector<T>& v, std::size_t count, const T& value) {
  std::vector<T>().swap(v);
  v.reserve(count);
  const std::size_t bytes = count * sizeof(T);
  if (bytes >= 2 * kHugePage) {
    const auto start = reinterpret_cast<std::uintptr_t>(v.data());
    const std::uintptr_t first = (start + kHugePage - 1) / kHugePage * kHugePage;
    const std::uintptr_t last = (start + bytes) / kHugePage * kHugePage;
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  }
  v.assign(count, value);
}

}  // namespace

std::string_view LineEndBytes(const TextFormat& format) {
  return format.lineEnd == LineEnd::kLf ? std::string_view("\n") : std::string_view("\r\n");
}

std::string_view TextStore::Keep(std::string_view text) {
  if (text.empty()) return {};
  Block* target = blocks_.empty() ? nullptr : &blocks_.back();
  if (target == nullptr || target->size - target->used < text.size()) {
    // A long text gets a block of its own, put before the block being filled so that the free
    // room of that one is not lost.
    const bool own = text.size() > kBlockSize / 4;
    Block block;
    block.size = own ? text.size() : kBlockSize;
    block.bytes = std::make_unique_for_overwrite<char[]>(block.size);
    target = own && target != nullptr ? &*blocks_.insert(blocks_.end() - 1, std::move(block))
                                      : &blocks_.emplace_back(std::move(block));
  }
  char* at = target->bytes.get() + target->used;
  std::memcpy(at, text.data(), text.size());
  target->used += text.size();
  return {at, text.size()};
}

void TagList::Create(std::size_t capacity) {
  AssignLarge(entries_, capacity, std::string_view());
  AssignLarge(tagged, capacity, int16_t{0});
  fileBytes_.reset();
  texts_.Clear();
}

void TagList::Set(std::size_t i, std::string_view text) {
  // The placeholder is the one shared text, so filling the free slots costs nothing.
  entries_[i - 1] = text == kPlaceholder ? kPlaceholder : texts_.Keep(text);
}

void TagList::Grow(std::size_t count) {
  entries_.resize(entries_.size() + count, kPlaceholder);
  tagged.resize(entries_.size(), 0);
}

void TagList::Remove(std::size_t i) {
  const std::size_t capacity = entries_.size();
  if (i < 1 || i > capacity) return;
  const std::size_t at = i - 1;
  const auto behind = static_cast<int64_t>(capacity - i);
  RemoveString(entries_, at, behind);
  RemoveElements(tagged, at, behind);
  entries_[capacity - 1] = kPlaceholder;
  tagged[capacity - 1] = 0;
}

void TagList::Reorder(std::span<const int32_t> order) {
  std::vector<std::string_view> sorted(order.size());
  for (std::size_t j = 0; j < order.size(); ++j)
    sorted[j] = entries_[static_cast<std::size_t>(order[j])];
  std::copy(sorted.begin(), sorted.end(), entries_.begin());
}

std::span<std::string_view> TagList::TakeFileBytes(std::shared_ptr<const uint8_t[]> bytes,
                                                   std::size_t count) {
  if (fileBytes_) {
    for (std::size_t i = count + 1; i <= entries_.size(); ++i) Set(i, Get(i));
  }
  fileBytes_ = std::move(bytes);
  return std::span(entries_).first(count);
}
