#include "taglist/tagfile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "services/files.h"
#include "services/textbuf.h"

namespace {

constexpr int kErrFileTooLarge = 14;
constexpr int kErrNoBufferMemory = 7;
constexpr int kErrListTooSmall = 100;
constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;
constexpr uint8_t kCtrlZ = 26;

// Bytes from malloc, released with free.
struct FreeBytes {
  void operator()(uint8_t* bytes) const { std::free(bytes); }
};

// Unmaps pages of a given size.
struct Unmap {
  std::size_t bytes = 0;
  void operator()(uint32_t* pages) const { munmap(pages, bytes); }
};

// Where the lines that end in a CR end, found while the lines are counted so that the filler
// need not search the text again: the offset of each such CR, in order. Reserved for the most
// there can be; only the pages used are touched.
struct LineEnds {
  std::unique_ptr<uint32_t[], Unmap> offsets;
  int64_t count = 0;
};

// The program's one read buffer: the bytes of the file last read, then at least one NUL up to
// an even length, so the line counter may look one byte past the text; with the line count, the
// offset of the text's last byte and where its lines end. Empty when the last read loaded
// nothing.
struct ReadBuffer {
  std::shared_ptr<uint8_t[]> bytes;
  int64_t length = 0;
  int64_t lines = 0;
  int64_t end = 0;
  LineEnds lineEnds;
};
ReadBuffer readBuffer;

// No buffer can be larger than the machine's memory; asking for one would only end in the
// allocation failing or the program being killed when it is touched.
int64_t MemoryBytes() {
  return static_cast<int64_t>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE);
}

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Uninitialised bytes (a file of 100 MB is read straight into them, so clearing them first
// would only cost time), or null when they cannot be had. Large buffers ask for huge pages:
// faulting in a hundred megabytes 4 KB at a time costs more than reading them.
uint8_t* NewBytes(int64_t count) {
  if (count > MemoryBytes()) return nullptr;
  const auto size = static_cast<std::size_t>(count);
  if (size < 2 * kHugePage) return static_cast<uint8_t*>(std::malloc(size));
  const std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
  void* bytes = std::aligned_alloc(kHugePage, rounded);
  if (bytes != nullptr) madvise(bytes, rounded, MADV_HUGEPAGE);
  return static_cast<uint8_t*>(bytes);
}

// The line ends the scanner writes for each block of 64 bytes holding any, whether there are
// as many or fewer: those behind the last one are overwritten by the next block's.
constexpr int kNotedAtOnce = 2;

// Room for the ends of the lines of a text whose last byte is at end (two CRs a line apart are
// at least two bytes apart), and for the scanner's writes past the last. None when the offsets
// would not fit or the pages cannot be had; the filler then finds the lines itself.
LineEnds ReserveLineEnds(int64_t end) {
  LineEnds ends;
  if (end >= int64_t{UINT32_MAX}) return ends;
  const auto bytes = static_cast<std::size_t>(end / 2 + 2 + kNotedAtOnce) * sizeof(uint32_t);
  void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (pages == MAP_FAILED) return ends;
  madvise(pages, bytes, MADV_HUGEPAGE);
  ends.offsets = std::unique_ptr<uint32_t[], Unmap>(static_cast<uint32_t*>(pages), Unmap{bytes});
  return ends;
}

#if defined(__SSE2__)
// Bit k set where bytes[k] is a CR, for the 64 bytes from bytes.
uint64_t CrMask(const uint8_t* bytes) {
  const __m128i cr = _mm_set1_epi8(kCr);
  auto part = [&](int k) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * k));
    return uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, cr)))};
  };
  return part(0) | part(1) << 16 | part(2) << 32 | part(3) << 48;
}
#endif

// The walk with NextLineLength over a text, a part at a time as the text is read: a line ends
// at a CR, and the byte after it is skipped whatever it is. It counts every CR and notes, in
// ends, the CRs at which the walk ends lines, so that a hundred megabytes are searched once, in
// the cache right after they were read, not once to count and again to fill.
struct LineScan {
  LineEnds& ends;
  int64_t crs = 0;    // the CRs so far
  int64_t start = 0;  // where the walk's next line starts

