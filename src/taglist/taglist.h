// The TagList: the signatures of the open tag file with their tag flags, and the format the file
// is written back in. Entries are reached through Get and Set only, so that how they are held
// stays the list's own business. An entry costs five bytes beside its text: where the text
// starts in the file's bytes as read and its length, or, for a long text or one the list keeps
// itself, the number of a slot that says where it is. A file of short lines is held in little
// more than its own size.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "sorting/sorting.h"
#include "text/text.h"

// An entry that holds exactly this text is a placeholder: a free slot the user may fill.
inline constexpr std::string_view kPlaceholder = "?";

// How a tag file's lines end.
enum class LineEnd : uint8_t { kCrLf, kLf };

// The format of a tag file: its encoding and the line end its new and changed lines take (the
// most common one of the file as read), found when it is read and kept when it is written back.
// A new file is CP437 with CR LF.
struct TextFormat {
  Encoding encoding = Encoding::kCp437;
  LineEnd lineEnd = LineEnd::kCrLf;
  // The converter's name of the character set the file's bytes are in, when the user named one
  // (--encoding=latin1): its text is then held as UTF-8 and written back in that set. "" when
  // the bytes are held as they are.
  std::string charset = {};
  bool operator==(const TextFormat&) const = default;
};

// The bytes that end each line of a file in this format.
std::string_view LineEndBytes(const TextFormat& format);

// Keeps copies of texts in large blocks, so that changing a million entries costs a few
// allocations rather than one each. A kept text stays where it is until Clear.
class TextStore {
 public:
  // A view of a copy of text that lives as long as the store (or until Clear).
  std::string_view Keep(std::string_view text);
  // Takes the texts other keeps, which stay where they are; other is left empty.
  void Take(TextStore&& other);
  void Clear() { blocks_.clear(); }

 private:
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    std::size_t used = 0;
  };
  std::vector<Block> blocks_;  // the last block is the one being filled
};

// The tag flags of a list's entries, one for each: -1 tagged, 0 not. New flags are 0 in memory
// that is only touched where a flag is written, so the flags of a million entries cost an open
// nothing until they are used.
class TagFlags {
 public:
  TagFlags() = default;
  explicit TagFlags(std::size_t count);  // count flags, all 0
  ~TagFlags();
  TagFlags(TagFlags&& other) noexcept;
  TagFlags& operator=(TagFlags&& other) noexcept;
  TagFlags(const TagFlags&) = delete;
  TagFlags& operator=(const TagFlags&) = delete;

  std::size_t size() const { return size_; }
  int16_t* data() { return flags_; }
  const int16_t* data() const { return flags_; }
  int16_t* begin() { return flags_; }
  int16_t* end() { return flags_ + size_; }
  const int16_t* begin() const { return flags_; }
  const int16_t* end() const { return flags_ + size_; }
  int16_t& operator[](std::size_t i) { return flags_[i]; }
  int16_t operator[](std::size_t i) const { return flags_[i]; }
  // Makes them count flags, keeping the first ones; any new one is 0.
  void resize(std::size_t count);

 private:
  int16_t* flags_ = nullptr;
  std::size_t size_ = 0;
  std::size_t room_ = 0;
};

class TagList {
 public:
  // The longest file line an entry views by itself (offset and length); longer ones take a slot.
  static constexpr std::size_t kShortLine = 254;
  // File texts whose lines all start before this offset can be held (offsets are 32-bit).
  static constexpr uint64_t kMaxFileText = UINT32_MAX;

  TagFlags tagged;  // parallel to the entries
  TextFormat format;

  TagList();
  ~TagList();
  TagList(TagList&& other) noexcept;
  TagList& operator=(TagList&& other) noexcept;
  TagList(const TagList&) = delete;
  TagList& operator=(const TagList&) = delete;

