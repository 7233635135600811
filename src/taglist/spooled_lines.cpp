#include "taglist/spooled_lines.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "files/files.h"
#include "taglist/linescan.h"
#include "taglist/tagfile.h"
#include "taglist/textbuf.h"

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr std::size_t kMostWindowBytes = std::size_t{1} << 20;

// Where a line lies in the spooled text and where the one after it starts.
struct Span {
  std::size_t offset = 0, length = 0, next = 0;
};

// Where the reader's text ends and how many lines it counts, from the lookout's figures and the
// few bytes of the spool around the end.
struct TextEnd {
  std::size_t end = 0;    // the offset of the text's last byte (TextLastIndex)
  std::size_t count = 0;  // the lines walked on CR count (CountCrLines); unused on LF
};

// The text's end and its count on CR, by the reader's own rules over the last few bytes of the
// spool: those up to the last that is not NUL, NULs after them as in the reader's buffer.
int EndOf(int handle, std::size_t lastNotNul, std::size_t crs, TextEnd& found) {
  const std::size_t base = lastNotNul > 3 ? lastNotNul - 3 : 0;
  uint8_t tail[6] = {};
  std::size_t got = 0;
  if (const int number =
          FileReadAt(handle, tail, lastNotNul + 1 - base, static_cast<int64_t>(base), got))
    return number;
  if (got < lastNotNul + 1 - base) return kErrEndOfFile;
  const int64_t end = TextLastIndex(tail, static_cast<int64_t>(got));
  found.end = base + static_cast<std::size_t>(end);
  found.count = static_cast<std::size_t>(CountCrLines(tail, end, static_cast<int64_t>(crs)));
  return 0;
}

std::size_t WithoutEndCrs(const char* bytes, std::size_t start, std::size_t stop) {
  while (stop > start && bytes[stop - 1] == kCr) --stop;
  return stop - start;
}

// The lines of bytes [pos, pos + buffer.size()) of the text, complete ones only unless `final`
// (the buffer reaches the end of the spool), where the text's end rules take the rest.
class LineFinder {
 public:
  LineFinder(bool onLf, const TextEnd& end) : onLf_(onLf), end_(end) {}

  // Appends the lines found to spans (at offsets of the text); `emitted` lines were found
  // before pos. The walk goes over offsets within the buffer.
  void Find(const std::string& buffer, std::size_t pos, bool final, std::size_t emitted,
            std::vector<Span>& spans) const {
    const char* bytes = buffer.data();
    const std::size_t stop = buffer.size();
    const std::size_t textStop = std::min(stop, end_.end + 1 - std::min(pos, end_.end + 1));
    auto add = [&](std::size_t start, std::size_t length, std::size_t next) {
      spans.push_back({pos + start, length, pos + next});
    };
    std::size_t start = 0;
    if (onLf_) {
      for (std::size_t at = 0; at < textStop;) {
        const void* lf = std::memchr(bytes + at, kLf, textStop - at);
        if (lf == nullptr) break;
        const auto l = static_cast<std::size_t>(static_cast<const char*>(lf) - bytes);
        add(start, WithoutEndCrs(bytes, start, l), l + 1);
        start = at = l + 1;
      }
      if (final && start < textStop) add(start, WithoutEndCrs(bytes, start, textStop), textStop);
      return;
    }
    std::size_t walked = emitted;
    for (std::size_t at = start; at < textStop && walked < end_.count;) {
      const void* cr = std::memchr(bytes + at, kCr, textStop - at);
      if (cr == nullptr) break;
      const auto c = static_cast<std::size_t>(static_cast<const char*>(cr) - bytes);
      if (!final && c + 2 > stop) break;  // the byte its walk skips is not read yet
      add(start, c - start, c + 2);
      ++walked;
      start = at = c + 2;
    }
    if (!final || walked >= end_.count) return;
    if (start < textStop)
      add(start, textStop - start, stop);
    else
      spans.push_back({0, 0, pos + stop});
    for (++walked; walked < end_.count; ++walked) spans.push_back({0, 0, pos + stop});
  }

