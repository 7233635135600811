#include "taglist/taglist.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>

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
  AssignLarge(entries, capacity, std::string_view());
  AssignLarge(tagged, capacity, int16_t{0});
  fileBytes.reset();
  texts.Clear();
}

void TagList::Set(std::size_t i, std::string_view text) {
  // The placeholder is the one shared text, so filling the free slots costs nothing.
  entries[i - 1] = text == kPlaceholder ? kPlaceholder : texts.Keep(text);
}
