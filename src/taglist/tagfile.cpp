#include "taglist/tagfile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "services/files.h"
#include "services/parallel.h"
#include "taglist/linescan.h"

namespace {

constexpr int kErrFileTooLarge = 14;
constexpr int kErrNoBufferMemory = 7;
constexpr int kErrListTooSmall = 100;
constexpr uint8_t kLf = 10;

// Bytes from malloc, released with free.
struct FreeBytes {
  void operator()(uint8_t* bytes) const { std::free(bytes); }
};

// The program's one read buffer: the bytes of the file last read, then at least one NUL up to
// an even length; how it was cut into parts and what their scans found; its lines. Without
// bytes when the last read loaded nothing, with the format a new file would have.
struct ReadBuffer {
  std::shared_ptr<uint8_t[]> bytes;
  int64_t size = 0;
  int64_t length = 0;
  std::vector<PartScan> parts;
  TextLines lines;
};
ReadBuffer readBuffer;

// Parts of two megabytes: each is one huge page of the buffer, so that no two threads wait on
// the same page being made, and there are enough of them that threads the system holds up take
// fewer.
constexpr int64_t kPartBytes = int64_t{2} << 20;
int64_t readPartBytes = kPartBytes;
// However small the parts are asked to be, no more than these, each scanned and joined.
constexpr int64_t kMostParts = 4096;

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

// Each part is read a piece at a time, and each piece scanned while it is in the cache.
constexpr int64_t kPiece = 256 << 10;

// Reads part of the file at its own offset and scans it; 0, the error number, or -1 for a file
// that ended early.
int ReadPart(int handle, uint8_t* bytes, PartScan& part) {
  for (int64_t at = part.first; at < part.last;) {
    const int64_t want = std::min(kPiece, part.last - at);
    std::size_t got = 0;
    if (const int number = FileReadAt(handle, bytes + at, static_cast<std::size_t>(want), at, got))
      return number;
    if (got == 0) return -1;
    at += static_cast<int64_t>(got);
    ScanPart(part, bytes, at);
  }
  return 0;
}

// Reads the open file whole into buffer and finds its lines; returns the status.
int LoadFile(int handle, ReadBuffer& buffer, std::optional<Encoding> forced) {
  const int64_t size = FileSize(handle);
  if (size < 0) return DosErrorFlag() ? DosErrorCode() : kErrOther;
  if (size > MemoryBytes() || size > kMaxTagFileBytes) return kErrFileTooLarge;
  if (size < 1) return kErrEndOfFile;
  const int64_t length = (size + 2) & ~int64_t{1};
  std::shared_ptr<uint8_t[]> bytes(NewBytes(length), FreeBytes());
  if (!bytes) return kErrNoBufferMemory;
  std::memset(bytes.get() + size, 0, static_cast<std::size_t>(length - size));

  std::vector<PartScan> parts;
  const int64_t part = std::max(readPartBytes, (size + kMostParts - 1) / kMostParts);
  for (int64_t first = 0; first < size; first += part)
    parts.push_back(StartPartScan(first, std::min(first + part, size), !forced));
  std::vector<int> errors(parts.size());
  ShareTasks(parts.size(),
             [&](std::size_t k) { errors[k] = ReadPart(handle, bytes.get(), parts[k]); });
  for (int error : errors) {
    if (error == -1) return kErrEndOfFile;  // as a short read of the file services
    if (error != 0) return error;
  }
  TextLines lines = JoinParts(bytes.get(), size, length, parts, forced);
  if (lines.count > kMaxTagFileLines) return kErrFileTooLarge;
  buffer.bytes = std::move(bytes);
  buffer.size = size;
  buffer.length = length;
  buffer.parts = std::move(parts);
  buffer.lines = std::move(lines);
  return 0;
}

// Where the CR LF of a line before a line that starts with LF is CR CR (see WriteTagLines).
std::string_view LineEndBefore(std::string_view next, const TextFormat& format) {
  if (format.lineEnd == LineEnd::kCrLf && !next.empty() && next[0] == static_cast<char>(kLf))
    return "\r\r";
  return LineEndBytes(format);
}

std::size_t LastWrittenEntry(const TagList& list, std::size_t entries) {
  std::size_t count = std::min(entries, list.Capacity());
  while (count > 0 && list.Get(count).empty()) --count;
  return count;
}

}  // namespace

void SetReadPartBytes(int64_t bytes) {
  readPartBytes = bytes > 0 ? bytes : kPartBytes;
}

int64_t ReadTagFile(const std::string& fileName, std::optional<Encoding> forced) {
  readBuffer = ReadBuffer();
  readBuffer.lines.format.encoding = forced.value_or(Encoding::kCp437);
  int handle = -1;
  FileOpenForReading(fileName, handle);
  if (handle == -1) return 0;
  const int status = LoadFile(handle, readBuffer, forced);
  FileClose(handle);
  if (!DosErrorFlag()) SetDosErrorCode(status);
  if (status != 0) {
    readBuffer.bytes.reset();
    return 0;
  }
  return readBuffer.lines.count;
}

void FillTagList(TagList& list) {
  SetDosErrorCode(0);
  const ReadBuffer buffer = std::move(readBuffer);
  readBuffer = ReadBuffer();
  if (!buffer.bytes) {
    list.format = TextFormat{.encoding = buffer.lines.format.encoding};
    return;
  }
  const TextLines& lines = buffer.lines;
  if (lines.count > static_cast<int64_t>(list.Capacity())) {
    SetDosErrorCode(kErrListTooSmall);
    return;
  }
  list.format = lines.format;
  if (lines.count == 0) return;
  const uint8_t* bytes = buffer.bytes.get();
  list.TakeFileText(buffer.bytes, reinterpret_cast<const char*>(bytes),
                    static_cast<std::size_t>(buffer.size), static_cast<std::size_t>(lines.count));
  std::vector<std::vector<LongLine>> longLines(buffer.parts.size());
  ShareTasks(buffer.parts.size(), [&](std::size_t k) {
    PutPartLines(lines, buffer.parts[k], k, bytes, list, longLines[k]);
  });
  for (const std::vector<LongLine>& part : longLines) {
    for (const LongLine& line : part)
      list.PutFileLine(static_cast<std::size_t>(line.line) + 1, static_cast<uint64_t>(line.offset),
                       static_cast<uint64_t>(line.length));
  }
  PutLastLines(lines, bytes, list);
}

void WriteTagFile(const std::string& fileName, const TagList& list) {
  WriteTagFile(fileName, list, list.Capacity());
}

int WriteTagLines(const TagList& list, std::size_t entries, const TagBytesSink& write) {
  const std::size_t count = LastWrittenEntry(list, entries);
  // The text goes out about a megabyte at a time through one buffer, which stays in the cache.
  constexpr std::size_t kChunk = 1 << 20;
  std::string chunk;
  chunk.reserve(kChunk + 4);
  std::string_view next = count > 0 ? list.Get(1) : std::string_view();
  for (std::size_t i = 1; i <= count; ++i) {
    const std::string_view entry = next;
    next = i < count ? list.Get(i + 1) : std::string_view();
    if (entry.size() >= kChunk) {
      // A long line goes out as it is, without a copy.
      if (int err = chunk.empty() ? 0 : write(chunk.data(), chunk.size())) return err;
      chunk.clear();
      if (int err = write(entry.data(), entry.size())) return err;
    } else {
      chunk += entry;
    }
    chunk += LineEndBefore(next, list.format);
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