  // Makes the list `capacity` entries of "" and untagged, dropping all it held; the format stays.
  // The entries' memory is only touched as they are filled.
  void Create(std::size_t capacity);
  std::size_t Capacity() const { return capacity_; }
  // Entry i (from 1 to Capacity()). Safe to call from several threads at once while nothing
  // changes the list; the view lasts until the list changes.
  std::string_view Get(std::size_t i) const {
    const Entry& entry = entries_[i - 1];
    const uint32_t where = entry.Where();
    if (entry.size != kInSlot) return {fileText_ + where, entry.size};
    return slots_[where];
  }
  // Stores text as entry i (from 1): a view when it lies in the file's own bytes, else a copy.
  // The same text as the entry holds leaves the entry as it is (its line end included).
  void Set(std::size_t i, std::string_view text);
  // Stores as entry i a text that Get of this list returned since its last Create or
  // TakeFileText, or one of a store it took with KeepTexts since then, without copying it:
  // those texts stay where they are until then, even once no entry holds them (which is what
  // lets an undo put a text back for nothing).
  void Restore(std::size_t i, std::string_view text);
  // The list keeps the texts of store (made on other threads, say) as long as its own copies.
  void KeepTexts(TextStore&& store) { texts_.Take(std::move(store)); }
  // Adds `count` untagged placeholders at the end.
  void Grow(std::size_t count);
  // Opens `count` untagged empty entries at i (from 1 to Capacity() + 1): the entries and tag
  // flags from i on move down `count` places and the capacity grows by `count`.
  void InsertEntries(std::size_t i, std::size_t count);
  // The opposite: entries i to i + count - 1 (all within the list) go, the entries and flags
  // behind them move up, and the capacity shrinks by `count`.
  void EraseEntries(std::size_t i, std::size_t count);
  // Removes entry i: the entries and tag flags behind it move up one place, and the last entry
  // becomes an untagged placeholder.
  void Remove(std::size_t i);
  // Entries 1 to order.size() become the entries whose 0-based numbers order holds: entry j + 1
  // is the old entry order[j] + 1. order must be a permutation of 0 to order.size() - 1. The tag
  // flags stay where they are. Done on several threads; it costs five bytes an entry beside
  // order.
  void Reorder(std::span<const int32_t> order);
  // The same, taking order's memory for the work (order is left empty): one byte an entry beside
  // it.
  void Reorder(std::vector<int32_t>&& order);
  // The same for the order of sorted items: entry j + 1 becomes the old entry sorted[j].entry + 1.
  // The items' own memory takes the work, so nothing else is allocated; they are left
  // unspecified.
  void Reorder(std::span<RankedItem> sorted);

  // For the tag file reader: the list takes `text` (a file's bytes, `size` of them, kept alive
  // by owner) as the bytes entries 1 to count will view; those entries are then put with
  // PutFileLine or PutShortFileLine, each of them once. Entries behind count keep their texts:
  // those that viewed the bytes the list held before are copied first. size must not pass
  // kMaxFileText.
  void TakeFileText(std::shared_ptr<const void> owner, const char* text, std::size_t size,
                    std::size_t count);
  // Entry i (from 1) becomes text[offset, offset + length) of the file text. False, changing
  // nothing, when the line is longer than kShortLine. Safe from several threads at once for
  // different entries.
  bool PutShortFileLine(std::size_t i, uint64_t offset, uint64_t length) {
    if (length > kShortLine) return false;
    entries_[i - 1] = Entry::Make(static_cast<uint32_t>(offset), static_cast<uint8_t>(length));
    return true;
  }
  // The same for a line of any length; one thread at a time.
  void PutFileLine(std::size_t i, uint64_t offset, uint64_t length);
  // For the tag file reader, after TakeFileText: how the file text's lines were found (on every
  // LF, or walked on CR) and how many of its bytes are text, so that OwnLineEnd can tell each
  // line's own line end.
  void SetLineWalk(bool onLf, std::size_t textSize);
  // The line end that follows `text` in the file's bytes when text is one of the lines they were
  // read as (a view that starts where a line starts and ends where a line end begins): a CR and
  // the byte after it when the lines were walked on CR, the CRs before an LF and the LF when
  // they were found on LF. Empty for any other text, for the last line when no line end follows
  // it, and before SetLineWalk.
  std::string_view OwnLineEnd(std::string_view text) const;
  // True when the file text's lines were found on every LF (SetLineWalk).
  bool LinesOnLf() const { return fileTextSize_ > 0 && fileOnLf_; }
  // The file's bytes the list took (TakeFileText), which the entries of unchanged lines view;
  // empty when it took none.
  std::string_view FileText() const { return {fileText_, fileSize_}; }

 private:
  static constexpr uint8_t kInSlot = 255;
  static constexpr uint32_t kPlaceholderSlot = 0;

  // Five bytes: where (an offset into the file text, or a slot number) and size (the length,
  // or kInSlot).
  struct Entry {
    uint8_t where[4];
    uint8_t size;
    uint32_t Where() const {
      uint32_t value;
      std::memcpy(&value, where, sizeof value);
      return value;
    }
    static Entry Make(uint32_t at, uint8_t length) {
      Entry entry;
      std::memcpy(entry.where, &at, sizeof at);
      entry.size = length;
      return entry;
    }
  };
  static_assert(sizeof(Entry) == 5);
  static_assert(sizeof(RankedItem) >= sizeof(Entry) && std::is_trivially_copyable_v<RankedItem>);

  // Entries i - 1 that hold a slot give it back for reuse.
  void ReleaseSlot(std::size_t at);
  uint32_t NewSlot(std::string_view text);
  bool InFileText(std::string_view text) const;
  void SetEntries(Entry* entries, std::size_t room);

  Entry* entries_ = nullptr;  // zeroed pages: a fresh entry is "" without being touched
  std::size_t capacity_ = 0;
  std::size_t room_ = 0;  // entries the memory holds
  const char* fileText_ = nullptr;
  std::size_t fileSize_ = 0;
  std::size_t fileTextSize_ = 0;  // the bytes of fileText_ that lines and line ends are in
  bool fileOnLf_ = false;
  std::shared_ptr<const void> fileOwner_;
  // Where the texts of long lines and of changed entries are; slot 0 is the placeholder's.
  std::vector<std::string_view> slots_;
  std::vector<uint32_t> freeSlots_;
  TextStore texts_;
};
