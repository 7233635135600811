#include "taglist/taglist.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <new>
#include <utility>

#include "parallel/parallel.h"

namespace {

// Small enough to waste little on a short list, large enough that a million changed entries
// need only a few thousand blocks.
constexpr std::size_t kBlockSize = 64 * 1024;

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Zeroed memory for the entries; pages nobody writes are never touched at all. A large array is
// kept in pages of the ordinary size: the threads that fill the entries of a file each fault in
// the pages of their own part side by side, where on a huge page all but one of them would
// wait while that one cleared two megabytes.
void* MapZeroed(std::size_t bytes) {
  if (bytes < 2 * kHugePage) {
    void* small = std::calloc(bytes, 1);
    if (small == nullptr) throw std::bad_alloc();
    return small;
  }
  void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc();
  madvise(pages, bytes, MADV_NOHUGEPAGE);
  return pages;
}

void Unmap(void* memory, std::size_t bytes) {
  if (memory == nullptr) return;
  if (bytes < 2 * kHugePage)
    std::free(memory);
  else
    munmap(memory, bytes);
}

}  // namespace

TagFlags::TagFlags(std::size_t count) : size_(count), room_(count) {
  if (count > 0) flags_ = static_cast<int16_t*>(MapZeroed(count * sizeof(int16_t)));
}

TagFlags::~TagFlags() {
  Unmap(flags_, room_ * sizeof(int16_t));
}

