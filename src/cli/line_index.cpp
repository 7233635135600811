/*
 * Keeps a binary cache file that maps each line number of a tag file to a byte offset and length,
 * so one line can be found without scanning the text. StoreLineIndex writes a fixed header, the
 * full path and one 8-byte span for each line; OpenLineIndex checks all but the spans and hands
 * back a LineIndex that owns the open handle. IndexedLine then reads a single span by arithmetic
 * and checks it against the file's size. Both ends build their header with HeaderFor, so an index
 * matches only when the file's identity has not changed since it was stored.
 */
#include "cli/line_index.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "files/cache_files.h"
#include "taglist/tagfile.h"

namespace {

constexpr char kMagic[8] = {'R', 'Z', 'L', 'I', 'N', 'E', 'S', '1'};
constexpr uint32_t kByteOrder = 0x01020304;  // read back otherwise on a machine of the other order
constexpr uint32_t kMostPathBytes = 1 << 16;
constexpr std::size_t kSpanBytes = 8;  // a 32-bit offset and a 32-bit length
constexpr std::size_t kWriteBytes = 1 << 16;

// The start of an index file; the full path follows, then a span for each line.
struct IndexHeader {
  char magic[8];
  uint32_t byteOrder;
  uint32_t pathBytes;
  uint64_t device, inode;
  int64_t size;
  int64_t modifiedSeconds, modifiedNanoseconds, changedSeconds, changedNanoseconds;
  uint64_t lines;
  uint8_t encoding, lineEnd, encodingFound, onLf, unused[4];
};
// The header is written and read as raw memory, so its layout is the file format. The fields add
// up to 88 bytes with no padding, unused[4] filling the last group of eight; a changed layout
// needs a new kMagic, or old files would be misread.
static_assert(sizeof(IndexHeader) == 88);

// Fills in only what identifies the file. The line count, encoding and other flags stay zero until
// StoreLineIndex sets them. Callers must have refused paths above kMostPathBytes, which keeps the
// cast to 32 bits exact.
IndexHeader HeaderFor(const FileIdentity& version, const std::string& fullPath) {
  IndexHeader header{};
  std::memcpy(header.magic, kMagic, sizeof kMagic);
  header.byteOrder = kByteOrder;
  header.pathBytes = static_cast<uint32_t>(fullPath.size());
  header.device = version.device;
  header.inode = version.inode;
  header.size = version.size;
  header.modifiedSeconds = version.modifiedSeconds;
  header.modifiedNanoseconds = version.modifiedNanoseconds;
  header.changedSeconds = version.changedSeconds;
  header.changedNanoseconds = version.changedNanoseconds;
  return header;
}

// True when the header was written for this version of this file (the spans not yet counted).
bool SameVersion(const IndexHeader& got, const IndexHeader& wanted) {
  return std::memcmp(got.magic, wanted.magic, sizeof kMagic) == 0 &&
         got.byteOrder == wanted.byteOrder && got.pathBytes == wanted.pathBytes &&
         got.device == wanted.device && got.inode == wanted.inode && got.size == wanted.size &&
         got.modifiedSeconds == wanted.modifiedSeconds &&
         got.modifiedNanoseconds == wanted.modifiedNanoseconds &&
         got.changedSeconds == wanted.changedSeconds &&
         got.changedNanoseconds == wanted.changedNanoseconds;
}

// A short read counts as a failure, so a cut-off index is never used half filled.
bool ReadExactly(int handle, void* buffer, std::size_t count, int64_t offset) {
  std::size_t got = 0;
  return FileReadAt(handle, buffer, count, offset, got) == 0 && got == count;
}

}  // namespace

LineIndex::~LineIndex() {
  if (handle != -1) FileClose(handle);
}

// The source's handle becomes -1, so its destructor does not close the file this object now owns.
LineIndex::LineIndex(LineIndex&& other) noexcept
    : lines(other.lines),
      format(other.format),
      onLf(other.onLf),
      handle(std::exchange(other.handle, -1)),
      spansAt(other.spansAt),
      fileSize(other.fileSize) {}

// Swapping hands the old handle to the other object, whose destructor closes it.
LineIndex& LineIndex::operator=(LineIndex&& other) noexcept {
  std::swap(lines, other.lines);
  std::swap(format, other.format);
  std::swap(onLf, other.onLf);
  std::swap(handle, other.handle);
  std::swap(spansAt, other.spansAt);
  std::swap(fileSize, other.fileSize);
  return *this;
}