  void At(int64_t offset) {
    ++crs;
    // A CR right after a line's CR was taken for its LF: it ends no line.
    if (ends.offsets == nullptr || offset < start) return;
    ends.offsets[ends.count++] = static_cast<uint32_t>(offset);
    start = offset + 2;
  }
  // The CRs of bytes[from, to), in order.
  void Scan(const uint8_t* bytes, int64_t from, int64_t to) {
#if defined(__SSE2__)
    for (; from + 64 <= to; from += 64) {
      const uint64_t mask = CrMask(bytes + from);
      if (mask == 0) continue;
      // Where no CR follows another and the first is past the last line's LF, every CR ends a
      // line: they are noted without a branch for each (most blocks hold one, unforeseeably).
      if (ends.offsets != nullptr && (mask & mask << 1) == 0 &&
          from + std::countr_zero(mask) >= start) {
        uint32_t* out = ends.offsets.get() + ends.count;
        const uint64_t second = mask & (mask - 1);
        out[0] = static_cast<uint32_t>(from + std::countr_zero(mask));
        out[1] = static_cast<uint32_t>(from + std::countr_zero(second));
        int64_t found = 1 + (second != 0);
        for (uint64_t rest = second & (second - 1); rest != 0; rest &= rest - 1)
          out[found++] = static_cast<uint32_t>(from + std::countr_zero(rest));
        ends.count += found;
        crs += found;
        start = from + 63 - std::countl_zero(mask) + 2;
        continue;
      }
      for (uint64_t rest = mask; rest != 0; rest &= rest - 1) At(from + std::countr_zero(rest));
    }
#endif
    for (const uint8_t* cr = bytes + from;
         (cr = static_cast<const uint8_t*>(std::memchr(cr, kCr, bytes + to - cr))) != nullptr; ++cr)
      At(cr - bytes);
  }
};

// The lines of the text bytes[0, end], counted as TextLineCount over its first end bytes counts
// them, from the CRs the scan found in the bytes read: those behind end are NULs and perhaps one
// Ctrl-Z, none of them a CR.
int64_t CountLines(const uint8_t* bytes, int64_t end, const LineScan& scan) {
  if (end == 0) {
    // The text is at most the byte at offset 0: none when that is NUL or the final Ctrl-Z.
    return bytes[0] == 0 || (bytes[0] == kCtrlZ && bytes[1] == 0) ? 0 : 1;
  }
  // Every CR but those among the last two bytes starts another line, and a final CR LF that a
  // NUL follows is no line end at all.
  const int64_t crs = scan.crs - (bytes[end] == kCr) - (bytes[end - 1] == kCr);
  const bool finalLineEnd =
      end >= 2 && bytes[end - 2] == kCr && bytes[end - 1] == kLf && bytes[end] == 0;
  return 1 + crs - (finalLineEnd ? 1 : 0);
}

// Points lines[0, count) at the lines of the buffer: those whose ends the count noted, then
// the rest by the walk.
void PointAtLines(const ReadBuffer& buffer, int64_t count, std::string_view* lines) {
  const char* text = reinterpret_cast<const char*>(buffer.bytes.get());
  const uint32_t* ends = buffer.lineEnds.offsets.get();
  const int64_t noted = std::min(count, buffer.lineEnds.count);
  int64_t start = 0;
  int64_t i = 0;
  for (; i < noted; ++i) {
    lines[i] = std::string_view(text + start, ends[i] - static_cast<std::size_t>(start));
    start = int64_t{ends[i]} + 2;
  }
  for (; i < count; ++i) {
    const int64_t from = start;
    const int64_t length = NextLineLength(buffer.bytes.get(), start, buffer.end);
    // The count takes in every CR, also those a CR before them swallowed, so the walk can run
    // past the text (CR CR LF line ends do): those last lines are empty.
    lines[i] = length > 0 ? std::string_view(text + from, static_cast<std::size_t>(length))
                          : std::string_view();
  }
}

// Reads the open file whole into buffer and counts its lines; returns the status. It is read a
// megabyte at a time, each part searched for line ends while it is in the cache.
int LoadFile(int handle, ReadBuffer& buffer) {
  const int64_t size = FileSize(handle);
  if (size < 0) return DosErrorFlag() ? DosErrorCode() : kErrOther;
  if (size > MemoryBytes()) return kErrFileTooLarge;
  if (size < 1) return kErrEndOfFile;
  const int64_t length = (size + 2) & ~int64_t{1};
  std::shared_ptr<uint8_t[]> bytes(NewBytes(length), FreeBytes());
  if (!bytes) return kErrNoBufferMemory;
  std::memset(bytes.get() + size, 0, static_cast<std::size_t>(length - size));
  LineEnds ends = ReserveLineEnds(size - 1);
  LineScan scan{ends};
  constexpr int64_t kPart = 1 << 20;
  for (int64_t read = 0; read < size; read += kPart) {
    const int64_t part = std::min(kPart, size - read);
    FileReadBlock(handle, bytes.get() + read, static_cast<std::size_t>(part));
    if (DosErrorFlag()) return DosErrorCode();
    scan.Scan(bytes.get(), read, read + part);
  }
  buffer.end = TextLastIndex(bytes.get(), length);
  buffer.lines = CountLines(bytes.get(), buffer.end, scan);
  // A text of at most one byte needs no noted line ends: the filler's walk finds its line.
  if (buffer.end == 0) ends.count = 0;
  buffer.lineEnds = std::move(ends);
  buffer.bytes = std::move(bytes);
  buffer.length = length;
  return 0;
}

}  // namespace