 private:
  bool onLf_;
  TextEnd end_;
};

}  // namespace

void LineLookout::Add(std::string_view part) {
  if (part.empty()) return;
  // The reader's own scan counts the line ends; the UTF-8 is looked at across parts below.
  const auto size = static_cast<int64_t>(part.size());
  PartScan scan = StartPartScan(0, size, false);
  ScanPart(scan, reinterpret_cast<const uint8_t*>(part.data()), size);
  crs_ += static_cast<std::size_t>(scan.crs);
  lfs_ += static_cast<std::size_t>(scan.lfs);
  crLfs_ += static_cast<std::size_t>(scan.crLfs) + (afterCr_ && part.front() == kLf ? 1 : 0);
  afterCr_ = part.back() == kCr;
  percent_ = percent_ || part.find('%') != std::string_view::npos;
  std::size_t last = part.size();
  while (last > 0 && part[last - 1] == '\0') --last;
  if (last > 0) lastNotNul_ = given_ + last - 1;
  given_ += part.size();
  utf8_.Add(part);
}

TextFormat LineLookout::Format(std::optional<Encoding> forced) const {
  TextFormat format;
  const TextLook look = utf8_.Look();
  format.encoding = forced ? *forced : look.valid && look.wide ? Encoding::kUtf8 : Encoding::kCp437;
  const std::size_t loneLfs = lfs_ - crLfs_;
  format.lineEnd = OnLf() && crLfs_ <= loneLfs ? LineEnd::kLf : LineEnd::kCrLf;
  return format;
}

int ReadSpooledLines(int handle, const LineLookout& lookout, std::optional<Encoding> forced,
                     const WindowRules& rules, const std::function<int(LineWindow&)>& visit) {
  const std::size_t size = lookout.Given();
  if (size == 0) return 0;
  TextEnd end;
  if (const int number = EndOf(handle, lookout.LastNotNul(), lookout.Crs(), end)) return number;
  const LineFinder finder(lookout.OnLf(), end);
  const TextFormat format = lookout.Format(forced);
  const std::size_t usual =
      rules.windowBytes > 0 ? rules.windowBytes : std::min(SpoolWindowBytes(), kMostWindowBytes);
  std::size_t pos = 0, lines = 0, windowBytes = usual;
  std::vector<Span> spans;
  while (pos < size) {
    auto buffer = std::make_shared<std::string>(std::min(windowBytes, size - pos), '\0');
    std::size_t got = 0;
    if (const int number =
            FileReadAt(handle, buffer->data(), buffer->size(), static_cast<int64_t>(pos), got))
      return number;
    if (got < buffer->size()) return kErrEndOfFile;
    const bool final = pos + got >= size;
    spans.clear();
    finder.Find(*buffer, pos, final, lines, spans);
    std::size_t taken = spans.size();
    if (rules.recordEnds && !final) {
      while (taken > 0 &&
             !(spans[taken - 1].length == 1 && (*buffer)[spans[taken - 1].offset - pos] == '%'))
        --taken;
    }
    if (taken == 0 && !final) {
      windowBytes *= 2;
      continue;
    }
    if (lines + taken > static_cast<std::size_t>(kMaxTagFileLines)) return kErrFileTooLarge;
    if (taken == 0) break;
    TagList list;
    list.Create(taken);
    list.format = format;
    list.TakeFileText(buffer, buffer->data(), buffer->size(), taken);
    for (std::size_t k = 0; k < taken; ++k)
      list.PutFileLine(k + 1, spans[k].length > 0 ? spans[k].offset - pos : 0, spans[k].length);
    LineWindow window{.list = list, .firstLine = lines + 1, .lines = taken};
    if (const int number = visit(window)) return number;
    lines += taken;
    pos = final && taken == spans.size() ? size : spans[taken - 1].next;
    windowBytes = usual;
  }
  return 0;
}
