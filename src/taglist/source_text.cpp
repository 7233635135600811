#include "taglist/source_text.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <unordered_map>
#include <utility>

#include "files/files.h"
#include "files/memory_pages.h"
#include "parallel/parallel.h"
#include "taglist/fortune_text.h"
#include "taglist/kept_sayings.h"
#include "taglist/saying_keys.h"
#include "text/charset.h"

namespace {

// Parts of a source are cut at line ends near multiples of this, to be read on every core.
constexpr std::size_t kPartBytes = std::size_t{1} << 20;
// A large file is read into huge pages where they pay, in pieces of this size on every core.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kReadPiece = std::size_t{1} << 20;
constexpr std::size_t kPageBytes = 4096;
// Standard input is gathered in room that grows by at least this much at a time.
constexpr std::size_t kInputRoom = std::size_t{1} << 16;

HeldBytes AllocatedBytes(std::size_t size) {
  HeldBytes bytes(static_cast<char*>(std::malloc(std::max<std::size_t>(size, 1))));
  if (!bytes) throw std::bad_alloc();
  return bytes;
}

bool IsLineEnd(char c) {
  return c == '\r' || c == '\n';
}

// Where the line that holds text[at] ends, its line end included.
std::size_t AfterLine(std::string_view text, std::size_t at) {
  while (at < text.size() && !IsLineEnd(text[at])) ++at;
  if (at < text.size() && text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
  return std::min(at + 1, text.size());
}

// The offset of the next line at or after `from` that holds a lone "%", or npos.
std::size_t NextSeparator(std::string_view text, std::size_t from) {
  for (std::size_t at = from; (at = text.find('%', at)) != std::string_view::npos; ++at) {
    const bool starts = at == 0 || IsLineEnd(text[at - 1]);
    const bool ends = at + 1 == text.size() || IsLineEnd(text[at + 1]);
    if (starts && ends) return at;
  }
  return std::string_view::npos;
}

// The lines of a text, whatever their ends: LF, CR LF or a CR alone. Only the bytes of the line
// handed to `take` and those before it may be changed by it.
template <class Take>
void EachLine(std::string_view text, Take take) {
  // The next CR and the next LF, each found with memchr and looked for again only once passed.
  auto next = [&](char c, std::size_t from) {
    const void* found = std::memchr(text.data() + from, c, text.size() - from);
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data())
                 : text.size();
  };
  std::size_t nextCr = next('\r', 0), nextLf = next('\n', 0);
  for (std::size_t start = 0; start < text.size();) {
    if (nextCr < start) nextCr = next('\r', start);
    if (nextLf < start) nextLf = next('\n', start);
    std::size_t end = std::min(nextCr, nextLf);
    take(text.substr(start, end - start));
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
      ++end;
    start = end + 1;
  }
}

// A part holds its sayings' places in 32 bits: a record so long that its part would pass that is
// cut at a line end.
constexpr std::size_t kMostPartBytes = UINT32_MAX;

std::vector<SourcePart> CutIntoParts(const std::vector<SourceText>& sources) {
  std::size_t total = 0;
  for (const SourceText& source : sources) total += source.size;
  // A few parts a core: enough to even out, few enough that starting them costs nothing.
  const std::size_t partBytes =
      std::max(kPartBytes, total / static_cast<std::size_t>(UsableCores() * 2));
  std::vector<SourcePart> parts;
  for (std::size_t s = 0; s < sources.size(); ++s) {
    if (sources[s].held) continue;
    const std::string_view text = sources[s].Text();
    for (std::size_t start = 0; start < text.size();) {
      std::size_t end = std::min(start + partBytes, text.size());
      if (end < text.size()) {
        const std::size_t separator = sources[s].fortune ? NextSeparator(text, end) : end;
        end = separator == std::string_view::npos ? text.size() : AfterLine(text, separator);
        if (end - start > kMostPartBytes) end = AfterLine(text, start + kMostPartBytes / 2);
      }
      parts.push_back({.source = s, .begin = start, .end = end});
      start = end;
    }
  }
  return parts;
}

// Appends the line to the saying held in bytes[from, to) as AppendRecordLine does, where the line
// lies at or after `to` (or elsewhere): what is held never passes the end of the line read.
void HoldLine(char* bytes, std::size_t from, std::size_t& to, std::string_view line) {
  std::size_t first = 0, last = line.size();
  auto blank = [](char c) { return c == ' ' || c == '\0'; };
  while (first < last && blank(line[first])) ++first;
  while (last > first && blank(line[last - 1])) --last;
  if (first == last) return;
  if (to > from) bytes[to++] = ' ';
  const std::size_t size = last - first;
  std::memmove(bytes + to, line.data() + first, size);
  for (char* nul = bytes + to;
       (nul = static_cast<char*>(
            std::memchr(nul, '\0', static_cast<std::size_t>(bytes + to + size - nul))));)
    *nul = ' ';
  to += size;
}

// Reads the sayings of a part and holds them at its start: each line, or in a fortune file each
// record, its lines cleaned of control characters unless it is a tag file, joined with one blank.
void HoldPart(SourceText& source, SourcePart& part) {
  char* bytes = source.bytes.get() + part.begin;
  std::size_t from = 0, to = 0;  // the saying being read, held in bytes[from, to)
  std::size_t firstLine = 0, lastFirstLine = 0;
  bool cleaned = false;
  std::string clean;
  // Room for a saying a line, so that what is kept for each is had once.
  const std::string_view text(bytes, part.end - part.begin);
  std::size_t lf = 0, cr = 0;
  for (const char c : text) {
    lf += c == '\n';
    cr += c == '\r';
  }
  part.starts.reserve(std::max(lf, cr) + 1);
  part.lineSteps.reserve(std::max(lf, cr) + 1);
  part.cleaned.reserve(std::max(lf, cr) + 1);
  auto close = [&] {
    if (IsSaying({bytes + from, to - from})) {
      part.starts.push_back(static_cast<uint32_t>(from));
      const std::size_t step = firstLine - std::exchange(lastFirstLine, firstLine);
      part.lineSteps.push_back(step < SourcePart::kLongStep ? static_cast<uint8_t>(step)
                                                            : SourcePart::kLongStep);
      if (step >= SourcePart::kLongStep) part.longSteps.push_back(static_cast<uint32_t>(step));
      part.cleaned.push_back(cleaned);
      from = to;
    }
    to = from;
    cleaned = false;
  };
  EachLine(text, [&](std::string_view line) {
    ++part.lines;
    if (source.fortune && line == "%") {
      if (to > from) close();
      return;
    }
    if (to == from) firstLine = part.lines;
    if (!source.tagFile && CleanControls(line, source.encoding, clean)) {
      line = clean;
      cleaned = true;
    }
    HoldLine(bytes, from, to, line);
    if (!source.fortune && to > from) close();
    if (to == from) cleaned = false;
  });
  if (to > from) close();
  part.heldEnd = part.begin + from;
  // The bytes behind the sayings are read no more: their whole pages go back to the system.
  const auto page = static_cast<uintptr_t>(kPageBytes);
  const auto first = (reinterpret_cast<uintptr_t>(bytes + from) + page - 1) / page * page;
  const auto last = reinterpret_cast<uintptr_t>(bytes + (part.end - part.begin)) / page * page;
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

// Standard input is held from its spool in windows of about this many bytes.
constexpr std::size_t kSpoolWindowBytes = std::size_t{16} << 20;
std::size_t spoolWindowBytes = kSpoolWindowBytes;

// Where a window of the text may end: after its last line end (in a fortune file, after its last
// line of a lone "%") whose next byte is in the window too, so that no CR LF is cut; 0 for none.
std::size_t LastCut(std::string_view text, bool fortune) {
  if (text.size() < 2) return 0;
  for (std::size_t i = text.size() - 1; i-- > 0;) {
    if (!IsLineEnd(text[i])) continue;
    const std::size_t after = text[i] == '\r' && text[i + 1] == '\n' ? i + 2 : i + 1;
    if (!fortune) return after;
    const std::size_t lineEnd = text[i] == '\n' && i > 0 && text[i - 1] == '\r' ? i - 1 : i;
    if (lineEnd > 0 && text[lineEnd - 1] == '%' && (lineEnd == 1 || IsLineEnd(text[lineEnd - 2])))
      return after;
  }
  return 0;
}

// Appends to `parts` the sayings of the window's parts (as HoldSayings left them) that `kept` has
// not kept yet, their bytes to the source's; a repeat is counted on the saying it repeats. `first`
// is the number of the first saying of each part appended, for the table's look-ups.
void KeepNew(const SourceText& window, const std::vector<SourcePart>& windowParts,
             std::size_t linesBefore, std::size_t index, SourceText& source, std::size_t& room,
             KeptSayings& kept, std::vector<SourcePart>& parts, std::vector<std::size_t>& first,
             std::unordered_map<std::size_t, SourcePart::Repeats>& repeats) {
  for (const SourcePart& from : windowParts) {
    parts.push_back({.source = index,
                     .begin = source.size,
                     .end = source.size,
                     .firstLine = from.firstLine + linesBefore,
                     .lines = from.lines,
                     .heldEnd = source.size});
    first.push_back(kept.Kept());
    LineWalk lines(from);
    std::size_t lastLine = 0;  // of the part, from line 0, of the last saying kept
    for (std::size_t k = 0; k < from.Sayings(); ++k) {
      const std::size_t line = lines.Next(k) + linesBefore;
      const std::string_view saying = from.Held(window, k);
      if (const std::optional<std::size_t> twin = kept.FindOrKeep(saying)) {
        SourcePart::Repeats& repeat = repeats[*twin];
        ++repeat.count;
        repeat.cleaned += from.cleaned[k];
        if (repeat.lines.size() < SourcePart::kRepeatLinesKept) repeat.lines.push_back(line);
        continue;
      }
      SourcePart& part = parts.back();
      part.starts.push_back(static_cast<uint32_t>(source.size - part.begin));
      AppendToText(source, saying, room);
      part.heldEnd = part.end = source.size;
      const std::size_t step =
          line - part.firstLine + 1 - std::exchange(lastLine, line - part.firstLine + 1);
      part.lineSteps.push_back(step < SourcePart::kLongStep ? static_cast<uint8_t>(step)
                                                            : SourcePart::kLongStep);
      if (step >= SourcePart::kLongStep) part.longSteps.push_back(static_cast<uint32_t>(step));
      part.cleaned.push_back(from.cleaned[k]);
    }
  }
}

}  // namespace

TextLook TextLookout::Look() const {
  TextLook look;
  look.wide = wide_;
  look.valid = !wide_ || (valid_ && IsValidUtf8(carry_));
  look.nul = nulInside_;
  return look;
}

void TextLookout::Add(std::string_view part) {
  if (part.empty()) return;
  const std::size_t size = part.size();
  // A text with a NUL before its end is binary, and then what else is seen of it matters not: so
  // a NUL after a "%" may be taken for the end of the text.
  std::size_t last = size;  // after the last byte that is no NUL
  while (last > 0 && part[last - 1] == '\0') --last;
  if (last > 0) {
    nulInside_ = nulInside_ || nulSeen_ || std::memchr(part.data(), '\0', last) != nullptr;
    textEnd_ = given_ + last;
  }
  nulSeen_ = nulSeen_ || last < size || nulInside_;
  auto endsLine = [](char c) { return IsLineEnd(c) || c == '\0'; };
  if (percent_ && endsLine(part[0])) separator_ = true;
  percent_ = false;
  for (const char* at = part.data();
       !separator_ &&
       (at = static_cast<const char*>(std::memchr(at, '%', part.data() + size - at)));
       ++at) {
    const std::size_t i = static_cast<std::size_t>(at - part.data());
    if (!(i == 0 ? lineStart_ : IsLineEnd(part[i - 1]))) continue;
    if (i + 1 == size)
      percent_ = true;
    else if (endsLine(part[i + 1]))
      separator_ = true;
  }
  lineStart_ = IsLineEnd(part[size - 1]);
  given_ += size;
  wide_ = wide_ || AsciiPrefix(part) < size;
  if (!wide_ || !valid_) return;
  // Each piece looked at ends before the start of a character, so that none is cut: the one the
  // last part cut is looked at with its rest from this one.
  std::size_t rest = 0;
  if (!carry_.empty()) {
    while (rest < size && carry_.size() + rest < 4 &&
           (static_cast<unsigned char>(part[rest]) & 0xC0) == 0x80)
      ++rest;
    // A character may be cut again, by the next part.
    if (rest == size) {
      carry_.append(part);
      return;
    }
    valid_ = IsValidUtf8(carry_ + std::string(part.substr(0, rest)));
  }
  std::size_t cut = size;
  for (std::size_t back = 1; back <= 4 && back <= size - rest; ++back)
    if ((static_cast<unsigned char>(part[size - back]) & 0xC0) != 0x80) {
      cut = size - back;
      break;
    }
  valid_ = valid_ && IsValidUtf8(part.substr(rest, cut - rest));
  carry_ = part.substr(cut);
}

int MakeSpool() {
  const char* tmp = std::getenv("TMPDIR");
  for (const char* dir : {tmp, "/tmp"}) {
    if (dir == nullptr || *dir == '\0') continue;
    const int handle = open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (handle != -1) return handle;
  }
  return -1;
}

void SetSpoolWindowBytes(std::size_t bytes) {
  spoolWindowBytes = bytes > 0 ? bytes : kSpoolWindowBytes;
}

std::size_t SpoolWindowBytes() {
  return spoolWindowBytes;
}

int HoldSpooledSayings(int handle, std::size_t size, std::size_t index, SourceText& source,
                       std::vector<SourcePart>& parts) {
  source.bytes.reset();
  source.size = 0;
  std::size_t room = 0;
  const std::size_t partsBefore = parts.size();
  std::vector<std::size_t> first;  // of each part appended: the number of its first saying
  auto text = [&](std::size_t number) {
    const std::size_t p = static_cast<std::size_t>(
        std::upper_bound(first.begin(), first.end(), number) - first.begin() - 1);
    return parts[partsBefore + p].Held(source, number - first[p]);
  };
  KeptSayings kept(text);
  std::unordered_map<std::size_t, SourcePart::Repeats> repeats;
  std::size_t read = 0, linesBefore = 0;
  std::string carried;  // the bytes of the last window after its cut
  std::string bytes;    // as read from the spool
  while (read < size || !carried.empty()) {
    std::vector<SourceText> window(1);
    window[0].encoding = source.encoding;
    window[0].fortune = source.fortune;
    window[0].validUtf8 = source.validUtf8;
    std::size_t windowRoom = 0, cut = 0;
    if (!carried.empty()) AppendToText(window[0], carried, windowRoom);
    carried.clear();
    // A window grows until it holds a cut, or the rest of the text.
    for (std::size_t want = spoolWindowBytes;; want *= 2) {
      while (window[0].size < want && read < size) {
        const std::size_t piece = std::min({want - window[0].size, size - read, kReadPiece});
        bytes.resize(piece);
        std::size_t got = 0;
        int number = FileReadAt(handle, bytes.data(), piece, static_cast<int64_t>(read), got);
        if (number == 0 && got == 0) number = kErrEndOfFile;
        if (number != 0) return number;
        AppendToText(window[0], std::string_view(bytes).substr(0, got), windowRoom);
        read += got;
      }
      cut = read == size ? window[0].size : LastCut(window[0].Text(), source.fortune);
      if (cut > 0 || read == size) break;
    }
    carried.assign(window[0].Text().substr(cut));
    window[0].size = cut;
    std::vector<SourcePart> windowParts = HoldSayings(window);
    KeepNew(window[0], windowParts, linesBefore, index, source, room, kept, parts, first, repeats);
    for (const SourcePart& part : windowParts) linesBefore += part.lines;
  }
  for (auto& [number, repeat] : repeats) {
    const std::size_t p = static_cast<std::size_t>(
        std::upper_bound(first.begin(), first.end(), number) - first.begin() - 1);
    repeat.k = number - first[p];
    parts[partsBefore + p].repeats.push_back(std::move(repeat));
  }
  for (std::size_t p = partsBefore; p < parts.size(); ++p)
    std::sort(parts[p].repeats.begin(), parts[p].repeats.end(),
              [](const auto& a, const auto& b) { return a.k < b.k; });
  source.held = true;
  return 0;
}

void FreeHeldBytes::operator()(char* bytes) const {
  std::free(bytes);
}

int ReadFileText(int handle, std::size_t size, SourceText& source) {
  HeldBytes bytes;
  if (size < 2 * kHugePage) {
    bytes = AllocatedBytes(size);
  } else {
    const std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
    bytes.reset(static_cast<char*>(std::aligned_alloc(kHugePage, rounded)));
    if (!bytes) throw std::bad_alloc();
    AdviseLargeBuffer(bytes.get(), rounded);
  }
  const std::vector<PartRange> ranges =
      SplitRange(static_cast<int64_t>(size), kReadPiece, UsableCores());
  std::vector<int> numbers(ranges.size(), 0);
  RunTasks(ranges.size(), [&](std::size_t p) {
    for (auto at = static_cast<std::size_t>(ranges[p].first);
         at < static_cast<std::size_t>(ranges[p].last);) {
      const std::size_t want = std::min(kReadPiece, static_cast<std::size_t>(ranges[p].last) - at);
      std::size_t got = 0;
      numbers[p] = FileReadAt(handle, bytes.get() + at, want, static_cast<int64_t>(at), got);
      if (numbers[p] == 0 && got == 0) numbers[p] = kErrEndOfFile;
      if (numbers[p] != 0) return;
      at += got;
    }
  });
  for (const int number : numbers)
    if (number != 0) return number;
  source.bytes = std::move(bytes);
  source.size = size;
  return 0;
}

void AppendToText(SourceText& source, std::string_view bytes, std::size_t& room) {
  if (source.size + bytes.size() > room) {
    room = std::max({source.size + bytes.size(), room + room / 2, kInputRoom});
    char* grown = static_cast<char*>(std::realloc(source.bytes.get(), room));
    if (!grown) throw std::bad_alloc();
    static_cast<void>(source.bytes.release());
    source.bytes.reset(grown);
  }
  std::memcpy(source.bytes.get() + source.size, bytes.data(), bytes.size());
  source.size += bytes.size();
}

bool TextToUtf8(SourceText& source, const std::string& charset) {
  std::string utf8;
  std::size_t badAt = 0;
  if (!CharsetToUtf8(source.Text(), charset, utf8, badAt)) return false;
  source.bytes.reset();
  source.size = utf8.size();
  source.bytes = AllocatedBytes(utf8.size());
  std::memcpy(source.bytes.get(), utf8.data(), utf8.size());
  return true;
}

void DropEndNuls(SourceText& source) {
  while (source.size > 0 && source.bytes[source.size - 1] == '\0') --source.size;
}

TextLook LookAtText(std::string_view text) {
  // Each part starts at a byte that begins a character, so none is cut.
  std::vector<std::size_t> cuts{0};
  for (std::size_t at = kPartBytes; at < text.size(); at += kPartBytes) {
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    if (at > cuts.back() && at < text.size()) cuts.push_back(at);
  }
  cuts.push_back(text.size());
  std::vector<TextLook> looks(cuts.size() - 1);
  RunTasks(cuts.size() - 1, [&](std::size_t p) {
    const std::string_view part = text.substr(cuts[p], cuts[p + 1] - cuts[p]);
    looks[p].wide = AsciiPrefix(part) < part.size();
    looks[p].valid = !looks[p].wide || IsValidUtf8(part);
    // An empty text may have no bytes at all to look at.
    looks[p].nul = !part.empty() && std::memchr(part.data(), '\0', part.size()) != nullptr;
  });
  TextLook all;
  for (const TextLook& look : looks) {
    all.valid = all.valid && look.valid;
    all.wide = all.wide || look.wide;
    all.nul = all.nul || look.nul;
  }
  return all;
}

bool HasSeparatorLine(std::string_view text) {
  return NextSeparator(text, 0) != std::string_view::npos;
}

std::vector<SourcePart> HoldSayings(std::vector<SourceText>& sources,
                                    std::vector<SourcePart> held) {
  std::vector<SourcePart> parts = CutIntoParts(sources);
  RunTasks(parts.size(), [&](std::size_t p) { HoldPart(sources[parts[p].source], parts[p]); });
  for (std::size_t p = 1; p < parts.size(); ++p)
    if (parts[p].source == parts[p - 1].source)
      parts[p].firstLine = parts[p - 1].firstLine + parts[p - 1].lines;
  for (SourcePart& part : held) parts.push_back(std::move(part));
  std::stable_sort(parts.begin(), parts.end(),
                   [](const SourcePart& a, const SourcePart& b) { return a.source < b.source; });
  return parts;
}