TagFlags::TagFlags(TagFlags&& other) noexcept
    : flags_(std::exchange(other.flags_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      room_(std::exchange(other.room_, 0)) {}

TagFlags& TagFlags::operator=(TagFlags&& other) noexcept {
  if (this != &other) {
    TagFlags moved(std::move(other));
    std::swap(flags_, moved.flags_);
    std::swap(size_, moved.size_);
    std::swap(room_, moved.room_);
  }
  return *this;
}

void TagFlags::resize(std::size_t count) {
  if (count > room_) {
    // Room for twice as many, so that growing a few flags at a time stays linear.
    TagFlags larger(std::max(count, 2 * room_));
    if (size_ > 0) std::memcpy(larger.flags_, flags_, size_ * sizeof(int16_t));
    larger.size_ = count;
    *this = std::move(larger);
    return;
  }
  // Flags once in use and given up by an earlier resize are cleared again.
  if (count > size_) std::memset(flags_ + size_, 0, (count - size_) * sizeof(int16_t));
  size_ = count;
}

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

void TextStore::Take(TextStore&& other) {
  // Its blocks go before the one being filled, whose free room stays in use.
  const auto at = blocks_.empty() ? blocks_.end() : blocks_.end() - 1;
  blocks_.insert(at, std::make_move_iterator(other.blocks_.begin()),
                 std::make_move_iterator(other.blocks_.end()));
  other.blocks_.clear();
}

TagList::TagList() : slots_{kPlaceholder} {}

TagList::~TagList() {
  Unmap(entries_, room_ * sizeof(Entry));
}

TagList::TagList(TagList&& other) noexcept
    : tagged(std::move(other.tagged)),
      format(other.format),
      entries_(std::exchange(other.entries_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      room_(std::exchange(other.room_, 0)),
      fileText_(std::exchange(other.fileText_, nullptr)),
      fileSize_(std::exchange(other.fileSize_, 0)),
      fileTextSize_(std::exchange(other.fileTextSize_, 0)),
      fileOnLf_(other.fileOnLf_),
      fileOwner_(std::move(other.fileOwner_)),
      slots_(std::exchange(other.slots_, {kPlaceholder})),
      freeSlots_(std::move(other.freeSlots_)),
      texts_(std::move(other.texts_)) {}

TagList& TagList::operator=(TagList&& other) noexcept {
  if (this != &other) {
    TagList moved(std::move(other));
    std::swap(tagged, moved.tagged);
    std::swap(format, moved.format);
    std::swap(entries_, moved.entries_);
    std::swap(capacity_, moved.capacity_);
    std::swap(room_, moved.room_);
    std::swap(fileText_, moved.fileText_);
    std::swap(fileSize_, moved.fileSize_);
    std::swap(fileTextSize_, moved.fileTextSize_);
    std::swap(fileOnLf_, moved.fileOnLf_);
    std::swap(fileOwner_, moved.fileOwner_);
    std::swap(slots_, moved.slots_);
    std::swap(freeSlots_, moved.freeSlots_);
    std::swap(texts_, moved.texts_);
  }
  return *this;
}

void TagList::SetEntries(Entry* entries, std::size_t room) {
  Unmap(entries_, room_ * sizeof(Entry));
  entries_ = entries;
  room_ = room;
}

void TagList::Create(std::size_t capacity) {
  SetEntries(nullptr, 0);
  SetEntries(static_cast<Entry*>(MapZeroed(std::max<std::size_t>(capacity, 1) * sizeof(Entry))),
             std::max<std::size_t>(capacity, 1));
  capacity_ = capacity;
  tagged = TagFlags(capacity);
  fileText_ = nullptr;
  fileSize_ = 0;
  fileTextSize_ = 0;
  fileOwner_.reset();
  slots_.assign(1, kPlaceholder);
  freeSlots_.clear();
  texts_.Clear();
}

bool TagList::InFileText(std::string_view text) const {
  if (fileText_ == nullptr || text.empty()) return false;
  const std::less_equal<const char*> atMost;
  return atMost(fileText_, text.data()) && atMost(text.data() + text.size(), fileText_ + fileSize_);
}

void TagList::ReleaseSlot(std::size_t at) {
  const Entry& entry = entries_[at];
  if (entry.size == kInSlot && entry.Where() != kPlaceholderSlot) {
    slots_[entry.Where()] = {};
    freeSlots_.push_back(entry.Where());
  }
}

uint32_t TagList::NewSlot(std::string_view text) {
  if (!freeSlots_.empty()) {
    const uint32_t slot = freeSlots_.back();
    freeSlots_.pop_back();
    slots_[slot] = text;
    return slot;
  }
  // Every slot in use belongs to an entry, and entry numbers fit 32 bits.
  slots_.push_back(text);
  return static_cast<uint32_t>(slots_.size() - 1);
}

void TagList::Set(std::size_t i, std::string_view text) {
  const std::size_t at = i - 1;
  // An unchanged saying keeps its bytes in the file, and with them its own line end.
  if (text == Get(i)) return;
  if (text == kPlaceholder) {
    ReleaseSlot(at);
    entries_[at] = Entry::Make(kPlaceholderSlot, kInSlot);
    return;
  }
  if (text.empty()) {
    ReleaseSlot(at);
    entries_[at] = Entry::Make(0, 0);
    return;
  }
  // The text is copied (or placed) before the entry's old slot is given back: it may be a part
  // of the old text.
  if (InFileText(text) && text.size() <= kShortLine) {
    ReleaseSlot(at);
    entries_[at] = Entry::Make(static_cast<uint32_t>(text.data() - fileText_),
                               static_cast<uint8_t>(text.size()));
    return;
  }
  const std::string_view kept = InFileText(text) ? text : texts_.Keep(text);
  ReleaseSlot(at);
  entries_[at] = Entry::Make(NewSlot(kept), kInSlot);
}

void TagList::Restore(std::size_t i, std::string_view text) {
  if (text == kPlaceholder || text.empty() || (InFileText(text) && text.size() <= kShortLine)) {
    Set(i, text);
    return;
  }
  ReleaseSlot(i - 1);
  entries_[i - 1] = Entry::Make(NewSlot(text), kInSlot);
}

void TagList::InsertEntries(std::size_t i, std::size_t count) {
  const std::size_t at = i - 1;
  const std::size_t behind = capacity_ - at;
  Grow(count);
  std::memmove(entries_ + at + count, entries_ + at, behind * sizeof(Entry));
  std::memmove(tagged.data() + at + count, tagged.data() + at, behind * sizeof(int16_t));
  for (std::size_t k = at; k < at + count; ++k) {
    entries_[k] = Entry::Make(0, 0);
    tagged[k] = 0;
  }
}

void TagList::EraseEntries(std::size_t i, std::size_t count) {
  const std::size_t at = i - 1;
  for (std::size_t k = at; k < at + count; ++k) ReleaseSlot(k);
  const std::size_t behind = capacity_ - at - count;
  std::memmove(entries_ + at, entries_ + at + count, behind * sizeof(Entry));
  std::memmove(tagged.data() + at, tagged.data() + at + count, behind * sizeof(int16_t));
  capacity_ -= count;
  tagged.resize(capacity_);
}

void TagList::Grow(std::size_t count) {
  const std::size_t capacity = capacity_ + count;
  if (capacity > room_) {
    // Room for twice as many, so that growing a few slots at a time stays linear.
    const std::size_t room = std::max(capacity, 2 * room_);
    auto* entries = static_cast<Entry*>(MapZeroed(room * sizeof(Entry)));
    if (capacity_ > 0) std::memcpy(entries, entries_, capacity_ * sizeof(Entry));
    SetEntries(entries, room);
  }
  for (std::size_t at = capacity_; at < capacity; ++at)
    entries_[at] = Entry::Make(kPlaceholderSlot, kInSlot);
  capacity_ = capacity;
  tagged.resize(capacity);
}

void TagList::Remove(std::size_t i) {
  if (i < 1 || i > capacity_) return;
  const std::size_t at = i - 1;
  ReleaseSlot(at);
  const auto behind = static_cast<int64_t>(capacity_ - i);
  RemoveElements(std::span(entries_, capacity_), at, behind);
  RemoveElements(std::span(tagged), at, behind);
  entries_[capacity_ - 1] = Entry::Make(kPlaceholderSlot, kInSlot);
  tagged[capacity_ - 1] = 0;
}

// Entries are moved a block of this many at a time on each thread.
constexpr int64_t kReorderPart = 1 << 16;

void TagList::Reorder(std::span<const int32_t> order) {
  const auto n = static_cast<int64_t>(order.size());
  std::unique_ptr<Entry[]> moved = std::make_unique_for_overwrite<Entry[]>(order.size());
  ParallelFor(n, kReorderPart, [&](int64_t first, int64_t last) {
    for (int64_t j = first; j < last; ++j) moved[j] = entries_[static_cast<std::size_t>(order[j])];
  });
  ParallelFor(n, kReorderPart, [&](int64_t first, int64_t last) {
    std::memcpy(entries_ + first, moved.get() + first,
                static_cast<std::size_t>(last - first) * sizeof(Entry));
  });
}

void TagList::Reorder(std::vector<int32_t>&& order) {
  // Each place of order is read and then given the offset of the entry it names; the sizes go
  // beside.
  std::vector<int32_t> where = std::move(order);
  const auto n = static_cast<int64_t>(where.size());
  std::unique_ptr<uint8_t[]> sizes = std::make_unique_for_overwrite<uint8_t[]>(where.size());
  ParallelFor(n, kReorderPart, [&](int64_t first, int64_t last) {
    for (int64_t j = first; j < last; ++j) {
      const Entry& entry = entries_[static_cast<std::size_t>(where[j])];
      sizes[j] = entry.size;
      where[j] = static_cast<int32_t>(entry.Where());
    }
  });
  ParallelFor(n, kReorderPart, [&](int64_t first, int64_t last) {
    for (int64_t j = first; j < last; ++j)
      entries_[j] = Entry::Make(static_cast<uint32_t>(where[j]), sizes[j]);
  });
}

void TagList::Reorder(std::span<RankedItem> sorted) {
  // Each item is read and then holds the entry it names; the entries are written back behind
  // the first pass, once every item has read its own.
  const auto n = static_cast<int64_t>(sorted.size());
  ParallelFor(n, kReorderPart, [&](int64_t first, int64_t last) {
    for (int64_t j = first; j < last; ++j) {
      const Entry entry = entries_[static_cast<std::size_t>(sorted[j].entry)];
      std::memcpy(static_cast<void*>(&sorted[j]), &entry, sizeof entry);
    }
  });
  ParallelFor(n, kReorderPart, [&](int64_t first, int64_t last) {
    for (int64_t j = first; j < last; ++j) std::memcpy(&entries_[j], &sorted[j], sizeof(Entry));
  });
}

void TagList::TakeFileText(std::shared_ptr<const void> owner, const char* text, std::size_t size,
                           std::size_t count) {
  const bool onlyPlaceholders = slots_.size() - freeSlots_.size() == 1;
  if (!onlyPlaceholders) {
    for (std::size_t at = 0; at < count; ++at) ReleaseSlot(at);
  }
  if (fileText_ != nullptr) {
    // Entries the new file does not reach keep their texts, which must outlive the old bytes.
    for (std::size_t at = count; at < capacity_; ++at) {
      const std::string_view old = Get(at + 1);
      if (!InFileText(old)) continue;
      ReleaseSlot(at);
      entries_[at] = Entry::Make(NewSlot(texts_.Keep(old)), kInSlot);
    }
  }
  fileOwner_ = std::move(owner);
  fileText_ = text;
  fileSize_ = size;
  fileTextSize_ = 0;
}

void TagList::SetLineWalk(bool onLf, std::size_t textSize) {
  fileOnLf_ = onLf;
  fileTextSize_ = std::min(textSize, fileSize_);
}

std::string_view TagList::OwnLineEnd(std::string_view text) const {
  if (fileTextSize_ == 0) return {};
  const std::less_equal<const char*> atMost;
  const char* end = fileText_ + fileTextSize_;
  if (!atMost(fileText_, text.data()) || !atMost(text.data() + text.size(), end)) return {};
  const auto start = static_cast<std::size_t>(text.data() - fileText_);
  const std::size_t after = start + text.size();
  if (fileOnLf_) {
    if (start > 0 && fileText_[start - 1] != '\n') return {};
    std::size_t stop = after;
    while (stop < fileTextSize_ && fileText_[stop] == '\r') ++stop;
    if (stop == fileTextSize_ || fileText_[stop] != '\n') return {};  // no LF ends it
    return {fileText_ + after, stop + 1 - after};
  }
  if (start == 1 || (start >= 2 && fileText_[start - 2] != '\r')) return {};
  // The walk on CR skips the byte after a line's CR, whatever it is; a CR at the very end of
  // the text has none, and then stands for no line end that another line could follow.
  if (after + 2 > fileTextSize_ || fileText_[after] != '\r') return {};
  return {fileText_ + after, 2};
}

void TagList::PutFileLine(std::size_t i, uint64_t offset, uint64_t length) {
  if (PutShortFileLine(i, offset, length)) return;
  entries_[i - 1] =
      Entry::Make(NewSlot({fileText_ + offset, static_cast<std::size_t>(length)}), kInSlot);
}
