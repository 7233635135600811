#include "cli/pick_lines.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "taglist/fortune_text.h"

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kCtrlZ = 26;

// The path with every link and "." or ".." resolved: what names the file's index. "" when it
// cannot be had.
std::string FullPath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path full = std::filesystem::canonical(path, error);
  return error ? "" : full.string();
}

bool IsLineEnd(char c) {
  return c == kCr || c == kLf;
}

// An index holds the offsets of lines in the file's own bytes: a fortune file's records, and a
// file read in a charset the user named (held converted), are read whole every time.
bool IndexServes(const CommandRun& run) {
  return !run.cacheDir.empty() && !(run.encoding && !run.encoding->charset.empty());
}

std::optional<Encoding> ForcedEncoding(const CommandRun& run) {
  return run.encoding ? std::optional(run.encoding->encoding) : std::nullopt;
}

// Reads the file whole and, when the version read is the one open on its handle and the one its
// name leads to, unchanged from the open to now, stores its index. 0 or the reader's error.
int ReadWhole(const CommandRun& run, PickFile& file) {
  auto whole = std::make_unique<TagFileLines>();
  if (const int number = ReadPath(run, file.path, *whole)) return number;
  if (file.handle != -1 && IndexServes(run) && !whole->records) {
    const FileIdentity now = FileIdentityOfHandle(file.handle);
    const std::string full = FullPath(file.path);
    if (!full.empty() && now.known && now == file.version && FileIdentityOf(file.path) == now)
      StoreLineIndex(run.cacheDir, full, now, *whole, ForcedEncoding(run));
  }
  file.lines = whole->lines;
  file.format = whole->list.format;
  file.whole = std::move(whole);
  file.index.reset();
  return 0;
}

}  // namespace

PickFile::~PickFile() {
  if (handle != -1) FileClose(handle);
}

PickFile::PickFile(PickFile&& other) noexcept
    : path(std::move(other.path)),
      lines(other.lines),
      format(other.format),
      whole(std::move(other.whole)),
      index(std::move(other.index)),
      handle(std::exchange(other.handle, -1)),
      version(other.version) {}

bool OpenPickLines(const CommandRun& run, const std::vector<std::string>& paths, PickLines& lines) {
  lines.files.clear();
  lines.files.reserve(paths.size());
  for (const std::string& path : paths) {
    PickFile& file = lines.files.emplace_back();
    file.path = path;
    // A strfile index beside a file of another name makes it a fortune file, which has no line
    // index: the strfile index may have appeared since the file's line index was made.
    const bool fortune = !IsTagFileName(path) && HasStrfileIndex(path);
    if (IndexServes(run) && path != kStandardInput && !fortune) {
      // A file that cannot be opened here is read whole below, which says why.
      FileOpenForReading(path, file.handle);
      if (file.handle != -1) {
        file.version = FileIdentityOfHandle(file.handle);
        const std::string full = FullPath(path);
        if (!full.empty())
          file.index = OpenLineIndex(run.cacheDir, full, file.version, ForcedEncoding(run));
      }
    }
    if (file.index) {
      file.lines = static_cast<std::size_t>(file.index->lines);
      file.format = file.index->format;
    } else if (const int number = ReadWhole(run, file)) {
      Complain(run, FileError(path, number));
      return false;
    }
  }
  return true;
}

std::optional<std::string_view> PickLineText(PickLines& lines, std::size_t f, std::size_t line) {
  PickFile& file = lines.files[f];
  if (file.whole) return file.whole->Line(line);
  const std::optional<LineSpan> span = IndexedLine(*file.index, line);
  if (!span) return std::nullopt;
  if (span->length == 0) return std::string_view();  // never a saying, whatever is there now
  // The line with the two bytes before it and the one after: enough to see that it is whole.
  const uint64_t before = std::min<uint64_t>(span->offset, 2);
  const uint64_t count = before + span->length + 1;
  lines.buffer.resize(static_cast<std::size_t>(count));
  std::size_t got = 0;
  if (FileReadAt(file.handle, lines.buffer.data(), lines.buffer.size(),
                 static_cast<int64_t>(span->offset - before), got) != 0 ||
      got < count - 1)
    return std::nullopt;
  const std::string_view bytes(lines.buffer.data(), got);
  const std::string_view text =
      bytes.substr(static_cast<std::size_t>(before), static_cast<std::size_t>(span->length));
  // A line starts the file, follows a line end, or follows the byte a CR's walk skips; it ends
  // at a line end, at the NULs or Ctrl-Z the text ends before, or at the end of the file.
  const bool starts =
      before == 0 || IsLineEnd(bytes[before - 1]) || (before == 2 && bytes[0] == kCr);
  const char next = got == count ? bytes.back() : kLf;
  const bool ends = IsLineEnd(next) || next == '\0' || next == kCtrlZ;
  // Within a line there is no LF, nor a CR where every CR ends a line.
  const bool inside = text.find(kLf) == std::string_view::npos &&
                      (file.index->onLf || text.find(kCr) == std::string_view::npos);
  if (!starts || !ends || !inside) return std::nullopt;
  return text;
}

WholeRead ReadPickLinesWhole(const CommandRun& run, PickLines& lines) {
  WholeRead read = WholeRead::kSame;
  for (PickFile& file : lines.files) {
    if (file.whole) continue;
    const std::size_t indexedLines = file.lines;
    const TextFormat indexedFormat = file.format;
    if (const int number = ReadWhole(run, file)) {
      Complain(run, FileError(file.path, number));
      return WholeRead::kFailed;
    }
    if (file.lines != indexedLines || file.format != indexedFormat) read = WholeRead::kChanged;
  }
  return read;
}