int64_t ReadTagFile(const std::string& fileName, std::optional<Encoding> /*forced*/) {
  readBuffer = ReadBuffer();
  int handle = -1;
  FileOpenForReading(fileName, handle);
  if (handle == -1) return 0;
  const int status = LoadFile(handle, readBuffer);
  FileClose(handle);
  if (!DosErrorFlag()) SetDosErrorCode(status);
  return status == 0 ? readBuffer.lines : 0;
}

void FillTagList(TagList& list) {
  SetDosErrorCode(0);
  const ReadBuffer buffer = std::move(readBuffer);
  readBuffer = ReadBuffer();
  if (!buffer.bytes) return;
  const int64_t lines = buffer.lines;  // counted by the read, over the same bytes
  if (lines > static_cast<int64_t>(list.Capacity())) {
    SetDosErrorCode(kErrListTooSmall);
    return;
  }
  if (lines == 0) return;
  PointAtLines(buffer, lines,
               list.TakeFileBytes(buffer.bytes, static_cast<std::size_t>(lines)).data());
}

void WriteTagFile(const std::string& fileName, const TagList& list) {
  WriteTagFile(fileName, list, list.Capacity());
}

std::size_t LastWrittenEntry(const TagList& list, std::size_t entries) {
  std::size_t count = std::min(entries, list.Capacity());
  while (count > 0 && list.Get(count).empty()) --count;
  return count;
}

int WriteTagLines(const TagList& list, std::size_t entries, const TagBytesSink& write) {
  const std::size_t count = LastWrittenEntry(list, entries);
  const std::string_view lineEnd = LineEndBytes(list.format);
  // The text goes out about a megabyte at a time through one buffer, which stays in the cache.
  constexpr std::size_t kChunk = 1 << 20;
  std::string chunk;
  chunk.reserve(kChunk + 2 * lineEnd.size());
  for (std::size_t i = 1; i <= count; ++i) {
    const std::string_view entry = list.Get(i);
    if (entry.size() >= kChunk) {
      // A long line goes out as it is, without a copy.
      if (int err = chunk.empty() ? 0 : write(chunk.data(), chunk.size())) return err;
      chunk.clear();
      if (int err = write(entry.data(), entry.size())) return err;
    } else {
      chunk += entry;
    }
    chunk += lineEnd;
    if (chunk.size() >= kChunk || i == count) {
      if (int err = write(chunk.data(), chunk.size())) return err;
      chunk.clear();
    }
  }
  return 0;
}

void WriteTagFile(const std::string& fileName, const TagList& list, std::size_t entries) {
  const std::size_t count = LastWrittenEntry(list, entries);
  const std::string_view lineEnd = LineEndBytes(list.format);
  int64_t total = 0;
  for (std::size_t i = 1; i <= count; ++i)
    total += static_cast<int64_t>(list.Get(i).size() + lineEnd.size());
  if (total > 0) {
    // Memory for the whole text must be there before the file is touched, so that a shortage
    // (7) never leaves it truncated; the address space is only reserved, never used.
    std::unique_ptr<uint8_t[], FreeBytes> reserved(NewBytes(total));
    if (!reserved) {
      SetDosErrorCode(kErrNoBufferMemory);
      return;
    }
  }
  FileCreate(fileName);
  if (DosErrorFlag() || total == 0) return;
  int handle = -1;
  FileOpen(fileName, handle);
  if (handle == -1) return;
  WriteTagLines(list, count, [&](const char* bytes, std::size_t size) {
    FileWriteBlock(handle, bytes, size);
    return DosErrorCode();
  });
  const int status = DosErrorCode();
  FileClose(handle);
  if (!DosErrorFlag()) SetDosErrorCode(status);
}