std::string LineIndexName(const std::string& fullPath) {
  // FNV-1a: the same name in every build; the path in the index settles a clash.
  uint64_t hash = 0xcbf29ce484222325u;
  for (const char c : fullPath) {
    // Without the cast, bytes above 0x7F would be sign-extended where char is signed, and the name
    // would differ between platforms.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.lines", static_cast<unsigned long long>(hash));
  return name;
}

std::optional<LineIndex> OpenLineIndex(const std::string& cacheDir, const std::string& fullPath,
                                       const FileIdentity& version,
                                       std::optional<Encoding> forced) {
  if (cacheDir.empty() || !version.known || fullPath.size() > kMostPathBytes) return std::nullopt;
  // From here on each early return closes the file through the destructor of index.
  LineIndex index;
  index.handle = OpenCacheFile(cacheDir, LineIndexName(fullPath));
  if (index.handle == -1) return std::nullopt;
  IndexHeader header;
  if (!ReadExactly(index.handle, &header, sizeof header, 0) ||
      !SameVersion(header, HeaderFor(version, fullPath)))
    return std::nullopt;
  // SameVersion has already matched pathBytes to the caller's path, so a damaged header cannot ask
  // for a huge string here.
  std::string path(header.pathBytes, '\0');
  if (!ReadExactly(index.handle, path.data(), path.size(), sizeof header) || path != fullPath)
    return std::nullopt;
  // Every value a byte can hold is checked before it is used: an index is only a file.
  const bool formatKnown = header.encoding <= static_cast<uint8_t>(Encoding::kUtf8) &&
                           header.lineEnd <= static_cast<uint8_t>(LineEnd::kLf) &&
                           header.encodingFound <= 1 && header.onLf <= 1;
  const FileIdentity indexFile = FileIdentityOfHandle(index.handle);
  index.spansAt = static_cast<int64_t>(sizeof header + path.size());
  // The line count is bounded before it is multiplied. The size must then fit exactly: with a
  // 20-byte path and 3 lines, 88 + 20 + 24 = 132 bytes.
  if (!formatKnown || header.lines > static_cast<uint64_t>(kMaxTagFileLines) || !indexFile.known ||
      indexFile.size != index.spansAt + static_cast<int64_t>(header.lines * kSpanBytes))
    return std::nullopt;
  if (!forced && header.encodingFound == 0) return std::nullopt;  // its encoding was forced
  index.lines = header.lines;
  index.format = {.encoding = forced.value_or(static_cast<Encoding>(header.encoding)),
                  .lineEnd = static_cast<LineEnd>(header.lineEnd)};
  index.onLf = header.onLf == 1;
  index.fileSize = version.size;
  return index;
}

std::optional<LineSpan> IndexedLine(const LineIndex& index, uint64_t line) {
  if (line < 1 || line > index.lines) return std::nullopt;
  uint32_t span[2];
  static_assert(sizeof span == kSpanBytes);
  if (!ReadExactly(index.handle, span, sizeof span,
                   index.spansAt + static_cast<int64_t>((line - 1) * kSpanBytes)))
    return std::nullopt;
  const LineSpan found{.offset = span[0], .length = span[1]};
  // Both values come from 32 bits, so their 64-bit sum cannot overflow. A line ending exactly at
  // the end of the file is accepted.
  if (found.offset + found.length > static_cast<uint64_t>(index.fileSize)) return std::nullopt;
  return found;
}

void StoreLineIndex(const std::string& cacheDir, const std::string& fullPath,
                    const FileIdentity& version, const TagFileLines& file,
                    std::optional<Encoding> forced) {
  // A fortune file's records are made of its lines, not views of them: it is read whole.
  if (cacheDir.empty() || !version.known || fullPath.size() > kMostPathBytes || file.records)
    return;
  const std::string_view bytes = file.list.FileText();
  if (file.lines > 0 && bytes.size() > static_cast<std::size_t>(kMaxTagFileBytes)) return;
  IndexHeader header = HeaderFor(version, fullPath);
  header.lines = file.lines;
  header.encoding = static_cast<uint8_t>(file.list.format.encoding);
  header.lineEnd = static_cast<uint8_t>(file.list.format.lineEnd);
  header.encodingFound = forced ? 0 : 1;
  header.onLf = file.list.LinesOnLf() ? 1 : 0;
  StoreCacheFile(cacheDir, LineIndexName(fullPath), [&](int handle) {
    std::vector<char> out(kWriteBytes);
    std::size_t used = sizeof header;
    std::memcpy(out.data(), &header, sizeof header);
    auto flush = [&] {
      const bool ok = WriteAllBytes(handle, out.data(), used) == 0;
      used = 0;
      return ok;
    };
    // The header goes out at once and leaves the buffer empty, so the path, written directly,
    // lands between it and the spans.
    if (!flush() || WriteAllBytes(handle, fullPath.data(), fullPath.size()) != 0) return false;
    for (std::size_t line = 1; line <= file.lines; ++line) {
      const std::string_view text = file.list.Get(line);
      // A line that is not a view of the file's bytes has no place in them to index.
      const auto at = reinterpret_cast<uintptr_t>(text.data());
      const auto start = reinterpret_cast<uintptr_t>(bytes.data());
      if (at < start || at + text.size() > start + bytes.size()) return false;
      const uint32_t span[2] = {static_cast<uint32_t>(at - start),
                                static_cast<uint32_t>(text.size())};
      // The buffer holds 65536 / 8 = 8192 spans; the 8193rd makes it flush first.
      if (used + sizeof span > out.size() && !flush()) return false;
      std::memcpy(out.data() + used, span, sizeof span);
      used += sizeof span;
    }
    // Writes the spans still in the buffer; its result decides whether the callback succeeds.
    return flush();
  });
}
