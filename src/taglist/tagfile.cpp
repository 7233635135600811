#include "taglist/tagfile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "files/files.h"
#include "files/memory_pages.h"
#include "parallel/in_order.h"
#include "parallel/parallel.h"
#include "taglist/linescan.h"
#include "text/charset.h"

// What a read found: the file's bytes in memory of the program's own and where its lines are.
struct TagFileText {
  std::shared_ptr<uint8_t[]> bytes;
  int64_t size = 0;
  int64_t length = 0;
  std::vector<PartScan> parts;
  TextLines lines;
};

namespace {

constexpr uint8_t kLf = 10;

// Bytes from malloc, released with free.
struct FreeBytes {
  void operator()(uint8_t* bytes) const { std::free(bytes); }
};

// The program's one read buffer: the bytes of the file last read, then at least one NUL up to
// an even length; how it was cut into parts and what their scans found; its lines. Without
// bytes when the last read loaded nothing, with the format a new file would have.

int64_t tagFileByteLimit = kMaxTagFileBytes;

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
// would only cost time), or null when they cannot be had. Large buffers ask for huge pages where
// they pay (AdviseLargeBuffer): faulting in a hundred megabytes 4 KB at a time can cost more than
// reading them.
uint8_t* NewBytes(int64_t count) {
  if (count > MemoryBytes()) return nullptr;
  const auto size = static_cast<std::size_t>(count);
  if (size < 2 * kHugePage) return static_cast<uint8_t*>(std::malloc(size));
  const std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
  void* bytes = std::aligned_alloc(kHugePage, rounded);
  if (bytes != nullptr) AdviseLargeBuffer(bytes, rounded);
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

// The part scans of bytes [0, size), with the UTF-8 check when the encoding is not forced.
std::vector<PartScan> StartParts(int64_t size, bool checkUtf8) {
  std::vector<PartScan> parts;
  const int64_t part = std::max(readPartBytes, (size + kMostParts - 1) / kMostParts);
  for (int64_t first = 0; first < size; first += part)
    parts.push_back(StartPartScan(first, std::min(first + part, size), checkUtf8));
  return parts;
}

// The file's bytes, text in the named charset, made UTF-8 in a buffer of their own and scanned
// afresh: bytes and parts are replaced. 0 or the status.
int ConvertToUtf8(const std::string& charset, std::shared_ptr<uint8_t[]>& bytes, int64_t& size,
                  int64_t& length, std::vector<PartScan>& parts) {
  std::string utf8;
  std::size_t badAt = 0;
  if (!CharsetToUtf8({reinterpret_cast<const char*>(bytes.get()), static_cast<std::size_t>(size)},
                     charset, utf8, badAt))
    return kErrNotTextInCharset;
  if (static_cast<int64_t>(utf8.size()) > TagFileByteLimit()) return kErrTooLarge;
  size = static_cast<int64_t>(utf8.size());
  length = (size + 2) & ~int64_t{1};
  bytes.reset(NewBytes(length), FreeBytes());
  if (!bytes) return kErrNoMemory;
  std::memcpy(bytes.get(), utf8.data(), utf8.size());
  std::memset(bytes.get() + size, 0, static_cast<std::size_t>(length - size));
  parts = StartParts(size, false);
  ShareTasks(parts.size(), [&](std::size_t k) { ScanPart(parts[k], bytes.get(), parts[k].last); });
  return 0;
}

// Reads the open file whole into buffer and finds its lines; returns the status.
int LoadFile(int handle, TagFileText& buffer, const std::optional<NamedEncoding>& forced) {
  int64_t size = FileSize(handle);
  if (size < 0) return DosErrorFlag() ? DosErrorCode() : kErrOther;
  if (size > TagFileByteLimit()) return kErrTooLarge;
  if (size > MemoryBytes()) return kErrFileTooLarge;
  if (size < 1) return kErrEndOfFile;
  int64_t length = (size + 2) & ~int64_t{1};
  std::shared_ptr<uint8_t[]> bytes(NewBytes(length), FreeBytes());
  if (!bytes) return kErrNoMemory;
  std::memset(bytes.get() + size, 0, static_cast<std::size_t>(length - size));

  std::vector<PartScan> parts = StartParts(size, !forced);
  std::vector<int> errors(parts.size());
  ShareTasks(parts.size(),
             [&](std::size_t k) { errors[k] = ReadPart(handle, bytes.get(), parts[k]); });
  for (int error : errors) {
    if (error == -1) return kErrEndOfFile;  // as a short read of the file services
    if (error != 0) return error;
  }
  const bool converted = forced && !forced->charset.empty();
  if (converted) {
    if (const int status = ConvertToUtf8(forced->charset, bytes, size, length, parts))
      return status;
  }
  TextLines lines = JoinParts(bytes.get(), size, length, parts,
                              forced ? std::optional(forced->encoding) : std::nullopt);
  if (lines.count > kMaxTagFileLines) return kErrFileTooLarge;
  if (converted) lines.format.charset = forced->charset;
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

// A line this long goes out as it is, without a copy.
constexpr std::size_t kLongText = std::size_t{1} << 20;
// The text goes out in pieces of about this many bytes, each gathered by one thread; the
// calling thread writes them in order. After a sort the lines of a piece lie all over the
// file's bytes, so gathering them is most of a save's work, and it is shared out. Small enough
// that the pieces held at once stay a few megabytes beside a command's file; larger ones wrote
// no faster.
constexpr std::size_t kWritePieceBytes = std::size_t{512} << 10;
// A thread gathers a piece in a few times the time the system takes to write one: so many
// keep the writing fed, and hold no more than twice as many pieces.
constexpr int kMostGatherers = 4;
std::size_t writePieceBytes = kWritePieceBytes;
// How many lines ahead of the one it copies a gatherer asks for a line's bytes.
constexpr std::size_t kGatherAhead = 16;
// The entries whose sizes one thread adds up at a time when the pieces are cut.
constexpr std::size_t kSizeBlock = 4096;

// Entries first to last (from 1) of the text to write, about `bytes` of them copied.
struct LinePiece {
  std::size_t first = 0;
  std::size_t last = 0;
  std::size_t bytes = 0;
};

// The bytes an entry puts in its piece's copy: its text unless it is a long one, and a line end.
std::size_t CopiedBytes(std::string_view entry) {
  return (entry.size() >= kLongText ? 0 : entry.size()) + 2;
}

// Entries 1 to count cut into pieces of about writePieceBytes copied bytes, in order. The sizes
// are added up a block of entries at a time on several threads; only a block that holds more
// than a piece is walked again, an entry at a time.
std::vector<LinePiece> CutPieces(const TagList& list, std::size_t count) {
  const std::size_t blocks = (count + kSizeBlock - 1) / kSizeBlock;
  std::vector<std::size_t> blockBytes(blocks);
  ParallelFor(static_cast<int64_t>(blocks), 64, [&](int64_t first, int64_t last) {
    for (auto b = static_cast<std::size_t>(first); b < static_cast<std::size_t>(last); ++b) {
      std::size_t bytes = 0;
      for (std::size_t i = b * kSizeBlock + 1; i <= std::min(count, (b + 1) * kSizeBlock); ++i)
        bytes += CopiedBytes(list.Get(i));
      blockBytes[b] = bytes;
    }
  });
  std::vector<LinePiece> pieces;
  LinePiece piece{1, 0, 0};
  auto close = [&] {
    if (piece.last >= piece.first) pieces.push_back(piece);
    piece = {piece.last + 1, piece.last, 0};
  };
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::size_t end = std::min(count, (b + 1) * kSizeBlock);
    if (piece.bytes + blockBytes[b] <= writePieceBytes) {
      piece.last = end;
      piece.bytes += blockBytes[b];
      continue;
    }
    if (blockBytes[b] <= writePieceBytes) {
      close();
      piece.last = end;
      piece.bytes = blockBytes[b];
      continue;
    }
    for (std::size_t i = b * kSizeBlock + 1; i <= end; ++i) {
      const std::size_t bytes = CopiedBytes(list.Get(i));
      if (piece.bytes > 0 && piece.bytes + bytes > writePieceBytes) close();
      piece.last = i;
      piece.bytes += bytes;
    }
  }
  close();
  return pieces;
}

// A long line of a gathered piece: it goes out after the piece's copied bytes up to `at`.
struct LongText {
  std::size_t at = 0;
  std::string_view text;
};

// The lines a write gives: entries 1 to count, and the line end of the last one.
struct WrittenLines {
  std::size_t count = 0;
  std::string_view lastEnd;
};

// The line end written after entry i, which `next` follows (empty behind the last).
std::string_view LineEndAfter(const TagList& list, std::string_view entry, std::string_view next) {
  const std::string_view own = list.OwnLineEnd(entry);
  return own.empty() || (!next.empty() && next[0] == static_cast<char>(kLf))
             ? LineEndBefore(next, list.format)
             : own;
}

// The last line's own line end, unless the text would end in a byte the reader drops there (a
// NUL or Ctrl-Z that a lone CR swallowed). Lines found on LF must read back so: when no line of
// the write ends in an LF alone and a CR stands anywhere but in a CR LF (where the walk on CR
// would take other lines), the last line ends in an LF alone, which keeps the file read on LF.
WrittenLines LinesToWrite(const TagList& list, std::size_t count) {
  WrittenLines lines{.count = count, .lastEnd = {}};
  if (count == 0) return lines;
  lines.lastEnd = LineEndAfter(list, list.Get(count), {});
  if (lines.lastEnd.back() == '\0' || lines.lastEnd.back() == '\x1A')
    lines.lastEnd = LineEndBytes(list.format);
  if (!list.LinesOnLf()) return lines;
  bool otherCr = false;
  std::string_view entry = list.Get(1);
  for (std::size_t i = 1; i <= count; ++i) {
    const std::string_view next = i < count ? list.Get(i + 1) : std::string_view();
    const std::string_view end = i < count ? LineEndAfter(list, entry, next) : lines.lastEnd;
    if (end == "\n") return lines;
    otherCr = otherCr || end.size() > 2 || entry.find('\r') != std::string_view::npos;
    entry = next;
  }
  if (otherCr) lines.lastEnd = "\n";
  return lines;
}

// Gathers the piece's lines, each followed by its line end, into text (copied) and longLines.
void GatherPiece(const TagList& list, const WrittenLines& lines, const LinePiece& piece,
                 std::string& text, std::vector<LongText>& longLines) {
  const std::size_t count = lines.count;
  text.clear();
  longLines.clear();
  text.reserve(piece.bytes);
  std::string_view next = list.Get(piece.first);
  for (std::size_t i = piece.first; i <= piece.last; ++i) {
    if (i + kGatherAhead <= piece.last) {
      // After a sort each line lies elsewhere in memory: its bytes are asked for a few lines
      // ahead, its start and the line end behind it, so that they are there when copied.
      const std::string_view ahead = list.Get(i + kGatherAhead);
      __builtin_prefetch(ahead.data());
      __builtin_prefetch(ahead.data() + ahead.size());
    }
    const std::string_view entry = next;
    next = i < count ? list.Get(i + 1) : std::string_view();
    if (entry.size() >= kLongText) {
      longLines.push_back({text.size(), entry});
    } else {
      text += entry;
    }
    text += i == count ? lines.lastEnd : LineEndAfter(list, entry, next);
  }
}

// Hands a gathered piece to write in order; 0 or write's first error.
int WriteGathered(const std::string& text, const std::vector<LongText>& longLines,
                  const TagBytesSink& write) {
  std::size_t written = 0;
  for (const LongText& line : longLines) {
    if (line.at > written) {
      if (int err = write(text.data() + written, line.at - written)) return err;
      written = line.at;
    }
    if (int err = write(line.text.data(), line.text.size())) return err;
  }
  if (text.size() > written) return write(text.data() + written, text.size() - written);
  return 0;
}

int WritePiece(const TagList& list, const WrittenLines& lines, const LinePiece& piece,
               std::string& text, std::vector<LongText>& longLines, const TagBytesSink& write) {
  GatherPiece(list, lines, piece, text, longLines);
  return WriteGathered(text, longLines, write);
}

// The pieces gathered on threads of their own, a few ahead of the one being written, and
// written in order by the calling thread; the first error stops them all.
int WritePiecesInOrder(const TagList& list, const WrittenLines& lines,
                       std::span<const LinePiece> pieces, const TagBytesSink& write) {
  const auto gatherers = static_cast<std::size_t>(std::clamp<int64_t>(
      std::min(UsableCores() - 1, kMostGatherers), 1, static_cast<int64_t>(pieces.size())));
  struct Slot {
    std::string text;
    std::vector<LongText> longLines;
  };
  std::vector<Slot> slots(InOrderSlots(gatherers));
  return MakeInOrder(
      pieces.size(), gatherers,
      [&](std::size_t p, std::size_t s) {
        GatherPiece(list, lines, pieces[p], slots[s].text, slots[s].longLines);
      },
      [&](std::size_t s) { return WriteGathered(slots[s].text, slots[s].longLines, write); });
}

}  // namespace

int64_t TagFileByteLimit() {
  return tagFileByteLimit;
}

void SetTagFileByteLimit(int64_t bytes) {
  tagFileByteLimit = bytes > 0 ? std::min(bytes, kMaxTagFileBytes) : kMaxTagFileBytes;
}

void SetReadPartBytes(int64_t bytes) {
  readPartBytes = bytes > 0 ? bytes : kPartBytes;
}

void SetWritePieceBytes(std::size_t bytes) {
  writePieceBytes = bytes > 0 ? bytes : kWritePieceBytes;
}

TagFileRead ReadTagFile(const std::string& fileName, const std::optional<NamedEncoding>& forced) {
  auto buffer = std::make_shared<TagFileText>();
  buffer->lines.format.encoding = forced ? forced->encoding : Encoding::kCp437;
  if (forced) buffer->lines.format.charset = forced->charset;
  TagFileRead read{.lines = 0, .text = buffer};
  int handle = -1;
  FileOpenForReading(fileName, handle);
  if (handle == -1) return read;
  const int status = LoadFile(handle, *buffer, forced);
  FileClose(handle);
  if (!DosErrorFlag()) SetDosErrorCode(status);
  if (status != 0) {
    buffer->bytes.reset();
    return read;
  }
  read.lines = buffer->lines.count;
  return read;
}

void FillTagList(TagList& list, const TagFileRead& read) {
  SetDosErrorCode(0);
  if (!read.text || !read.text->bytes) {
    list.format = read.text ? TextFormat{.encoding = read.text->lines.format.encoding,
                                         .charset = read.text->lines.format.charset}
                            : TextFormat{};
    return;
  }
  const TagFileText& buffer = *read.text;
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
  list.SetLineWalk(lines.onLf, static_cast<std::size_t>(lines.end + 1));
}

void WriteTagFile(const std::string& fileName, const TagList& list) {
  WriteTagFile(fileName, list, list.Capacity());
}

int WriteHeldTagLines(const TagList& list, std::size_t entries, const TagBytesSink& write) {
  const std::size_t count = LastWrittenEntry(list, entries);
  const std::vector<LinePiece> pieces = CutPieces(list, count);
  if (pieces.size() <= 1) {
    std::string text;
    std::vector<LongText> longLines;
    return pieces.empty()
               ? 0
               : WritePiece(list, LinesToWrite(list, count), pieces[0], text, longLines, write);
  }
  return WritePiecesInOrder(list, LinesToWrite(list, count), pieces, write);
}

int WriteTagLines(const TagList& list, std::size_t entries, const TagBytesSink& write) {
  if (list.format.charset.empty()) return WriteHeldTagLines(list, entries, write);
  // Held as UTF-8, written in the file's own charset: one converter for the whole text.
  CharsetWriter writer(list.format.charset);
  std::string converted;
  char32_t refused = 0;
  const TagBytesSink inCharset = [&](const char* bytes, std::size_t size) {
    if (!writer.Convert({bytes, size}, converted, refused)) return EILSEQ;
    return converted.empty() ? 0 : write(converted.data(), converted.size());
  };
  if (const int err = WriteHeldTagLines(list, entries, inCharset)) return err;
  writer.Finish(converted);
  return converted.empty() ? 0 : write(converted.data(), converted.size());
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
      SetDosErrorCode(kErrNoMemory);
      return;
    }
  }
  FileCreate(fileName);
  if (DosErrorFlag() || total == 0) return;
  int handle = -1;
  FileOpen(fileName, handle);
  if (handle == -1) return;
  const int written = WriteTagLines(list, count, [&](const char* bytes, std::size_t size) {
    FileWriteBlock(handle, bytes, size);
    return DosErrorCode();
  });
  const int status = written == EILSEQ ? static_cast<int>(kErrNotInCharset) : DosErrorCode();
  FileClose(handle);
  if (!DosErrorFlag()) SetDosErrorCode(status);
}
